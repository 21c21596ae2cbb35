/*
 * Reads files through a single descriptor that is checked before anything is allocated. A file is
 * replaced by writing a hidden temporary beside the final target of its symbolic links, then
 * renaming it over that target. Each temporary stays in the cleanup registry from just before its
 * creation until it is renamed or unlinked. Writes, syncs, closes and renames go through
 * file_calls(), so a test can make one of them fail.
 */
#include "base/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>

#include "base/cleanup_registry.h"
#include "base/file_layer.h"

namespace ostra {

namespace {

// An open descriptor closed on every path out.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

FileRead refused(std::string problem) { return FileRead{std::nullopt, std::move(problem)}; }

FileRead read_regular(const std::filesystem::path& path, std::uint64_t max_size, bool head_only) {
  Descriptor file;
  // O_NONBLOCK keeps the open from waiting on a FIFO, which the checks below then refuse; fstat on
  // the open descriptor describes the very file that is read.
  file.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (file.fd < 0) return refused(std::strerror(errno));
  struct stat st {};
  if (::fstat(file.fd, &st) != 0) return refused(std::strerror(errno));
  if (S_ISDIR(st.st_mode)) return refused("is a folder");
  if (!S_ISREG(st.st_mode)) return refused("is not a regular file");
  std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
  if (head_only) {
    // A 10-byte head of a 4-byte file allocates 4 bytes; only a whole read is refused for its
    // size.
    size = std::min(size, max_size);
  } else if (size > max_size) {
    return refused("is larger than " + std::to_string(max_size) + " bytes");
  }
  Bytes data(static_cast<std::size_t>(size));
  std::size_t done = 0;
  // Reads no more than the size fstat gave; the resize drops the unfilled tail when the file
  // shrank meanwhile.
  while (done < data.size()) {
    ssize_t n = ::read(file.fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return refused(std::strerror(errno));
    if (n == 0) break;  // the file shrank while being read
    done += static_cast<std::size_t>(n);
  }
  data.resize(done);
  return FileRead{std::move(data), {}};
}

bool write_all(int fd, ByteSpan data) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = file_calls().write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A zero-byte write would loop forever, so it becomes an EIO failure.
    if (n == 0) {
      errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The file a path finally names: symbolic links followed (a dangling one gives the
// path it points to), so that the replacement lands where the link points.
std::filesystem::path final_target(std::filesystem::path path) {
  // Forty hops bound a loop of links; a relative link target is resolved against the link's own
  // folder.
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) return path;
    std::filesystem::path next = std::filesystem::read_symlink(path, ec);
    if (ec) return path;
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  return path;
}

std::string random_suffix() {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static thread_local std::mt19937_64 generator{std::random_device{}() ^
                                                (static_cast<std::uint64_t>(::getpid()) << 32)};
  std::string out(6, 'x');
  for (char& c : out) c = kChars[generator() % (sizeof kChars - 1)];
  return out;
}

// ".NAME.XXXXXX" beside the target; a name that would then pass the folder's limit is
// shortened so that the temporary is no longer than the target's own name.
std::filesystem::path temporary_name(const std::filesystem::path& target) {
  std::filesystem::path folder = target.parent_path();
  std::string name = target.filename().string();
  long limit = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  std::size_t max_length = limit > 0 ? static_cast<std::size_t>(limit) : 255;
  std::string stem = name;
  // The two dots and the suffix add 8 characters. With a limit of 255, a 250-character name gives
  // 258, so the stem is cut to 242 and the temporary is 250 long.
  if (stem.size() + 8 > max_length) stem.resize(name.size() > 8 ? name.size() - 8 : 0);
  return folder / ("." + stem + "." + random_suffix());
}

}  // namespace

FileRead read_file_checked(const std::filesystem::path& path, std::uint64_t max_size) {
  return read_regular(path, max_size, false);
}

FileRead read_file_head(const std::filesystem::path& path, std::size_t count) {
  return read_regular(path, count, true);
}

std::string file_problem_text(const std::filesystem::path& path, const std::string& problem) {
  return path.string() + ": " + problem;
}

std::optional<Bytes> read_file(const std::filesystem::path& path) {
  return read_file_checked(path).data;
}

bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
  struct stat sa {
  }, sb{};
  // stat follows symbolic links, so a link and its target count as the same file; either path
  // missing gives false.
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool replace_file_atomically(const std::filesystem::path& requested, ByteSpan data,
                             std::string* error) {
  const std::filesystem::path target = final_target(requested);
  auto fail = [&](const std::string& what, int code) {
    if (error) *error = what + " " + target.string() + ": " + std::strerror(code);
    errno = code;
    return false;
  };
  // The permissions (and, where allowed, the owner) of the file being replaced.
  struct stat old {};
  bool replacing = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  // umask can only be read by setting it, so it is restored at once; umask 022 gives a new file
  // 0666 & ~022 = 0644.
  mode_t mask = ::umask(0);
  ::umask(mask);
  mode_t mode = replacing ? (old.st_mode & 0777) : (0666 & ~mask);  // never set-id bits

  std::filesystem::path temporary;
  Descriptor file;
  // Each name is registered before its open, so an interrupt just after creation still finds it.
  // O_EXCL and O_NOFOLLOW refuse any existing name or link, and 0600 keeps the data private until
  // fchmod. Only a name clash tries another name, up to 100 of them.
  for (int attempt = 0; attempt < 100 && file.fd < 0; ++attempt) {
    temporary = temporary_name(target);
    register_temporary(temporary);
    file.fd = file_calls().open(temporary.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (file.fd < 0) {
      int saved = errno;
      unregister_temporary(temporary);
      if (saved != EEXIST) return fail("cannot create a temporary file beside", saved);
    }
  }
  if (file.fd < 0) return fail("cannot create a temporary file beside", EEXIST);
  auto abandon = [&](const std::string& what, int code) {
    ::unlink(temporary.c_str());
    unregister_temporary(temporary);
    return fail(what, code);
  };
  if (!write_all(file.fd, data)) return abandon("cannot write", errno);
  if (replacing && ::fchown(file.fd, old.st_uid, old.st_gid) != 0) {
    // Another user's file: the replacement is ours, with the same permissions.
  }
  if (::fchmod(file.fd, mode) != 0) return abandon("cannot set the permissions of", errno);
  // The contents reach the disk before the rename, so the target holds either the old or the new
  // data.
  if (file_calls().fsync(file.fd) != 0) return abandon("cannot write", errno);
  stop_point("before-rename");
  // The descriptor is detached first so the Descriptor does not close it a second time; a failing
  // close counts as a failed write.
  int fd = file.fd;
  file.fd = -1;
  if (file_calls().close(fd) != 0) return abandon("cannot write", errno);
  if (file_calls().rename(temporary.c_str(), target.c_str()) != 0)
    return abandon("cannot replace", errno);
  unregister_temporary(temporary);
  return true;
}

bool write_file(const std::filesystem::path& path, ByteSpan data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(out.flush());
}

void remove_file_quietly(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

}  // namespace ostra
