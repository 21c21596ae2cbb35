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
  // A symbolic link to the device, made and removed by us. Only a free path or a
  // dangling link is taken; anything else there is refused.
  std::string link;
  std::filesystem::path store_dir;  // where received images are kept (empty: nowhere)
  std::filesystem::path adb_file;   // images to serve for downloads
  std::filesystem::path e2p_file;
  unsigned baud = 0;  // 0: no pacing
  SimFaults faults;
  double exit_after = 0;  // seconds; 0 runs until SIGINT or SIGTERM
  // Close the line and exit once a download has ended (a receiver switched off).
  bool hang_up_after_download = false;
};

// Makes a symbolic link at path to device: where path is free, or replacing a dangling
// link. Anything else at path (a file, a folder, a link to something that exists) is
// left alone and refused; problem then says why.
bool make_device_link(const std::filesystem::path& path, const std::string& device,
                      std::string& problem);
// Removes the link only while it still is the one made to device.
void remove_device_link(const std::filesystem::path& path, const std::string& device);

// Runs until SIGINT/SIGTERM (or the time limit); returns the exit code.
int run_pty_loader(const PtyLoaderOptions& options);

}  // namespace ostra::sim
