// Readable and JSON renderings of a database for `ostra dump`.
#pragma once

#include <nlohmann/json.hpp>
#include <ostream>

#include "database/database.h"

namespace ostra::cli {

nlohmann::json database_to_json(const Database& db, int product_type);
void print_database(std::ostream& out, const Database& db, int product_type);

}  // namespace ostra::cli
