/*
 * Keeps a fixed-size record file on disk in step with its in-memory mirror. Each change goes to
 * the file first; only when that succeeds is it reported to the journal, copied into the mirror
 * and counted in generation_. In-place writes and appends seek into the opened file, insert and
 * erase rebuild the contents and swap them in through a scratch file and rename, and replace_all
 * writes the whole file. restore and resync, used by the journal, skip the reporting, and an
 * attached fault plan makes a chosen operation fail part-way.
 */
#include "database/record_file.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "base/file_io.h"
#include "database/edit_journal.h"

namespace ostra {

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Writes data at the file position; cut_short stops half-way and fails, as a full
// disk would.
bool put(std::FILE* f, ByteSpan data, bool cut_short) {
  // Example: 10 bytes with cut_short write 5 and return false, leaving the half-written file a
  // full disk would.
  const std::size_t n = cut_short ? data.size() / 2 : data.size();
  if (n != 0 && std::fwrite(data.data(), 1, n, f) != n) return false;
  return !cut_short;
}

// A failing fclose also fails the write, since buffered bytes reach the file only when they are
// flushed.
bool write_whole(const std::filesystem::path& path, ByteSpan data, bool cut_short = false) {
  FilePtr f(std::fopen(path.c_str(), "wb"));
  if (!f) return false;
  bool ok = put(f.get(), data, cut_short);
  if (std::fclose(f.release()) != 0) ok = false;
  return ok;
}

}  // namespace

RecordFile::RecordFile(std::filesystem::path path, std::size_t record_size, Messenger& messages,
                       std::filesystem::path scratch_path)
    : path_(std::move(path)),
      scratch_path_(std::move(scratch_path)),
      record_size_(record_size),
      messages_(messages) {}

// Example: record 3 of 16-byte records spans bytes 48 to 63 of the mirror.
ByteSpan RecordFile::record(std::size_t index) const {
  return ByteSpan(data_).subspan(index * record_size_, record_size_);
}

bool RecordFile::present() const {
  std::error_code ec;
  // A mirror with records counts as present without asking the disk; the error_code form keeps
  // exists from throwing, so an error reads as absent.
  return !data_.empty() || std::filesystem::exists(path_, ec);
}

void RecordFile::note_change(std::size_t offset, ByteSpan old_bytes, ByteSpan new_bytes,
                             bool existed, bool exists) {
  // Changes made while the journal replays are not recorded again.
  if (journal_ && !journal_->replaying())
    journal_->record_change(*this, offset, old_bytes, new_bytes, existed, exists);
}

void RecordFile::note_failure(bool existed) {
  if (journal_ && !journal_->replaying()) journal_->record_failure(*this, existed);
}

bool RecordFile::write(std::size_t index, ByteSpan record) {
  if (index >= count() || record.size() != record_size_) {
    messages_.error(kFileAccessError);
    return false;
  }
  const bool cut_short = injected_failure();
  FilePtr f(std::fopen(path_.c_str(), "r+b"));
  bool ok = f && std::fseek(f.get(), static_cast<long>(index * record_size_), SEEK_SET) == 0 &&
            put(f.get(), record, cut_short);
  if (f && std::fclose(f.release()) != 0) ok = false;
  if (!ok) {
    note_failure(true);
    messages_.error(kFileAccessError);
    return false;
  }
  // The journal note comes before the copy because the old bytes are read from the mirror that the
  // next line overwrites.
  note_change(index * record_size_, this->record(index), record, true, true);
  std::copy(record.begin(), record.end(), data_.begin() + static_cast<long>(index * record_size_));
  ++generation_;
  return true;
}

bool RecordFile::append(ByteSpan record) {
  if (record.size() != record_size_) {
    messages_.error(kFileAccessError);
    return false;
  }
  // existed is read before opening, since opening with wb creates the file.
  const bool existed = present();
  const bool cut_short = injected_failure();
  // The first record creates the file anew, replacing any stale file of that name.
  FilePtr f(std::fopen(path_.c_str(), data_.empty() ? "wb" : "r+b"));
  bool ok = f && std::fseek(f.get(), static_cast<long>(data_.size()), SEEK_SET) == 0 &&
            put(f.get(), record, cut_short);
  if (f && std::fclose(f.release()) != 0) ok = false;
  if (!ok) {
    note_failure(existed);
    messages_.error(kFileAccessError);
    return false;
  }
  // An append is noted as empty old bytes at the old end of the data.
  note_change(data_.size(), {}, record, existed, true);
  data_.insert(data_.end(), record.begin(), record.end());
  ++generation_;
  return true;
}

