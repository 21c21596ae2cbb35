/*
 * Runs LoaderSim on a pseudo-terminal. It first reads the images to serve, then opens the master
 * and slave sides and optionally links the device path. It then loops, polling the master and a
 * signal descriptor, feeding the bytes it reads to the loader and writing the loader's output
 * back. Both directions go through one LinePacer. A received, verified database and E2P image,
 * once both are held, become what later downloads serve. Every exit from the loop removes the link
 * and closes the descriptors.
 */
#include "sim/pty_loader.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <thread>
#include <utility>

#include "base/file_io.h"
#include "sim/line_pacer.h"

namespace ostra::sim {

namespace {

// On a full non-blocking master or an interrupted write, it waits up to 100 ms for room and
// retries. Any other failure, or a zero-byte write, silently drops the rest.
void write_all(int fd, ByteSpan bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, 100);
    } else {
      return;
    }
  }
}

}  // namespace

bool make_device_link(const std::filesystem::path& path, const std::string& device,
                      std::string& problem) {
  struct stat st {};
  // lstat looks at the link itself and stat follows it. A link whose target stat reaches belongs
  // to something else; one it cannot reach is dangling and is removed.
  if (::lstat(path.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) {
      problem = "something else is there (not a symbolic link); it is left alone";
      return false;
    }
    struct stat target {};
    if (::stat(path.c_str(), &target) == 0) {
      problem = "a symbolic link to an existing file is there; it is left alone";
      return false;
    }
    // A dangling link, most likely left by an earlier run that was killed.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
      problem = std::strerror(errno);
      return false;
    }
  } else if (errno != ENOENT) {
    // A missing path means it is free; any other lstat failure is reported.
    problem = std::strerror(errno);
    return false;
  }
  // symlink() never replaces: whatever appeared in between is not touched.
  if (::symlink(device.c_str(), path.c_str()) != 0) {
    problem = std::strerror(errno);
    return false;
  }
  return true;
}

void remove_device_link(const std::filesystem::path& path, const std::string& device) {
  std::error_code ec;
  // Removal happens only while the path is still a symlink whose text equals device. Errors stay
  // in ec and are not reported.
  if (std::filesystem::is_symlink(path, ec) && std::filesystem::read_symlink(path, ec) == device &&
      !ec)
    std::filesystem::remove(path, ec);
}

