// The line a failure message gets under its own text: which file, and the system's
// reason ("/tmp/x.urt: Permission denied", "/tmp/x.urt: is a folder").
#pragma once

#include <filesystem>
#include <string>

namespace ostra::link {

// path and the text of an errno value.
std::string file_reason(const std::filesystem::path& path, int error);
// Why path cannot be read, found by looking at it now.
std::string read_reason(const std::filesystem::path& path);
// What a URT generation result code (1 to 4) means.
std::string urt_result_reason(int result);

}  // namespace ostra::link
