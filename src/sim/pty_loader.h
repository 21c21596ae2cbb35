// `ostra loader-sim`: the loader stand-in on a pseudo-terminal. The device path of the
// terminal is printed (and optionally linked) so that the editor or ostra can open it
// like a serial port; pacing at a baud rate makes the line as slow as a real one.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "sim/loader_sim.h"

namespace ostra::sim {

struct PtyLoaderOptions {
  std::string link;                 // a symbolic link to the device, made and removed by us
  std::filesystem::path store_dir;  // where received images are kept (empty: nowhere)
  std::filesystem::path adb_file;   // images to serve for downloads
  std::filesystem::path e2p_file;
  unsigned baud = 0;  // 0: no pacing
  SimFaults faults;
  double exit_after = 0;  // seconds; 0 runs until SIGINT or SIGTERM
};

// Runs until SIGINT/SIGTERM (or the time limit); returns the exit code.
int run_pty_loader(const PtyLoaderOptions& options);

}  // namespace ostra::sim
