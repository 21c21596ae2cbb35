#include "base/file_io.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "base/clock.h"
#include "base/working_folder.h"

namespace ostra {
namespace {

TEST(AtomicReplace, ReplacesContentAndLeavesNoTemporary) {
  auto folder = WorkingFolder::create_temporary();
  ASSERT_TRUE(folder);
  auto target = folder->path() / "db.bin";
  Bytes first = {1, 2, 3}, second = {9, 8};
  ASSERT_TRUE(replace_file_atomically(target, first));
  ASSERT_TRUE(replace_file_atomically(target, second));
  EXPECT_EQ(*read_file(target), second);
  int entries = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(folder->path())) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST(AtomicReplace, FailureLeavesWhatWasThereAndNoTemporary) {
  auto folder = WorkingFolder::create_temporary();
  ASSERT_TRUE(folder);
  // A target the rename cannot replace: a folder that holds a file.
  auto target = folder->path() / "db.bin";
  std::filesystem::create_directory(target);
  std::ofstream(target / "inside") << "kept";
  std::string reason;
  Bytes next = {1};
  EXPECT_FALSE(replace_file_atomically(target, next, &reason));
  EXPECT_NE(reason.find("cannot replace"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(target / "inside"));
  int entries = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(folder->path())) ++entries;
  EXPECT_EQ(entries, 1);
  // A folder that does not exist: nothing is created.
  EXPECT_FALSE(replace_file_atomically(folder->path() / "missing" / "x.bin", next, &reason));
  EXPECT_NE(reason.find("cannot create a temporary file"), std::string::npos);
}

TEST(Clock, HonoursSourceDateEpochInUtc) {
  ::setenv("SOURCE_DATE_EPOCH", "1700000000", 1);  // 2023-11-14 22:13:20 UTC
  DateTime t = current_date_time();
  ::unsetenv("SOURCE_DATE_EPOCH");
  EXPECT_EQ(t.year, 2023);
  EXPECT_EQ(t.month, 11);
  EXPECT_EQ(t.day, 14);
  EXPECT_EQ(t.hour, 22);
  EXPECT_EQ(t.minute, 13);
  EXPECT_EQ(t.second, 20);
}

TEST(WorkingFolder, EditorFolderIsNamedAfterTheProcessAndRemovedAtTheEnd) {
  auto start = WorkingFolder::create_temporary();
  ASSERT_TRUE(start);
  std::filesystem::path made;
  {
    auto working = WorkingFolder::create_in_start_folder(start->path());
    ASSERT_TRUE(working);
    made = working->path();
    char expected[64];
    std::snprintf(expected, sizeof expected, "Temp\xF4%x", static_cast<unsigned>(::getpid()));
    EXPECT_EQ(made.filename().string(), expected);
    std::ofstream(made / "TempSER.stb") << "x";
  }
  EXPECT_FALSE(std::filesystem::exists(made));
}

}  // namespace
}  // namespace ostra
