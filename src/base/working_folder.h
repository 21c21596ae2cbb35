// The per-run folder that holds the working store and every temporary file.
#pragma once

#include <filesystem>
#include <optional>

namespace ostra {

class WorkingFolder {
 public:
  // The editor's folder: start folder, "/Temp", the byte 0xF4 and the process id in
  // lower-case hexadecimal. Created now; nullopt when it cannot be created.
  static std::optional<WorkingFolder> create_in_start_folder(const std::filesystem::path& start);
  // A fresh private folder "ostra-<pid>-XXXXXX" under the system's temporary directory
  // (command-line tool, tests), registered for removal when the run is interrupted.
  static std::optional<WorkingFolder> create_temporary();

  WorkingFolder(WorkingFolder&& other) noexcept;
  WorkingFolder& operator=(WorkingFolder&& other) noexcept;
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;
  // Removes the folder and whatever is left in it.
  ~WorkingFolder();

  const std::filesystem::path& path() const { return path_; }

 private:
  explicit WorkingFolder(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

}  // namespace ostra
