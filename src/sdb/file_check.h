// What `ostra check` finds wrong with a static database file of either layout: the
// file's structure (section count of the header, bytes after the last section), the
// links the records state (a carrier's first service, a service's carrier) against
// the order the reader follows, and the invariants of the database.
#pragma once

#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/messages.h"
#include "database/records.h"
#include "sdb/new_layout.h"

namespace ostra::sdb {

// Section count of the header against the sections the file holds, and bytes that
// follow the last section.
std::vector<std::string> check_file_structure(ByteSpan file);

// Carriers whose stated first service is not where their run of services starts, and
// services whose stated carrier is not the carrier whose run they lie in. At most
// `limit` lines per kind, then one line with the number left out.
std::vector<std::string> check_record_links(const NewLayoutFile& file, std::size_t limit = 10);

// Carriers that do not lie among the carriers of the satellite they name: the old
// layout lists carriers by satellite (each satellite states where its carriers start).
std::vector<std::string> check_carrier_grouping(const Database& database, std::size_t limit = 10);

struct FileCheck {
  bool readable = false;  // false: the file was refused (problems holds why)
  std::vector<std::string> problems;
};

// Everything above and the database invariants, for a file of either layout (the
// carrier grouping for old-layout files only).
FileCheck check_static_database(ByteSpan file, FormatVariant variant, int product_type,
                                Messenger& messages);

}  // namespace ostra::sdb