int run_pty_loader(const PtyLoaderOptions& options) {
  // The images to serve are read first: nothing is set up when they cannot be.
  std::optional<std::pair<Bytes, Bytes>> served;
  // With either path empty, nothing is served until uploads supply both images.
  if (!options.adb_file.empty() && !options.e2p_file.empty()) {
    // Each file is tried first so a failure can name its reason; both are then read again for
    // their contents.
    for (const auto& file : {options.adb_file, options.e2p_file}) {
      if (read_file(file)) continue;
      std::error_code ec;
      std::string reason = std::filesystem::is_directory(file, ec) ? "is a folder"
                           : std::filesystem::exists(file, ec)     ? "cannot be read"
                                                                   : "No such file or directory";
      std::cerr << "loader-sim: cannot read the image to serve: " << file.string() << ": " << reason
                << '\n';
      return 1;
    }
    served.emplace(*read_file(options.adb_file), *read_file(options.e2p_file));
  }
  int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    std::cerr << "loader-sim: cannot create a pseudo-terminal: " << std::strerror(errno) << '\n';
    return 1;
  }
  std::string device = ::ptsname(master);
  // Holding the slave open keeps the master readable between the PC's opens; raw mode
  // stops the terminal from echoing or translating the bytes.
  int slave = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios t{};
  // If the slave cannot be opened or its attributes read, the terminal keeps its default mode.
  if (slave >= 0 && ::tcgetattr(slave, &t) == 0) {
    ::cfmakeraw(&t);
    ::tcsetattr(slave, TCSANOW, &t);
  }
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  if (!options.link.empty()) {
    std::string problem;
    if (!make_device_link(options.link, device, problem)) {
      std::cerr << "loader-sim: cannot make the link " << options.link << ": " << problem << '\n';
      // Both descriptors are closed before giving up, since the loop's clean-up is never reached.
      if (slave >= 0) ::close(slave);
      ::close(master);
      return 1;
    }
  }
  // endl flushes, so a caller watching stdout sees the device path at once.
  std::cout << "device: " << device << std::endl;

  // SIGINT and SIGTERM are blocked and read from signal_fd instead, so the loop ends through its
  // normal clean-up rather than in a handler.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  ::sigprocmask(SIG_BLOCK, &signals, nullptr);
  int signal_fd = ::signalfd(-1, &signals, SFD_CLOEXEC);

  LinePacer pacer(options.baud);
  // Output is paced before it is written, and reads are paced below as well, so both directions
  // share one line's time.
  LoaderSim loader(
      [&](ByteSpan b) {
        pacer.pass(b.size());
        write_all(master, b);
      },
      [](const std::string& line) { std::cout << line << std::endl; }, options.faults);

  if (served) loader.set_download_images(std::move(served->first), std::move(served->second));
  Bytes held_adb, held_e2p;
  // Each image is kept as <name>.bin and <name>.urt when store_dir is set. Write failures are
  // reported but not fatal; errno is cleared first so a failure without one says "write failed".
  loader.on_image = [&](const ReceivedImage& r) {
    if (!options.store_dir.empty()) {
      std::error_code ec;
      std::filesystem::create_directories(options.store_dir, ec);
      for (const auto& [path, bytes] : {std::pair{options.store_dir / (r.name + ".bin"), &r.image},
                                        std::pair{options.store_dir / (r.name + ".urt"), &r.urt}}) {
        errno = 0;
        if (!write_file(path, *bytes))
          std::cerr << "loader-sim: cannot keep " << path.string() << ": "
                    << (errno ? std::strerror(errno) : "write failed") << std::endl;
      }
    }
    // An image that failed verification is kept on disk but never served.
    if (!r.verified) return;
    // What the receiver now holds is what it gives back in a download.
    if (r.name == "adb") held_adb = r.image;
    if (r.name == "e2p") held_e2p = r.image;
    // Copies are handed over, so held_adb and held_e2p stay filled for the next replacement.
    if (!held_adb.empty() && !held_e2p.empty()) loader.set_download_images(held_adb, held_e2p);
  };

  // The command line bounds the time; the clamp keeps any caller from overflowing.
  const auto stop_at = options.exit_after > 0
                           ? SimClock::now() + std::chrono::milliseconds(static_cast<std::int64_t>(
                                                   std::min(options.exit_after, 1e9) * 1000))
                           : SimTime::max();
  std::uint8_t buffer[4096];
  for (;;) {
    auto now = SimClock::now();
    if (now >= stop_at) break;
    // poll sleeps until the loader's next announcement or the time limit, for at most one second.
    SimTime next = std::min(loader.tick(now), stop_at);
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count();
    pollfd fds[2] = {{master, POLLIN, 0}, {signal_fd, POLLIN, 0}};
    int ready = ::poll(fds, 2, static_cast<int>(std::clamp<std::int64_t>(wait, 0, 1000)));
    if (ready < 0 && errno != EINTR) break;
    // Any event on signal_fd ends the loop.
    if (fds[1].revents) break;
    if (fds[0].revents & POLLIN) {
      ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n > 0) {
        // A burst from the PC reaches the loader only after the line could have carried it.
        pacer.pass(static_cast<std::size_t>(n));
        loader.on_bytes(ByteSpan(buffer, static_cast<std::size_t>(n)), SimClock::now());
      }
    }
    // With hang_up_after_download, the first finished download ends the run.
    if (options.hang_up_after_download && loader.downloads_completed() > 0) break;
  }
  // The link is removed only if it still points at this device.
  if (!options.link.empty()) remove_device_link(options.link, device);
  if (slave >= 0) ::close(slave);
  ::close(master);
  return 0;
}

}  // namespace ostra::sim
