// What a fuzz target asserts about a database it managed to build: written as the
// program writes it, the file passes every check of `ostra check`. A failure prints
// the problems and aborts, so that the fuzzer keeps the input.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "base/messages.h"
#include "config/user_settings.h"
#include "database/database.h"
#include "sdb/file_check.h"
#include "sdb/new_layout.h"

namespace ostra::fuzz {

inline void assert_passes_check(const Database& database, int product_type = 1,
                                FormatVariant variant = FormatVariant::SwitchOnLnb) {
  sdb::NewLayoutWriteOptions options;
  options.variant = variant;
  options.product_type = product_type;
  options.written_at = DateTime{2026, 1, 2, 3, 4, 5};
  options.user_settings = default_user_settings(product_type);
  Bytes file = sdb::write_new_layout(database, options);
  SilentMessageSink sink;
  Messenger messages(sink);
  sdb::FileCheck check = sdb::check_static_database(file, variant, product_type, messages);
  if (check.readable && check.problems.empty()) return;
  std::fprintf(stderr, "a database that was built does not pass `ostra check`:\n");
  if (!check.readable) std::fprintf(stderr, "  (the written file was refused)\n");
  for (const std::string& problem : check.problems) std::fprintf(stderr, "  %s\n", problem.c_str());
  std::abort();
}

}  // namespace ostra::fuzz
