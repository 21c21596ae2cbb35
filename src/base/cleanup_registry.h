// What a run leaves on disk while it works: its private working folders and the hidden
// temporaries beside the files it replaces. Both are registered here so that an
// interrupted run (SIGINT, SIGTERM) removes them before it exits, and so that the next
// run of the command-line tool removes those of a run that was killed outright.
#pragma once

#include <filesystem>
#include <string>

namespace ostra {

// Registration is cheap and signal-safe to read; every process does it. A path longer
// than the registry holds is simply not registered.
void register_temporary(const std::filesystem::path& path);
void unregister_temporary(const std::filesystem::path& path);
void register_working_folder(const std::filesystem::path& path);
void unregister_working_folder(const std::filesystem::path& path);

// Command-line tool only: SIGINT and SIGTERM remove every registered temporary and
// working folder and end the process with 130 or 143. Threads that block these signals
// (a transfer that cancels on them) keep them to themselves.
void install_interrupt_cleanup();

// Command-line tool only: every temporary is also written to a journal
// "ostra-<pid>.journal" in the temporary directory, removed when the run ends, so that a
// later run can find the temporaries of a run that could not clean up.
void enable_temporary_journal();

// Removes, in the temporary directory, the working folders "ostra-<pid>-XXXXXX" and the
// journalled temporaries of this user's runs whose process is gone. The editor's
// working folders ("Temp" and its process id in the start folder) are never touched:
// its crash recovery needs them. Returns the number of entries removed.
int remove_stale_leftovers(const std::filesystem::path& temporary_directory);

// The system's temporary directory ($TMPDIR, else /tmp).
std::filesystem::path temporary_directory();

// A seam for the interruption tests: when OSTRA_STOP_AT names this point, the process
// stops itself (SIGSTOP) there, so that a test can signal it at a known moment.
// Points: "working-folder" (just made), "before-rename" (temporary written, not renamed).
void stop_point(const char* name);

// True when a name has the form of an atomic write's temporary: ".NAME.XXXXXX".
bool looks_like_temporary_name(const std::string& name);

}  // namespace ostra
