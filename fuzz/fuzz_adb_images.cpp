// Any bytes as the two dump files of a download (an E2P image then an active database
// image, padded to their sizes): reading the database back must check every count, and
// a database it accepts must be one that `ostra check` finds sound once written as a
// file, as the download writes it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "database/database.h"
#include "link/adb_image.h"
#include "sdb/new_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const int type = data[0] % 3 + 1;
  ostra::Bytes e2p(ostra::link::kE2pImageSize, 0xFF), adb(ostra::link::kAdbImageSize, 0xFF);
  std::size_t rest = size - 1;
  std::size_t e2p_part = std::min(rest, e2p.size());
  std::copy_n(data + 1, e2p_part, e2p.begin());
  // The Kelvo record's LNB slot count must match for anything further to be read.
  if (e2p_part < 16)
    e2p[8 + 6] = static_cast<std::uint8_t>((e2p[8 + 6] & 0x81) | (type == 2 ? 16 : 8) << 1);
  std::copy_n(data + 1 + e2p_part, std::min(rest - e2p_part, adb.size()), adb.begin());
  std::string error;
  auto parsed = ostra::link::parse_adb_images(adb, e2p, type, error);
  if (!parsed) return 0;

  ostra::sdb::NewLayoutWriteOptions options;
  options.product_type = type;
  options.user_settings = parsed->user_settings;
  ostra::Bytes file = ostra::sdb::write_new_layout(parsed->database, options);
  ostra::sdb::NewLayoutParseResult read =
      ostra::sdb::read_new_layout(file, options.variant, type, false);
  if (!read.file) {
    std::fprintf(stderr, "written database does not read back: %s\n", read.failure.message.c_str());
    __builtin_trap();
  }
  std::vector<std::string> problems =
      ostra::check_database(read.file->database, ostra::lnb_limit(type));
  for (const std::string& p : problems) std::fprintf(stderr, "check: %s\n", p.c_str());
  if (!problems.empty()) __builtin_trap();
  return 0;
}