// The scratch file is removed after either failure; a failed scratch write shows the file-access
// message, a failed rename the caller's text.
bool RecordFile::rewrite_by_copy(const Bytes& data, std::string_view rename_failure_text,
                                 bool fail_rename) {
  if (!write_whole(scratch_path_, data)) {
    remove_file_quietly(scratch_path_);
    messages_.error(kFileAccessError);
    return false;
  }
  // rename() replaces the record file in one step, so a failure leaves it intact.
  if (fail_rename || std::rename(scratch_path_.c_str(), path_.c_str()) != 0) {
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
  if (!rewrite_by_copy(next, rename_failure_text, injected_failure())) return false;
  // The mirror is replaced only after the rename succeeded, so a failure leaves file and mirror as
  // they were.
  note_change(position * record_size_, {}, record, true, true);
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
  if (!rewrite_by_copy(next, rename_failure_text, injected_failure())) return false;
  note_change(position * record_size_, this->record(position), {}, true, true);
  data_ = std::move(next);
  ++generation_;
  return true;
}

bool RecordFile::replace_all(Bytes data) {
  // Empty data is handed to clear, so the file is deleted rather than left empty.
  if (data.empty()) return clear();
  if (data.size() % record_size_ != 0) {
    messages_.error(kFileAccessError);
    return false;
  }
  const bool existed = present();
  if (!write_whole(path_, data, injected_failure())) {
    note_failure(existed);
    messages_.error(kFileAccessError);
    return false;
  }
  note_change(0, data_, data, existed, true);
  data_ = std::move(data);
  ++generation_;
  return true;
}

bool RecordFile::clear() {
  const bool existed = present();
  if (injected_failure()) {  // the file stays as it was
    messages_.error(kFileAccessError);
    return false;
  }
  remove_file_quietly(path_);
  note_change(0, data_, {}, existed, false);
  data_.clear();
  ++generation_;
  return true;
}

// With truncate, the file is cut to offset so the old tail goes before the new bytes land; an
// empty mirror opens with wb, creating the file.
bool RecordFile::write_at(std::size_t offset, ByteSpan bytes, bool truncate, bool cut_short) {
  std::error_code ec;
  if (truncate && !data_.empty()) std::filesystem::resize_file(path_, offset, ec);
  if (ec) return false;
  FilePtr f(std::fopen(path_.c_str(), data_.empty() ? "wb" : "r+b"));
  bool ok = f && std::fseek(f.get(), static_cast<long>(offset), SEEK_SET) == 0 &&
            put(f.get(), bytes, cut_short);
  if (f && std::fclose(f.release()) != 0) ok = false;
  return ok;
}

// Offset and length must lie inside the mirror, and the result must be a whole number of records.
// Example with 16-byte records and 48 bytes: restore(32, 16, {}) truncates the last record through
// write_at, and restore(16, 16, 16 bytes) writes in place.
bool RecordFile::restore(std::size_t offset, std::size_t length, ByteSpan bytes, bool keep_file) {
  if (offset > data_.size() || length > data_.size() - offset ||
      (data_.size() - length + bytes.size()) % record_size_ != 0) {
    messages_.error(kFileAccessError);
    return false;
  }
  const bool cut_short = injected_failure();
  const auto at = data_.begin() + static_cast<long>(offset);
  bool ok;
  if (data_.size() - length + bytes.size() == 0) {
    if (keep_file) {
      ok = write_whole(path_, {}, cut_short);
    } else {
      ok = !cut_short;
      if (ok) remove_file_quietly(path_);
    }
  } else if (length == bytes.size()) {
    ok = write_at(offset, bytes, false, cut_short);
  } else if (offset + length == data_.size()) {
    ok = write_at(offset, bytes, length != 0, cut_short);
  } else {
    Bytes next;
    next.reserve(data_.size() - length + bytes.size());
    next.insert(next.end(), data_.begin(), at);
    next.insert(next.end(), bytes.begin(), bytes.end());
    next.insert(next.end(), at + static_cast<long>(length), data_.end());
    // A middle change of a different length goes through the scratch file, and this branch updates
    // the mirror and returns on its own.
    if (!rewrite_by_copy(next, kFileAccessError, cut_short)) return false;
    data_ = std::move(next);
    ++generation_;
    return true;
  }
  if (!ok) {
    messages_.error(kFileAccessError);
    return false;
  }
  // The mirror follows the disk only once the write succeeded.
  if (length == bytes.size()) {
    std::copy(bytes.begin(), bytes.end(), at);
  } else {
    data_.erase(at, at + static_cast<long>(length));
    data_.insert(data_.begin() + static_cast<long>(offset), bytes.begin(), bytes.end());
  }
  ++generation_;
  return true;
}

// Writes the whole file again from the mirror; an empty mirror without keep_file deletes the file
// instead.
bool RecordFile::resync(bool keep_file) {
  const bool cut_short = injected_failure();
  bool ok;
  if (data_.empty() && !keep_file) {
    ok = !cut_short;
    if (ok) remove_file_quietly(path_);
  } else {
    ok = write_whole(path_, data_, cut_short);
  }
  if (!ok) messages_.error(kFileAccessError);
  return ok;
}

}  // namespace ostra
