/*
 * Binds FileCalls to the system's open, write, fsync, close and rename through plain wrappers.
 * file_calls hands out one process-wide table, built on first use, which tests overwrite and later
 * reset from system_file_calls.
 */
#include "base/file_layer.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace ostra {

namespace {

int open_file(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
ssize_t write_file(int fd, const void* data, std::size_t size) { return ::write(fd, data, size); }
int sync_file(int fd) { return ::fsync(fd); }
int close_file(int fd) { return ::close(fd); }
int rename_file(const char* from, const char* to) { return ::rename(from, to); }

}  // namespace

FileCalls system_file_calls() {
  return FileCalls{open_file, write_file, sync_file, close_file, rename_file};
}

FileCalls& file_calls() {
  static FileCalls calls = system_file_calls();
  return calls;
}

}  // namespace ostra
