// Whole-file reading and atomic replacement of files the user owns.
#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>

#include "base/bytes.h"

namespace ostra {

inline constexpr std::uint64_t kNoSizeLimit = std::numeric_limits<std::uint64_t>::max();

// A file read whole (or its first bytes), or why it could not be: "is a folder",
// "is not a regular file", "is larger than N bytes", or the system's reason.
struct FileRead {
  std::optional<Bytes> data;
  std::string problem;
  explicit operator bool() const { return data.has_value(); }
};

// Reads a regular file whole after checking its kind and size: a folder, a device or
// a file above max_size is refused before anything is allocated.
FileRead read_file_checked(const std::filesystem::path& path,
                           std::uint64_t max_size = kNoSizeLimit);
// The first `count` bytes (fewer when the file is shorter), with the same checks.
FileRead read_file_head(const std::filesystem::path& path, std::size_t count);
// "PATH: problem", the way a command names a file it could not use.
std::string file_problem_text(const std::filesystem::path& path, const std::string& problem);

// Reads a whole regular file; nullopt when it cannot be opened or read, or is not a
// regular file.
std::optional<Bytes> read_file(const std::filesystem::path& path);

// True when both paths name one existing file (same device and inode), however spelled.
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b);

// Writes data to a temporary file beside target, flushes it to disk and renames it
// over target. On any failure the previous target is untouched and the temporary
// file is removed. error (when given) receives a short reason that names the file.
// A replaced file keeps its permissions; a target that is a symbolic link is written
// through to the file it points to, atomically there. The temporary's name is
// ".NAME.XXXXXX", shortened when needed so that it is never longer than a name that fits.
bool replace_file_atomically(const std::filesystem::path& target, ByteSpan data,
                             std::string* error = nullptr);

// Plain (non-atomic) write of a scratch file in the working folder.
bool write_file(const std::filesystem::path& path, ByteSpan data);

// Removes a file; a file that does not exist is not an error.
void remove_file_quietly(const std::filesystem::path& path);

}  // namespace ostra
