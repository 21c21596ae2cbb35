// Any bytes as a Lyngsat DAT list: the parse and the database built from it never crash, and a
// database built from it passes the checks of `ostra check`.
#include <cstddef>
#include <cstdint>

#include "base/progress.h"
#include "exchange/import_filter.h"
#include "exchange/list_parsing.h"
#include "fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ostra::NullProgress progress;
  ostra::exchange::ParsedList parsed = ostra::exchange::parse_lyngsat({data, size}, true, progress);
  if (parsed.files) {
    ostra::exchange::PrepareImportLnbs(*parsed.files, {}, 1);
    if (std::optional<ostra::Database> db =
            ostra::exchange::build_import_database(*parsed.files, nullptr))
      ostra::fuzz::assert_passes_check(*db);
  }
  return 0;
}
