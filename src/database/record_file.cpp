#include "database/record_file.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "base/file_io.h"

namespace ostra {

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

bool write_whole(const std::filesystem::path& path, ByteSpan data) {
  FilePtr f(std::fopen(path.c_str(), "wb"));
  if (!f) return false;
  if (!data.empty() && std::fwrite(data.data(), 1, data.size(), f.get()) != data.size())
    return false;
  return std::fclose(f.release()) == 0;
}

}  // namespace

RecordFile::RecordFile(std::filesystem::path path, std::size_t record_size, Messenger& messages,
                       std::filesystem::path scratch_path)
    : path_(std::move(path)),
      scratch_path_(std::move(scratch_path)),
      record_size_(record_size),
      messages_(messages) {}

ByteSpan RecordFile::record(std::size_t index) const {
  return ByteSpan(data_).subspan(index * record_size_, record_size_);
}

bool RecordFile::write(std::size_t index, ByteSpan record) {
  if (index >= count() || record.size() != record_size_) {
    messages_.error(kFileAccessError);
    return false;
  }
  FilePtr f(std::fopen(path_.c_str(), "r+b"));
  bool ok = f && std::fseek(f.get(), static_cast<long>(index * record_size_), SEEK_SET) == 0 &&
            std::fwrite(record.data(), 1, record.size(), f.get()) == record.size();
  if (f && std::fclose(f.release()) != 0) ok = false;
  if (!ok) {
    messages_.error(kFileAccessError);
    return false;
  }
  std::copy(record.begin(), record.end(), data_.begin() + static_cast<long>(index * record_size_));
  ++generation_;
  return true;
}

bool RecordFile::append(ByteSpan record) {
  if (record.size() != record_size_) {
    messages_.error(kFileAccessError);
    return false;
  }
  // The first record creates the file anew, replacing any stale file of that name.
  FilePtr f(std::fopen(path_.c_str(), data_.empty() ? "wb" : "r+b"));
  bool ok = f && std::fseek(f.get(), static_cast<long>(data_.size()), SEEK_SET) == 0 &&
            std::fwrite(record.data(), 1, record.size(), f.get()) == record.size();
  if (f && std::fclose(f.release()) != 0) ok = false;
  if (!ok) {
    messages_.error(kFileAccessError);
    return false;
  }
  data_.insert(data_.end(), record.begin(), record.end());
  ++generation_;
  return true;
}

bool RecordFile::rewrite_by_copy(const Bytes& data, std::string_view rename_failure_text) {
  if (!write_whole(scratch_path_, data)) {
    remove_file_quietly(scratch_path_);
    messages_.error(kFileAccessError);
    return false;
  }
  // rename() replaces the record file in one step, so a failure leaves it intact.
  if (std::rename(scratch_path_.c_str(), path_.c_str()) != 0) {
    remove_file_quietly(scratch_path_);
    messages_.error(std::string(rename_failure_text));
    return false;
  }
  return true;
}

bool RecordFile::insert(std::size_t position, ByteSpan record,
                        std::string_view rename_failure_text) {
  if (position > count() || record.size() != record_size_) {
    messages_.error(std::string(rename_failure_text));
    return false;
  }
  Bytes next;
  next.reserve(data_.size() + record_size_);
  auto split = data_.begin() + static_cast<long>(position * record_size_);
  next.insert(next.end(), data_.begin(), split);
  next.insert(next.end(), record.begin(), record.end());
  next.insert(next.end(), split, data_.end());
  if (!rewrite_by_copy(next, rename_failure_text)) return false;
  data_ = std::move(next);
  ++generation_;
  return true;
}

bool RecordFile::erase(std::size_t position, std::string_view rename_failure_text) {
  if (position >= count()) {
    messages_.error(std::string(rename_failure_text));
    return false;
  }
  Bytes next;
  next.reserve(data_.size() - record_size_);
  auto split = data_.begin() + static_cast<long>(position * record_size_);
  next.insert(next.end(), data_.begin(), split);
  next.insert(next.end(), split + static_cast<long>(record_size_), data_.end());
  if (!rewrite_by_copy(next, rename_failure_text)) return false;
  data_ = std::move(next);
  ++generation_;
  return true;
}

bool RecordFile::replace_all(Bytes data) {
  if (data.empty()) {
    clear();
    return true;
  }
  if (data.size() % record_size_ != 0 || !write_whole(path_, data)) {
    messages_.error(kFileAccessError);
    return false;
  }
  data_ = std::move(data);
  ++generation_;
  return true;
}

void RecordFile::clear() {
  remove_file_quietly(path_);
  data_.clear();
  ++generation_;
}

}  // namespace ostra
