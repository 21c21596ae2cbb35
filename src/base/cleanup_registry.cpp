/*
 * Keeps the absolute paths of temporary files and working folders in fixed slots, so that a SIGINT
 * or SIGTERM handler can delete them and exit without allocating or locking. Registering and
 * unregistering take a mutex, while the handler reads only the slots' used flags and paths. Once
 * enable_temporary_journal has run, each registered temporary is also appended to a per-process
 * journal file in the temporary directory, which is unlinked at normal exit.
 * remove_stale_leftovers clears journals and folders whose names carry the pid of a process that
 * is gone.
 */
#include "base/cleanup_registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

namespace ostra {

namespace {

// Fixed storage, so that the signal handler reads it without allocating.
struct Slot {
  std::atomic<bool> used{false};
  char path[PATH_MAX] = {};
};

// At most 32 temporaries and 16 folders at once; on a full table add returns false and the path
// gets no slot.
Slot g_temporaries[32];
Slot g_folders[16];
std::mutex g_mutex;

// The journal path lives in fixed storage so the handler can unlink it; the descriptor is opened
// on first use.
char g_journal_path[PATH_MAX] = {};
std::atomic<bool> g_journal_enabled{false};
int g_journal_fd = -1;

template <std::size_t N>
bool add(Slot (&slots)[N], const std::string& path) {
  // The path and its NUL must fit PATH_MAX bytes.
  if (path.size() >= PATH_MAX) return false;
  for (Slot& slot : slots) {
    if (slot.used.load()) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    // The fence keeps the copy before the used flag, so a signal sees either no slot or a whole
    // path.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    slot.used.store(true);
    return true;
  }
  return false;
}

template <std::size_t N>
void remove(Slot (&slots)[N], const std::string& path) {
  for (Slot& slot : slots)
    if (slot.used.load() && path == slot.path) {
      slot.used.store(false);
      return;
    }
}

std::string absolute_text(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  // If the path cannot be made absolute it is kept as given.
  return (ec ? path : absolute).string();
}

// Async-signal-safe removal of a folder tree below an open folder (depth-limited).
void remove_tree_at(int parent, const char* name, int depth) {
  // This removes files and symbolic links directly; only a folder falls through to be emptied
  // first.
  if (::unlinkat(parent, name, 0) == 0) return;
  if (depth > 16) return;
  int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  alignas(8) char buffer[4096];
  // At most 64 reads of 4096 bytes each are made per folder.
  for (int pass = 0; pass < 64; ++pass) {
    long n = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
    if (n <= 0) break;
    for (long offset = 0; offset < n;) {
      // linux_dirent64: inode (8), offset (8), record length (2), type (1), name.
      unsigned short length;
      // The record length sits at byte 16 and the name at byte 19; memcpy avoids an unaligned
      // read.
      std::memcpy(&length, buffer + offset + 16, sizeof length);
      const char* entry = buffer + offset + 19;
      if (std::strcmp(entry, ".") != 0 && std::strcmp(entry, "..") != 0)
        remove_tree_at(fd, entry, depth + 1);
      offset += length;
    }
  }
  ::close(fd);
  ::unlinkat(parent, name, AT_REMOVEDIR);
}

void on_interrupt(int signal_number) {
  // The handler takes no lock; 128 plus the signal number gives exit status 130 for SIGINT.
  for (Slot& slot : g_temporaries)
    if (slot.used.load()) ::unlink(slot.path);
  for (Slot& slot : g_folders)
    if (slot.used.load()) remove_tree_at(AT_FDCWD, slot.path, 0);
  if (g_journal_enabled.load()) ::unlink(g_journal_path);
  ::_exit(128 + signal_number);
}

void close_journal() {
  std::lock_guard lock(g_mutex);
  if (g_journal_fd >= 0) ::close(g_journal_fd);
  g_journal_fd = -1;
  // exchange makes the unlink happen only once, even if called again.
  if (g_journal_enabled.exchange(false)) ::unlink(g_journal_path);
}

// Called with g_mutex held; a failed open or write is ignored, and the next call tries to open
// again.
void journal(const std::string& path) {
  if (!g_journal_enabled.load()) return;
  if (g_journal_fd < 0)
    g_journal_fd =
        ::open(g_journal_path, O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (g_journal_fd < 0) return;
  std::string line = path + '\n';
  [[maybe_unused]] ssize_t written = ::write(g_journal_fd, line.data(), line.size());
}

bool process_is_gone(long pid) {
  if (pid <= 0 || pid == ::getpid() || pid > INT_MAX) return false;
  // Signal 0 only probes; EPERM means a process of another user exists, so it counts as alive.
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// "ostra-<pid>-XXXXXX" (folder) or "ostra-<pid>.journal"; the pid, else 0.
long leftover_pid(const std::string& name, bool& is_journal) {
  // "ostra-1234-ab12cd" gives 1234 and "ostra-1234.journal" gives 1234 as a journal; at most 9
  // digits keeps strtol in range, and 0 means no match.
  if (name.rfind("ostra-", 0) != 0) return 0;
  std::size_t i = 6, digits_start = i;
  while (i < name.size() && std::isdigit(static_cast<unsigned char>(name[i]))) ++i;
  if (i == digits_start || i - digits_start > 9) return 0;
  std::string rest = name.substr(i);
  is_journal = rest == ".journal";
  if (!is_journal && (rest.size() != 7 || rest[0] != '-')) return 0;
  return std::strtol(name.c_str() + digits_start, nullptr, 10);
}

bool owned_by_me(const struct stat& st) { return st.st_uid == ::getuid(); }

int remove_journalled(const std::filesystem::path& journal_path) {
  int removed = 0;
  std::ifstream in(journal_path);
  std::string line;
  while (std::getline(in, line)) {
    // Only absolute paths are taken; lstat does not follow links, and only regular files owned by
    // this user with a temporary-style name are unlinked.
    if (line.empty() || line[0] != '/') continue;
    std::filesystem::path temporary(line);
    struct stat st {};
    if (::lstat(temporary.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !owned_by_me(st)) continue;
    if (!looks_like_temporary_name(temporary.filename().string())) continue;
    if (::unlink(temporary.c_str()) == 0) ++removed;
  }
  return removed;
}

}  // namespace

void register_temporary(const std::filesystem::path& path) {
  std::string text = absolute_text(path);
  std::lock_guard lock(g_mutex);
  // The path is journalled before it gets a slot, and even when no slot is free.
  journal(text);
  add(g_temporaries, text);
}

void unregister_temporary(const std::filesystem::path& path) {
  std::string text = absolute_text(path);
  std::lock_guard lock(g_mutex);
  remove(g_temporaries, text);
}

void register_working_folder(const std::filesystem::path& path) {
  std::string text = absolute_text(path);
  std::lock_guard lock(g_mutex);
  add(g_folders, text);
}

void unregister_working_folder(const std::filesystem::path& path) {
  std::string text = absolute_text(path);
  std::lock_guard lock(g_mutex);
  remove(g_folders, text);
}

void install_interrupt_cleanup() {
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  // A full mask blocks other signals while the handler runs, so a second signal cannot interrupt
  // the cleanup.
  sigfillset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

void enable_temporary_journal() {
  std::string path =
      (temporary_directory() / ("ostra-" + std::to_string(::getpid()) + ".journal")).string();
  if (path.size() >= PATH_MAX) return;
  std::lock_guard lock(g_mutex);
  std::memcpy(g_journal_path, path.c_str(), path.size() + 1);
  // exchange returns the earlier state, so close_journal is registered with atexit only on the
  // first call.
  if (!g_journal_enabled.exchange(true)) std::atexit(close_journal);
}

int remove_stale_leftovers(const std::filesystem::path& folder) {
  int removed = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    std::string name = entry.path().filename().string();
    bool is_journal = false;
    long pid = leftover_pid(name, is_journal);
    // Entries of live processes, of this process, and names that do not match are left alone.
    if (pid == 0 || !process_is_gone(pid)) continue;
    struct stat st {};
    if (::lstat(entry.path().c_str(), &st) != 0 || !owned_by_me(st)) continue;
    if (is_journal && S_ISREG(st.st_mode)) {
      // The files a journal lists are removed before the journal itself; each removal counts one.
      removed += remove_journalled(entry.path());
      if (::unlink(entry.path().c_str()) == 0) ++removed;
    } else if (!is_journal && S_ISDIR(st.st_mode)) {
      std::error_code ignored;
      if (std::filesystem::remove_all(entry.path(), ignored) > 0) ++removed;
    }
  }
  return removed;
}

std::filesystem::path temporary_directory() {
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  // /tmp is used when the system's temporary path cannot be found.
  return ec ? std::filesystem::path("/tmp") : base;
}

void stop_point(const char* name) {
  // The process stops itself only when OSTRA_STOP_AT equals this name.
  if (const char* wanted = std::getenv("OSTRA_STOP_AT"); wanted && std::strcmp(wanted, name) == 0)
    ::raise(SIGSTOP);
}

bool looks_like_temporary_name(const std::string& name) {
  // The shape is '.', at least one character, '.', then six letters or digits; ".x.AB12cd" is the
  // shortest at 9 characters.
  if (name.size() < 9 || name[0] != '.' || name[name.size() - 7] != '.') return false;
  for (std::size_t i = name.size() - 6; i < name.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

}  // namespace ostra
