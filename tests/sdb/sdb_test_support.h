// Helpers for the static database tests: file bytes of a database in either layout.
#pragma once

#include "base/messages.h"
#include "sdb/layout_conversion.h"
#include "sdb/new_layout.h"
#include "support/test_support.h"

namespace ostra::test {

// The timestamp, identity ABC 2.7 and user settings are fixed, so the same database always gives
// the same bytes.
inline Bytes new_layout_bytes(const Database& db, int product_type = 1,
                              FormatVariant variant = FormatVariant::SwitchOnLnb) {
  sdb::NewLayoutWriteOptions o;
  o.variant = variant;
  o.product_type = product_type;
  o.written_at = DateTime{2026, 12, 12, 10, 20, 30};
  o.identity.user_initial = "ABC";
  o.identity.major = 2;
  o.identity.minor = 7;
  o.user_settings = default_user_settings(product_type);
  return sdb::write_new_layout(db, o);
}

// The old layout is made by converting the new-layout bytes, with conversion messages discarded.
inline Bytes old_layout_bytes(const Database& db, int product_type = 1) {
  SilentMessageSink sink;
  Messenger m(sink);
  return sdb::convert_new_to_old(new_layout_bytes(db, product_type), product_type, m).output;
}

}  // namespace ostra::test
