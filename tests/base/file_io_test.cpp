/*
 * Tests the file layer: atomic replacement that leaves either the whole old file or the whole new
 * one and no temporary, and checked reads that refuse folders, devices and oversized files before
 * reading. It also tests file identity by device and inode, the SOURCE_DATE_EPOCH clock and the
 * editor's working folder. Faults are injected by swapping entries of the global file_calls()
 * table, and system_file_calls() is put back after each faulty call.
 */
#include "base/file_io.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "base/clock.h"
#include "base/file_layer.h"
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
  // Counting every entry in the folder catches a temporary left beside the target; only db.bin
  // itself may remain.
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

// Every step of the atomic write fails in turn through the file layer: the target is
// then wholly old and no temporary is left; with no failure it is wholly new.
TEST(AtomicReplace, AFailureAtAnyStepLeavesTheOldFileWhole) {
  auto folder = WorkingFolder::create_temporary();
  ASSERT_TRUE(folder);
  auto target = folder->path() / "db.bin";
  Bytes old_bytes(5000, 0x11), new_bytes(9000, 0x22);
  struct Fault {
    const char* step;
    void (*inject)(FileCalls&);
  };
  const Fault faults[] = {
      {"open",
       [](FileCalls& c) { c.open = [](const char*, int, mode_t) { return errno = EACCES, -1; }; }},
      {"write",
       [](FileCalls& c) {
         c.write = [](int, const void*, std::size_t) -> ssize_t { return errno = ENOSPC, -1; };
       }},
      // A short write followed by a failure: part of the data reached the temporary.
      {"second write",
       [](FileCalls& c) {
         // The static counter alternates: odd calls write at most 100 of the 9000 bytes and even
         // calls fail with EIO, so the replace must go on after a short write and still clean up.
         c.write = [](int fd, const void* data, std::size_t size) -> ssize_t {
           static int calls = 0;
           if (++calls % 2 == 0) return errno = EIO, -1;
           return ::write(fd, data, std::min<std::size_t>(size, 100));
         };
       }},
      {"fsync", [](FileCalls& c) { c.fsync = [](int) { return errno = EIO, -1; }; }},
      {"close",
       [](FileCalls& c) {
         // The descriptor is closed for real and only the result reports EIO, testing a close that
         // fails after releasing the file.
         c.close = [](int fd) {
           ::close(fd);
           return errno = EIO, -1;
         };
       }},
      {"rename",
       [](FileCalls& c) { c.rename = [](const char*, const char*) { return errno = EXDEV, -1; }; }},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.step);
    ASSERT_TRUE(replace_file_atomically(target, old_bytes));
    fault.inject(file_calls());
    std::string reason;
    bool replaced = replace_file_atomically(target, new_bytes, &reason);
    // Restored at once, before any check, so the fault reaches only the replace under test.
    file_calls() = system_file_calls();
    EXPECT_FALSE(replaced);
    // Whatever step failed, the reason must name the target path.
    EXPECT_NE(reason.find(target.string()), std::string::npos) << reason;
    EXPECT_EQ(*read_file(target), old_bytes);
    int entries = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(folder->path())) ++entries;
    EXPECT_EQ(entries, 1);
  }
  ASSERT_TRUE(replace_file_atomically(target, new_bytes));
  EXPECT_EQ(*read_file(target), new_bytes);
}

TEST(AtomicReplace, KeepsPermissionsFollowsLinksAndFitsLongNames) {
  auto folder = WorkingFolder::create_temporary();
  ASSERT_TRUE(folder);
  auto target = folder->path() / "private.bin";
  Bytes data = {7, 7};
  ASSERT_TRUE(replace_file_atomically(target, data));
  // The mode is narrowed after creation, so the second replace must carry 0600 over to the new
  // file.
  std::filesystem::permissions(target, std::filesystem::perms(0600));
  ASSERT_TRUE(replace_file_atomically(target, data));
  EXPECT_EQ(std::filesystem::status(target).permissions(), std::filesystem::perms(0600));

  // A chain of links, the last one dangling: the file appears where it points.
  std::filesystem::create_directory(folder->path() / "real");
  // Relative link targets resolve against the links' own folder: second.bin points to first.bin,
  // which points to real/db.bin, which does not exist yet.
  std::filesystem::create_symlink("real/db.bin", folder->path() / "first.bin");
  std::filesystem::create_symlink("first.bin", folder->path() / "second.bin");
  ASSERT_TRUE(replace_file_atomically(folder->path() / "second.bin", data));
  EXPECT_TRUE(std::filesystem::is_symlink(folder->path() / "second.bin"));
  EXPECT_EQ(*read_file(folder->path() / "real" / "db.bin"), data);

  // Names of 240 to 255 bytes approach and reach the 255-byte name limit. Each is written twice,
  // so both creating and replacing a file with such a name are covered.
  for (std::size_t length : {240u, 248u, 249u, 255u}) {
    std::filesystem::path long_target = folder->path() / std::string(length, 'x');
    EXPECT_TRUE(replace_file_atomically(long_target, data)) << length;
    EXPECT_TRUE(replace_file_atomically(long_target, data)) << length;
  }
}

