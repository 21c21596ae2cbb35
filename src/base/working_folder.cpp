/*
 * Creates the run's working folder in one of two places, and removes it with everything inside
 * when the owning WorkingFolder is destroyed. Ownership moves with the object. A moved-from object
 * holds an empty path, which the destructor treats as nothing to remove. Only create_temporary
 * registers its folder for removal when the run is interrupted.
 */
#include "base/working_folder.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

#include "base/cleanup_registry.h"

namespace ostra {

std::optional<WorkingFolder> WorkingFolder::create_in_start_folder(
    const std::filesystem::path& start) {
  char pid_hex[32];
  std::snprintf(pid_hex, sizeof pid_hex, "%x", static_cast<unsigned>(::getpid()));
  std::filesystem::path path = start / (std::string("Temp") + '\xF4' + pid_hex);
  std::error_code error;
  // An existing folder of that name is not an error for create_directory, so it is taken over as
  // it is.
  std::filesystem::create_directory(path, error);
  if (error) return std::nullopt;
  return WorkingFolder(path);
}

std::optional<WorkingFolder> WorkingFolder::create_temporary() {
  // "ostra-<pid>-XXXXXX": the process id lets a later run tell a folder left by a run
  // that was killed from one still in use.
  std::string pattern =
      (temporary_directory() / ("ostra-" + std::to_string(::getpid()) + "-XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) return std::nullopt;
  register_working_folder(pattern);
  stop_point("working-folder");
  return WorkingFolder(pattern);
}

WorkingFolder::WorkingFolder(WorkingFolder&& other) noexcept : path_(std::move(other.path_)) {
  other.path_.clear();
}

WorkingFolder& WorkingFolder::operator=(WorkingFolder&& other) noexcept {
  if (this != &other) {
    // Removes the folder this object held before taking over the other's.
    this->~WorkingFolder();
    path_ = std::move(other.path_);
    other.path_.clear();
  }
  return *this;
}

WorkingFolder::~WorkingFolder() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
  unregister_working_folder(path_);
}

}  // namespace ostra
