// Whatever a file holds, opening it never crashes: either the database opens sound,
// or it is refused and the store keeps what it had.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include "base/file_io.h"
#include "sdb/bin_file.h"
#include "sdb/sdb_test_support.h"

namespace ostra {
namespace {

// Forwards the four counts unchanged to test::make_database.
Database small_database(int lnbs, int satellites, int carriers, int services) {
  return test::make_database(lnbs, satellites, carriers, services);
}

RC_GTEST_PROP(DamagedFile, FlippedOrCutFilesOpenSoundOrNotAtAll,
              (bool old_layout, std::uint8_t flip_value)) {
  // inRange excludes its upper bound, so LNB counts run from 0 to 8 and the other counts from 0 to
  // 3.
  int lnbs = *rc::gen::inRange(0, 9);
  int satellites = *rc::gen::inRange(0, 4);
  int carriers = *rc::gen::inRange(0, 4);
  int services = *rc::gen::inRange(0, 4);
  Database db = small_database(lnbs, satellites, carriers, services);
  Bytes file = old_layout ? test::old_layout_bytes(db) : test::new_layout_bytes(db);
  // at lies in [0, size), so a flip always hits a real byte and a cut can leave the file empty.
  std::size_t at = *rc::gen::inRange<std::size_t>(0, file.size());
  if (*rc::gen::arbitrary<bool>())
    file[at] ^= static_cast<std::uint8_t>(flip_value | 1);
  else
    file.resize(at);

  test::TestSession t;
  Database before = small_database(1, 1, 1, 2);
  RC_ASSERT(t.context->store.load(before));
  std::filesystem::path path = t.scratch->path() / "damaged.bin";
  RC_ASSERT(write_file(path, file));
  // An accepted file must leave a database that check_database finds sound; a refused one must
  // keep the earlier snapshot and post at least one message.
  if (sdb::OpenBinFile(*t.context, path)) {
    RC_ASSERT(check_database(t.context->store.snapshot(), 8, false).empty());
  } else {
    RC_ASSERT(t.context->store.snapshot() == before);
    RC_ASSERT(!t.sink.empty());
  }
}

RC_GTEST_PROP(NewLayoutProperty, RandomDatabasesRoundTrip, ()) {
  Database db = small_database(*rc::gen::inRange(1, 9), *rc::gen::inRange(0, 5),
                               *rc::gen::inRange(0, 5), *rc::gen::inRange(0, 5));
  for (ServiceRecord& s : db.services) {
    // Names of printable characters, video PIDs up to 8192, any program number and flag_a of 0 or
    // 1 must all read back unchanged, together with the channel order.
    s.name.assign(*rc::gen::container<std::string>(rc::gen::inRange<char>(32, 127)));
    s.video_pid = *rc::gen::inRange<std::uint32_t>(0, 8193);
    s.program_number = *rc::gen::arbitrary<std::uint16_t>();
    s.flag_a = *rc::gen::inRange<std::uint8_t>(0, 2);
  }
  Bytes file = test::new_layout_bytes(db);
  auto parsed = sdb::read_new_layout(file, FormatVariant::SwitchOnLnb, 1);
  RC_ASSERT(parsed.file.has_value());
  RC_ASSERT(parsed.file->database.services == db.services);
  RC_ASSERT(parsed.file->database.osl == db.osl);
}

}  // namespace
}  // namespace ostra
