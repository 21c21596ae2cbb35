/*
 * Builds failure reasons from errno text, from a fresh look at the file, or from a URT result
 * code.
 */
#include "link/file_reason.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ostra::link {

std::string file_reason(const std::filesystem::path& path, int error) {
  // An error of 0 gives "failed" instead of the system's text.
  return path.string() + ": " + (error != 0 ? std::strerror(error) : "failed");
}

std::string read_reason(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return file_reason(path, errno);
  if (S_ISDIR(st.st_mode)) return path.string() + ": is a folder";
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return file_reason(path, errno);
  ::close(fd);
  // The file exists and opens, so no system reason is known and a plain "cannot be read" is given.
  return path.string() + ": cannot be read";
}

std::string urt_result_reason(int result) {
  switch (result) {
    case 1:
      return "the image or a temporary file cannot be opened or created";
    case 2:
      return "a temporary file cannot be opened";
    case 3:
      return "reading failed";
    case 4:
      return "writing failed or the URT file cannot be assembled";
    default:
      return "failed";
  }
}

}  // namespace ostra::link
