// One fixed-size record file of the working store. The file always holds exactly
// count x record-size bytes; an in-memory mirror of those bytes serves the reads so
// that whole-database work never reopens the file per record.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "base/bytes.h"
#include "base/messages.h"

namespace ostra {

inline constexpr const char* kFileAccessError = "Error No: -3 \n File Access Error!!!";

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
  void clear();

 private:
  bool rewrite_by_copy(const Bytes& data, std::string_view rename_failure_text);

  std::filesystem::path path_;
  std::filesystem::path scratch_path_;
  std::size_t record_size_;
  Messenger& messages_;
  Bytes data_;
  std::uint64_t generation_ = 0;
};

}  // namespace ostra
