// Whole-file reading and atomic replacement of files the user owns.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "base/bytes.h"

namespace ostra {

// Reads a whole file; nullopt when it cannot be opened or read.
std::optional<Bytes> read_file(const std::filesystem::path& path);

// Writes data to a temporary file beside target, flushes it to disk and renames it
// over target. On any failure the previous target is untouched and the temporary
// file is removed. error (when given) receives a short reason.
bool replace_file_atomically(const std::filesystem::path& target, ByteSpan data,
                             std::string* error = nullptr);

// Plain (non-atomic) write of a scratch file in the working folder.
bool write_file(const std::filesystem::path& path, ByteSpan data);

// Removes a file; a file that does not exist is not an error.
void remove_file_quietly(const std::filesystem::path& path);

}  // namespace ostra
