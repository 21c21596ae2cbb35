/*
 * Tests how leftovers of earlier runs are found and removed from a temporary folder. Run folders
 * and journals carry a process id, and only those of processes that have ended are touched.
 * Temporary names are recognised by their shape.
 */
#include "base/cleanup_registry.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "base/file_io.h"
#include "base/working_folder.h"

namespace ostra {
namespace {

namespace fs = std::filesystem;

// The id of a process that has ended.
pid_t ended_process() {
  // The child exits at once and is reaped, so the returned id names a process that no longer runs.
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

TEST(StaleLeftovers, OnlyThoseOfEndedRunsAndOnlyOstrasOwnAreRemoved) {
  auto tmp = WorkingFolder::create_temporary();
  auto home = WorkingFolder::create_temporary();
  ASSERT_TRUE(tmp && home);
  std::string dead = std::to_string(ended_process());
  std::string alive = std::to_string(::getpid());

  fs::create_directory(tmp->path() / ("ostra-" + dead + "-AbC123"));
  std::ofstream(tmp->path() / ("ostra-" + dead + "-AbC123") / "TempSER.stb") << "x";
  fs::create_directory(tmp->path() / ("ostra-" + alive + "-AbC123"));
  // A name that starts like a run folder but has no process id, and the editor's folder, must both
  // survive.
  fs::create_directory(tmp->path() / "ostra-build-folder");
  fs::create_directory(tmp->path() / ("Temp\xF4" + dead));
  // The dead run's journal names its temporary, a user's file and a missing one.
  fs::path temporary = home->path() / ".db.bin.Xy12Zq";
  fs::path users = home->path() / "db.bin";
  std::ofstream(temporary) << "half";
  std::ofstream(users) << "mine";
  std::ofstream(tmp->path() / ("ostra-" + dead + ".journal"))
      << temporary.string() << '\n'
      << users.string() << '\n'
      << (home->path() / ".gone.bin.aaaaaa").string() << '\n';

  // Three entries go: the dead run's folder, its journal and the temporary the journal names. The
  // user's file that the journal also names stays, and the missing entry causes no failure.
  EXPECT_EQ(remove_stale_leftovers(tmp->path()), 3);
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(tmp->path()))
    left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"Temp\xF4" + dead, "ostra-" + alive + "-AbC123",
                                            "ostra-build-folder"}));
  EXPECT_FALSE(fs::exists(temporary));
  EXPECT_TRUE(fs::exists(users));
}

TEST(StaleLeftovers, TemporaryNamesAreRecognised) {
  EXPECT_TRUE(looks_like_temporary_name(".db.bin.Ab3xYz"));
  EXPECT_TRUE(looks_like_temporary_name(".x.A1b2C3"));
  EXPECT_FALSE(looks_like_temporary_name("db.bin.Ab3xYz"));
  EXPECT_FALSE(looks_like_temporary_name(".db.bin"));
  EXPECT_FALSE(looks_like_temporary_name(".db.bin.Ab3x-z"));
}

}  // namespace
}  // namespace ostra
