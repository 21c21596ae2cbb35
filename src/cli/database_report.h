// Readable and JSON renderings of a database for `ostra dump`.
#pragma once

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <string_view>

#include "database/database.h"

namespace ostra::cli {

nlohmann::json database_to_json(const Database& db, int product_type);
void print_database(std::ostream& out, const Database& db, int product_type);
// Latin-1 text as UTF-8 for a text report, with control bytes as \xNN and the
// backslash and double quote escaped, so that a quoted name reads unambiguously.
std::string readable_text(std::string_view latin1);

}  // namespace ostra::cli
