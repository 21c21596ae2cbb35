/*
 * Implements the edit journal. Nested begin and commit levels share one open Edit; while an edit
 * is open, record_change and record_failure append Change entries to it, and the outermost commit
 * moves it onto history_ after dropping any edits left to redo. Rollback, undo and redo all go
 * through apply_all, which swaps each change's stored bytes with the file's current ones, so one
 * entry serves both directions. applied_ splits history_ into edits to undo and edits to redo,
 * clean_ is the applied_ value of the saved state, and enforce_limits trims the history by count
 * and memory.
 */
#include "database/edit_journal.h"

#include <algorithm>

#include "database/record_file.h"
#include "database/working_store.h"

namespace ostra {

void EditJournal::begin(std::string name) {
  // Only the outermost begin resets the open edit, so names given to inner levels are dropped.
  if (depth_++ == 0) {
    open_ = Edit{};
    open_.name = std::move(name);
    failed_ = false;
  }
}

bool EditJournal::commit() {
  if (depth_ == 0) return false;
  // An inner commit does not close anything; it reports false once any level has rolled back.
  if (--depth_ > 0) return !failed_;
  if (failed_) {
    // Whatever the enclosing levels wrote after the rollback goes too.
    bool recovered = true;
    // The outermost commit of a failed edit rolls back what enclosing levels wrote after the
    // rollback; if even that fails, the history no longer matches the files and goes.
    if (!apply_all(open_.changes, true, recovered)) {
      drop_history();
      clean_.reset();
    }
    open_ = Edit{};
    failed_ = false;
    return false;
  }
  // A file whose operation failed but whose edit goes on is written again from memory;
  // the entry is not needed after that.
  std::erase_if(open_.changes, [this](Change& c) {
    if (!c.resync) return false;
    bool intact = true;
    apply(c, intact);
    return true;
  });
  if (open_.changes.empty()) {
    open_ = Edit{};
    return true;
  }
  // A new edit after undoing drops the edits left to redo; a clean state among them can no longer
  // be reached.
  if (applied_ < history_.size()) {  // the redo side is gone for good
    if (clean_ && *clean_ > applied_) clean_.reset();
    for (std::size_t i = applied_; i < history_.size(); ++i) history_memory_ -= history_[i].memory;
    history_.erase(history_.begin() + static_cast<long>(applied_), history_.end());
  }
  // Capacity is trimmed before it is measured, so memory_of counts what the edit keeps.
  open_.changes.shrink_to_fit();
  open_.memory = memory_of(open_);
  history_memory_ += open_.memory;
  history_.push_back(std::move(open_));
  open_ = Edit{};
  ++applied_;
  enforce_limits();
  return true;
}

bool EditJournal::rollback() {
  if (depth_ == 0) return false;
  bool recovered = true;
  const bool ok = apply_all(open_.changes, true, recovered);
  if (!ok) {
    // The files hold neither the state before the edit nor one the history knows.
    drop_history();
    clean_.reset();
  }
  // The entries go whether or not restoring worked, so enclosing levels start from an empty change
  // list; failed_ stays set until the outermost level closes.
  open_.changes.clear();
  failed_ = true;
  if (--depth_ == 0) {
    open_ = Edit{};
    failed_ = false;
  }
  return ok;
}

std::string EditJournal::undo_name() const {
  return can_undo() ? history_[applied_ - 1].name : std::string();
}

std::string EditJournal::redo_name() const {
  return can_redo() ? history_[applied_].name : std::string();
}

bool EditJournal::undo() {
  if (!can_undo()) return false;
  Edit& edit = history_[applied_ - 1];
  bool recovered = true;
  // A failed undo whose changes were taken back keeps the history, since the files still match it.
  if (!apply_all(edit.changes, true, recovered)) {
    if (!recovered) {
      drop_history();
      clean_.reset();
    }
    return false;
  }
  --applied_;
  // Applying swapped each change's bytes, so the edit's memory is measured again.
  history_memory_ -= edit.memory;
  edit.memory = memory_of(edit);
  history_memory_ += edit.memory;
  return true;
}

bool EditJournal::redo() {
  if (!can_redo()) return false;
  Edit& edit = history_[applied_];
  bool recovered = true;
  if (!apply_all(edit.changes, false, recovered)) {
    if (!recovered) {
      drop_history();
      clean_.reset();
    }
    return false;
  }
  ++applied_;
  history_memory_ -= edit.memory;
  edit.memory = memory_of(edit);
  history_memory_ += edit.memory;
  return true;
}

void EditJournal::mark_clean() { clean_ = applied_; }

bool EditJournal::is_clean() const {
  // Inside an edit the state is clean only while the open edit has recorded nothing.
  return clean_ == applied_ && (depth_ == 0 || open_.changes.empty());
}

void EditJournal::clear() {
  drop_history();
  // Zero is the applied_ of the now empty history, so the present state counts as clean.
  clean_ = 0;
  open_ = Edit{};
  depth_ = 0;
  failed_ = false;
}

void EditJournal::set_limits(Limits limits) {
  limits_ = limits;
  enforce_limits();
}

std::size_t EditJournal::memory() const { return history_memory_ + memory_of(open_); }

void EditJournal::record_change(RecordFile& file, std::size_t offset, ByteSpan old_bytes,
                                ByteSpan new_bytes, bool existed, bool exists) {
  if (replaying_) return;
  // With no open edit, no history and no reachable clean state there is nothing to record or drop.
  if (depth_ == 0 && history_.empty() && !clean_) return;  // nothing left to invalidate
  // Only the bytes that differ are kept: a whole file rewritten for one record's sake
  // costs one record here.
  const std::size_t common = std::min(old_bytes.size(), new_bytes.size());
  // Example: old "ABCDE", new "ABXE": common 4, prefix 2; the suffix scan covers at most common −
  // prefix = 2 bytes, matches E and stops at D/X, giving suffix 1, so the entry keeps "CD" at
  // offset + 2 with length 1.
  const std::size_t prefix = static_cast<std::size_t>(
      std::mismatch(old_bytes.begin(), old_bytes.begin() + static_cast<long>(common),
                    new_bytes.begin())
          .first -
      old_bytes.begin());
  const std::size_t suffix = static_cast<std::size_t>(
      std::mismatch(old_bytes.rbegin(), old_bytes.rbegin() + static_cast<long>(common - prefix),
                    new_bytes.rbegin())
          .first -
      old_bytes.rbegin());
  const std::size_t old_length = old_bytes.size() - prefix - suffix;
  const std::size_t new_length = new_bytes.size() - prefix - suffix;
  // Identical bytes with unchanged existence leave nothing to record.
  if (old_length == 0 && new_length == 0 && existed == exists) return;
  if (depth_ == 0) {
    // A change outside any edit: the history no longer leads to the files' state.
    drop_history();
    clean_.reset();
    return;
  }
  Change change;
  change.file = &file;
  change.offset = offset + prefix;
  change.length = new_length;
  change.bytes.assign(old_bytes.begin() + static_cast<long>(prefix),
                      old_bytes.begin() + static_cast<long>(prefix + old_length));
  change.existed = existed;
  open_.changes.push_back(std::move(change));
}

void EditJournal::record_failure(RecordFile& file, bool existed) {
  if (replaying_) return;
  if (depth_ == 0) {
    drop_history();
    clean_.reset();
    return;
  }
  Change change;
  change.file = &file;
  change.existed = existed;
  change.resync = true;
  open_.changes.push_back(std::move(change));
}

std::size_t EditJournal::memory_of(const Edit& edit) {
  std::size_t bytes = edit.name.capacity() + edit.changes.capacity() * sizeof(Change);
  for (const Change& c : edit.changes) bytes += c.bytes.capacity();
  return bytes;
}

bool EditJournal::apply(Change& change, bool& intact) {
  RecordFile& file = *change.file;
  // replaying_ makes record_change and record_failure ignore the writes that restore or resync
  // report back.
  replaying_ = true;
  const bool present = file.present();
  bool ok;
  if (change.resync) {
    ok = file.resync(change.existed);
  } else if (change.offset > file.all().size() ||
             change.length > file.all().size() - change.offset) {
    ok = false;  // the file is not in the state the entry was made for
  } else {
    ByteSpan now = file.all().subspan(change.offset, change.length);
    // The bytes about to be replaced become the entry's new bytes, so applying it again reverses
    // this.
    Bytes replaced(now.begin(), now.end());
    ok = file.restore(change.offset, change.length, change.bytes, change.existed);
    if (ok) {
      change.length = change.bytes.size();
      change.bytes = std::move(replaced);
      change.existed = present;
    }
  }
  // A write that stopped part-way may have left the file unlike its records in memory.
  intact = ok || file.resync(present);
  replaying_ = false;
  return ok;
}

bool EditJournal::apply_all(std::vector<Change>& changes, bool backwards, bool& recovered) {
  const std::size_t n = changes.size();
  auto at = [&](std::size_t k) -> Change& { return changes[backwards ? n - 1 - k : k]; };
  for (std::size_t k = 0; k < n; ++k) {
    bool intact = true;
    if (apply(at(k), intact)) continue;
    // Take back what was applied, so the files are where they were before.
    recovered = intact;
    // Entries 0 to k−1 are applied again in reverse order, stopping at the first one that fails.
    for (std::size_t j = k; recovered && j-- > 0;) recovered = apply(at(j), intact);
    return false;
  }
  recovered = true;
  return true;
}

void EditJournal::drop_history() {
  history_.clear();
  applied_ = 0;
  history_memory_ = 0;
}

void EditJournal::enforce_limits() {
  while (!history_.empty() &&
         (history_.size() > limits_.max_edits || history_memory_ > limits_.max_bytes)) {
    history_cut_ = true;
    // With every edit undone there is no oldest applied edit, so the last redo edit is dropped
    // instead.
    if (applied_ == 0) {  // only edits to redo: the farthest goes
      history_memory_ -= history_.back().memory;
      history_.pop_back();
      // A clean index past the end of the shortened history is no longer reachable.
      if (clean_ && *clean_ > history_.size()) clean_.reset();
      continue;
    }
    history_memory_ -= history_.front().memory;
    history_.erase(history_.begin());
    // Dropping the oldest applied edit shifts every index down by one; a clean state at index 0 is
    // lost with it.
    if (applied_ > 0) --applied_;
    if (clean_) {
      if (*clean_ == 0)
        clean_.reset();
      else
        --*clean_;
    }
  }
}

EditScope::EditScope(EditJournal& journal, std::string name) : journal_(journal) {
  journal_.begin(std::move(name));
}

EditScope::EditScope(WorkingStore& store, std::string name)
    : EditScope(store.journal(), std::move(name)) {}

EditScope::~EditScope() {
  // A scope left without commit or rollback rolls its edit back here.
  if (open_) journal_.rollback();
}

bool EditScope::commit() {
  // Each scope closes its level at most once; later calls return false.
  if (!open_) return false;
  open_ = false;
  return journal_.commit();
}

bool EditScope::rollback() {
  if (!open_) return false;
  open_ = false;
  return journal_.rollback();
}

}  // namespace ostra
