// A session whose working store holds a small database, for the editing tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "base/file_io.h"
#include "database/record_operations.h"
#include "support/test_support.h"

namespace ostra::test {

struct EditingSession {
  explicit EditingSession(const Database& db, int product_type = 1,
                          FormatVariant variant = FormatVariant::SwitchOnLnb)
      : session(product_type, variant), editor(*session.context) {
    EXPECT_TRUE(store().load(db));
  }
  WorkingStore& store() { return session.context->store; }
  Database db() { return store().snapshot(); }
  // Every invariant that ties the levels together, plus the carrier order list.
  std::vector<std::string> problems() {
    Database d = db();
    std::vector<std::string> out = check_database(d, 16, false);
    if (store().carrier_order() != build_carrier_order(d.carriers, d.satellites.size()))
      out.push_back("carrier order list is stale");
    return out;
  }
  // The bytes of every record and list file, to compare states exactly.
  std::vector<Bytes> files() {
    std::vector<Bytes> out;
    for (const char* name : {"TempLNB.stb", "TempSAT.stb", "TempCAR.stb", "TempSER.stb",
                             "TempOSL.stb", "TempCarOSL.stb"})
      out.push_back(read_file(store().file_path(name)).value_or(Bytes{}));
    return out;
  }
  // The journaled files exactly: their bytes, or nullopt for a file that is not there.
  std::vector<std::optional<Bytes>> stored_files() {
    std::vector<std::optional<Bytes>> out;
    for (RecordFile* f : journaled_files())
      out.push_back(std::filesystem::exists(f->path()) ? read_file(f->path()) : std::nullopt);
    return out;
  }
  // Whether the records kept in memory are the bytes on disk, file by file.
  bool mirrors_match_files() {
    for (RecordFile* f : journaled_files()) {
      std::optional<Bytes> disk = read_file(f->path());
      ByteSpan mirror = f->all();
      if (!disk ? !mirror.empty()
                : !std::equal(disk->begin(), disk->end(), mirror.begin(), mirror.end()))
        return false;
    }
    return true;
  }
  std::vector<RecordFile*> journaled_files() {
    WorkingStore& s = store();
    return {&s.lnb_file(),     &s.satellite_file(), &s.carrier_file(),
            &s.service_file(), &s.osl_file(),       &s.carrier_order_file()};
  }

  TestSession session;
  RecordEditor editor;
};

// Names of the records of a level, for readable expectations.
inline std::vector<std::string> satellite_names(const Database& db) {
  std::vector<std::string> out;
  for (const auto& s : db.satellites) out.push_back(s.name.text());
  return out;
}
inline std::vector<std::string> carrier_names(const Database& db) {
  std::vector<std::string> out;
  for (const auto& c : db.carriers) out.push_back(c.name.text());
  return out;
}
inline std::vector<std::string> service_names(const Database& db) {
  std::vector<std::string> out;
  for (const auto& s : db.services) out.push_back(s.name.text());
  return out;
}
// The channel order as service names.
inline std::vector<std::string> channel_order(const Database& db) {
  std::vector<std::string> out;
  for (std::uint16_t s : db.osl) out.push_back(db.services.at(s).name.text());
  return out;
}

}  // namespace ostra::test
