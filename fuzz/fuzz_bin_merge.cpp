// Any bytes as two static database files to merge (the first two bytes say where
// the second file starts), and as a resource image to append a file to. A merge that
// succeeds gives a database that passes the checks of `ostra check`.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "base/messages.h"
#include "exchange/bin_merge.h"
#include "fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  ostra::ByteSpan rest(data + 2, size - 2);
  std::size_t split = std::min<std::size_t>(rest.size(), data[0] | (data[1] << 8));
  ostra::ByteSpan first = rest.subspan(0, split), second = rest.subspan(split);
  ostra::SilentMessageSink sink;
  ostra::Messenger messages(sink);
  ostra::exchange::MergeOutcome merged = ostra::exchange::merge_static_databases(
      {first, second}, ostra::FormatVariant::SwitchOnLnb, 1, messages);
  if (merged.code == ostra::exchange::kMergeDone) ostra::fuzz::assert_passes_check(merged.database);
  ostra::exchange::append_static_block(first, second);
  ostra::exchange::static_database_problem(second);
  return 0;
}