TEST(CheckedRead, RefusesWhatIsNotARegularFileBeforeReading) {
  auto folder = WorkingFolder::create_temporary();
  ASSERT_TRUE(folder);
  Bytes ten(10, 1);
  ASSERT_TRUE(write_file(folder->path() / "ten.bin", ten));
  struct Case {
    std::filesystem::path path;
    std::uint64_t limit;
    const char* problem;
  };
  // Each case pairs a path with a size limit and the exact problem text expected; the missing
  // file's text is the system's own error message.
  const Case cases[] = {
      {folder->path(), kNoSizeLimit, "is a folder"},
      {"/dev/null", kNoSizeLimit, "is not a regular file"},
      {folder->path() / "missing", kNoSizeLimit, "No such file or directory"},
      {folder->path() / "ten.bin", 9, "is larger than 9 bytes"},
  };
  for (const Case& c : cases) {
    FileRead r = read_file_checked(c.path, c.limit);
    EXPECT_FALSE(r);
    EXPECT_EQ(r.problem, c.problem);
  }
  EXPECT_FALSE(read_file(folder->path()));
  // The limit is inclusive: ten bytes pass a limit of 10 but fail one of 9.
  EXPECT_EQ(*read_file_checked(folder->path() / "ten.bin", 10).data, ten);
  // read_file_head returns just the first bytes asked for and applies the same folder check.
  EXPECT_EQ(read_file_head(folder->path() / "ten.bin", 4).data->size(), 4u);
  EXPECT_EQ(read_file_head(folder->path(), 4).problem, "is a folder");
}

TEST(SameFile, MeansOneDeviceAndInodeHoweverSpelled) {
  auto folder = WorkingFolder::create_temporary();
  ASSERT_TRUE(folder);
  auto a = folder->path() / "a.bin", b = folder->path() / "b.bin";
  ASSERT_TRUE(write_file(a, Bytes{1}));
  ASSERT_TRUE(write_file(b, Bytes{1}));
  std::filesystem::create_hard_link(a, folder->path() / "hard.bin");
  std::filesystem::create_symlink("a.bin", folder->path() / "soft.bin");
  // Paths are compared by what they open, not by spelling: a dot segment, a hard link and a
  // symbolic link all name a.bin, while a different file with equal content and a missing file do
  // not.
  EXPECT_TRUE(same_file(a, folder->path() / "." / "a.bin"));
  EXPECT_TRUE(same_file(a, folder->path() / "hard.bin"));
  EXPECT_TRUE(same_file(a, folder->path() / "soft.bin"));
  EXPECT_FALSE(same_file(a, b));
  EXPECT_FALSE(same_file(a, folder->path() / "missing.bin"));
}

TEST(Clock, RefusesAnInvalidSourceDateEpoch) {
  struct Case {
    const char* value;
    bool valid;
  };
  // Only plain decimal seconds from 0 up to 253402300799 are accepted; a sign, letters, trailing
  // characters, one second more or a twenty-digit number are refused.
  const Case cases[] = {{"0", true},
                        {"253402300799", true},
                        {"abc", false},
                        {"-1", false},
                        {"12x", false},
                        {"253402300800", false},
                        {"99999999999999999999", false}};
  for (const Case& c : cases) {
    ::setenv("SOURCE_DATE_EPOCH", c.value, 1);
    EXPECT_EQ(source_date_epoch_problem().empty(), c.valid) << c.value;
  }
  ::setenv("SOURCE_DATE_EPOCH", "253402300799", 1);
  DateTime last = current_date_time();
  ::unsetenv("SOURCE_DATE_EPOCH");
  // The highest accepted value must still convert, landing in year 9999 at second 59.
  EXPECT_EQ(last.year, 9999);
  EXPECT_EQ(last.second, 59);
  EXPECT_TRUE(source_date_epoch_problem().empty());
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
    // The expected name is the fixed prefix followed by the process id in lower-case hexadecimal,
    // as %x formats it.
    std::snprintf(expected, sizeof expected, "Temp\xF4%x", static_cast<unsigned>(::getpid()));
    EXPECT_EQ(made.filename().string(), expected);
    std::ofstream(made / "TempSER.stb") << "x";
  }
  EXPECT_FALSE(std::filesystem::exists(made));
}

}  // namespace
}  // namespace ostra
