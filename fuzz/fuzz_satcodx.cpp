// Any bytes as a SatcoDX list: the parse and the database built from it never crash.
#include <cstddef>
#include <cstdint>

#include "base/progress.h"
#include "exchange/import_filter.h"
#include "exchange/list_parsing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ostra::NullProgress progress;
  ostra::exchange::ParsedList parsed = ostra::exchange::parse_satcodx({data, size}, true, progress);
  if (parsed.files) {
    ostra::exchange::PrepareImportLnbs(*parsed.files, {}, 1);
    ostra::exchange::build_import_database(*parsed.files, nullptr);
  }
  return 0;
}
