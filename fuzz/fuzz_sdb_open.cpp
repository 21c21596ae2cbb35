// Static database files of either layout: the converters and the checked reader must
// refuse anything damaged without reading or writing outside their buffers; a file
// that opens passes the checks of `ostra check` as far as the open guarantees them,
// and a file the check accepts goes new -> old -> new back to the same new bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/messages.h"
#include "database/database.h"
#include "sdb/file_check.h"
#include "sdb/layout_conversion.h"
#include "sdb/new_layout.h"

namespace {

using namespace ostra;

void require(bool condition) {
  if (!condition) std::abort();
}

// The new layout a file opens as: an old file converted, a new one after one pass
// through the old layout (which settles what the old layout does not keep).
std::optional<Bytes> first_new_bytes(ByteSpan input, int product_type, Messenger& m) {
  sdb::Conversion to_new = sdb::convert_old_to_new(input, product_type, m);
  if (to_new.code != sdb::kConvertSuccess) return std::nullopt;
  if (input[0] == 'S') return std::move(to_new.output);
  sdb::Conversion old = sdb::convert_new_to_old(input, product_type, m);
  if (old.code != sdb::kConvertSuccess) return std::nullopt;
  to_new = sdb::convert_old_to_new(old.output, product_type, m);
  if (to_new.code != sdb::kConvertSuccess) return std::nullopt;
  return std::move(to_new.output);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SilentMessageSink sink;
  Messenger messages(sink);
  ByteSpan input(data, size);
  const int product_type = size > 0 ? 1 + data[size - 1] % 3 : 1;
  const FormatVariant variant = FormatVariant::SwitchOnLnb;

  // What the editor's open does: convert, then read with every invariant checked.
  sdb::Conversion to_new = sdb::convert_old_to_new(input, product_type, messages);
  if (to_new.code == sdb::kConvertSuccess) {
    sdb::NewLayoutParseResult opened = sdb::read_new_layout(to_new.output, variant, product_type);
    if (opened.file) {
      require(check_database(opened.file->database, lnb_limit(product_type), false).empty());
      require(sdb::check_static_database(input, variant, product_type, messages).readable);
    }
  }

  if (std::optional<Bytes> first = first_new_bytes(input, product_type, messages)) {
    sdb::FileCheck check = sdb::check_static_database(*first, variant, product_type, messages);
    sdb::NewLayoutParseResult parsed = sdb::read_new_layout(*first, variant, product_type, false);
    // The old layout lists carriers by satellite: only grouped carriers come back in place.
    if (check.problems.empty() && parsed.file &&
        sdb::check_carrier_grouping(parsed.file->database).empty()) {
      sdb::Conversion old = sdb::convert_new_to_old(*first, product_type, messages);
      require(old.code == sdb::kConvertSuccess);
      sdb::Conversion again = sdb::convert_old_to_new(old.output, product_type, messages);
      require(again.code == sdb::kConvertSuccess);
      require(again.output == *first);
    }
  }

  sdb::convert_new_to_old(input, product_type, messages);
  sdb::read_new_layout(input, variant, product_type, false);
  return 0;
}
