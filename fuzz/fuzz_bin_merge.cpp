// Any bytes as two static database files to merge (the first two bytes say where
// the second file starts), and as a resource image to append a file to.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "base/messages.h"
#include "exchange/bin_merge.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  ostra::ByteSpan rest(data + 2, size - 2);
  std::size_t split = std::min<std::size_t>(rest.size(), data[0] | (data[1] << 8));
  ostra::ByteSpan first = rest.subspan(0, split), second = rest.subspan(split);
  ostra::SilentMessageSink sink;
  ostra::Messenger messages(sink);
  ostra::exchange::merge_static_databases({first, second}, ostra::FormatVariant::SwitchOnLnb, 1, messages);
  ostra::exchange::append_static_block(first, second);
  return 0;
}
