// Shared test helpers: a session with a private working folder and recorded messages,
// and small databases built in code.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "base/messages.h"
#include "base/progress.h"
#include "base/working_folder.h"
#include "database/context.h"
#include "database/database.h"

namespace ostra::test {

struct TestSession {
  explicit TestSession(int product_type = 1,
                       FormatVariant variant = FormatVariant::SwitchOnLnb);
  std::filesystem::path folder() const { return working->path(); }
  std::filesystem::path file(const char* name) const { return working->path() / name; }

  RecordingMessageSink sink;
  Messenger messages{sink};
  NullProgress progress;
  std::optional<WorkingFolder> working;
  std::optional<WorkingFolder> scratch;  // for files the user would own
  std::unique_ptr<DatabaseContext> context;
};

// A consistent database: lnbs LNBs, satellites each with carriers_per_satellite carriers
// each with services_per_carrier services, channel order reversed. Every field that the
// old layout keeps is given a varied value.
Database make_database(int lnbs, int satellites, int carriers_per_satellite,
                       int services_per_carrier, FormatVariant variant = FormatVariant::SwitchOnLnb);

// A database of the given totals, carriers spread evenly over the satellites and
// services over the carriers (for benchmarks of realistic size).
Database make_database_of_size(int lnbs, int satellites, int carriers, int services);

}  // namespace ostra::test
