// Static database files of either layout: the converters and the checked reader must
// refuse anything damaged without reading or writing outside their buffers.
#include <cstddef>
#include <cstdint>

#include "base/messages.h"
#include "database/database.h"
#include "sdb/layout_conversion.h"
#include "sdb/new_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ostra::SilentMessageSink sink;
  ostra::Messenger messages(sink);
  ostra::ByteSpan input(data, size);
  int product_type = size > 0 ? 1 + data[size - 1] % 3 : 1;
  ostra::sdb::Conversion to_new = ostra::sdb::convert_old_to_new(input, product_type, messages);
  if (to_new.code == ostra::sdb::kConvertSuccess) {
    auto parsed =
        ostra::sdb::read_new_layout(to_new.output, ostra::FormatVariant::SwitchOnLnb, product_type);
    if (parsed.file) ostra::check_database(parsed.file->database, 16);
  }
  ostra::sdb::convert_new_to_old(input, product_type, messages);
  ostra::sdb::read_new_layout(input, ostra::FormatVariant::SwitchOnLnb, product_type, false);
  return 0;
}
