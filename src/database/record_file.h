// One fixed-size record file of the working store. The file always holds exactly
// count x record-size bytes; an in-memory mirror of those bytes serves the reads so
// that whole-database work never reopens the file per record. Every change is
// reported to the store's edit journal when one is attached.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "base/bytes.h"
#include "base/messages.h"

namespace ostra {

class EditJournal;

inline constexpr const char* kFileAccessError = "Error No: -3 \n File Access Error!!!";

// A seam for tests of failures part-way through an edit: makes the n-th file operation
// of the record files that share the plan fail the way a full disk or a refused rename
// does (an in-place write stops half-way, a rewrite by copy fails its rename).
class FileFaultPlan {
 public:
  // Counts operations from 0 again; n (1-based) fails, 0 fails none.
  void fail_operation(std::size_t n) {
    fail_at_ = n;
    seen_ = 0;
  }
  std::size_t operations() const { return seen_; }
  bool fails_now() { return ++seen_ == fail_at_; }

 private:
  std::size_t fail_at_ = 0;
  std::size_t seen_ = 0;
};

class RecordFile {
 public:
  RecordFile(std::filesystem::path path, std::size_t record_size, Messenger& messages,
             std::filesystem::path scratch_path);

  const std::filesystem::path& path() const { return path_; }
  std::size_t record_size() const { return record_size_; }
  std::size_t count() const { return data_.size() / record_size_; }
  // Changes on every successful modification; lets callers cache derived values.
  std::uint64_t generation() const { return generation_; }

  // The record at a 0-based index; the caller checks index < count().
  ByteSpan record(std::size_t index) const;
  ByteSpan all() const { return data_; }

  // Each returns false after showing the file-access message; the file and the
  // mirror then stay as they were.
  bool write(std::size_t index, ByteSpan record);
  bool append(ByteSpan record);
  // Insert and erase rewrite the file by copy through the scratch file; a failed
  // rename shows rename_failure_text.
  bool insert(std::size_t position, ByteSpan record, std::string_view rename_failure_text);
  bool erase(std::size_t position, std::string_view rename_failure_text);
  // Replaces the whole file in one write (bulk work: open, sort, regroup).
  bool replace_all(Bytes data);
  // Deletes the file and empties the mirror.
  bool clear();

  // Changes are reported to the journal (the database files; not the view lists).
  void set_journal(EditJournal* journal) { journal_ = journal; }
  void set_fault_plan(FileFaultPlan* plan) { fault_plan_ = plan; }
  // Whether the file is there (a store file without records may be absent).
  bool present() const;

  // For the journal: replaces the bytes [offset, offset + length) with `bytes`, in
  // place when the length stays, at the tail by truncating, else by a rewrite by copy.
  // A file left without records stays as an empty file with keep_file, else goes.
  bool restore(std::size_t offset, std::size_t length, ByteSpan bytes, bool keep_file);
  // For the journal: writes the file again from the mirror after a failed operation.
  bool resync(bool keep_file);

 private:
  bool rewrite_by_copy(const Bytes& data, std::string_view rename_failure_text,
                       bool fail_rename = false);
  bool write_at(std::size_t offset, ByteSpan bytes, bool truncate, bool cut_short);
  bool injected_failure() { return fault_plan_ && fault_plan_->fails_now(); }
  void note_change(std::size_t offset, ByteSpan old_bytes, ByteSpan new_bytes, bool existed,
                   bool exists);
  void note_failure(bool existed);

  std::filesystem::path path_;
  std::filesystem::path scratch_path_;
  std::size_t record_size_;
  Messenger& messages_;
  Bytes data_;
  std::uint64_t generation_ = 0;
  EditJournal* journal_ = nullptr;
  FileFaultPlan* fault_plan_ = nullptr;
};

}  // namespace ostra
