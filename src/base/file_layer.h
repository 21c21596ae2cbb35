// The system calls through which files the user owns are written. Tests replace entries
// to make one call fail and check that a failed write leaves the old file whole.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace ostra {

struct FileCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  ssize_t (*write)(int fd, const void* data, std::size_t size);
  int (*fsync)(int fd);
  int (*close)(int fd);
  int (*rename)(const char* from, const char* to);
};

// The process's calls; the system's own unless a test swapped one.
FileCalls& file_calls();
// The system's own calls, for restoring after a test.
FileCalls system_file_calls();

}  // namespace ostra
