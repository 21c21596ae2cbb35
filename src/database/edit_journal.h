// The edit journal of the working store: what each change of the database files
// replaced, grouped into one edit per user action, so that an edit can be rolled back
// when it fails part-way and undone or redone as a whole afterwards.
//
// The record files report every change they make (old bytes and the length of the new
// ones); the journal keeps only the bytes that differ. Undo puts the old bytes back
// through the record files and keeps the bytes it replaced in their place, so the same
// entry redoes the change when applied again: rollback, undo and redo are one
// mechanism. The history lives in memory, bounded in bytes and edits (oldest first).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/bytes.h"

namespace ostra {

class RecordFile;
class WorkingStore;

class EditJournal {
 public:
  struct Limits {
    std::size_t max_bytes = std::size_t{256} << 20;
    std::size_t max_edits = 1000;
  };

  EditJournal() = default;
  explicit EditJournal(Limits limits) : limits_(limits) {}
  EditJournal(const EditJournal&) = delete;
  EditJournal& operator=(const EditJournal&) = delete;

  // Opens an edit named for the menu ("Delete 3 Services"). Inside an open edit a
  // begin joins it: the outermost name counts and only the outermost commit closes it.
  void begin(std::string name);
  // Closes one level. At the outermost level the edit joins the history (when it
  // changed anything). False when no edit is open or the edit was rolled back, in
  // which case whatever was written since is rolled back too.
  bool commit();
  // Puts back everything the open edit wrote, so the files hold the state before the
  // edit, and fails the edit: the enclosing levels can only close it. False (after the
  // record files' message) when a file could not be restored; the history is then
  // dropped, since it no longer matches the files.
  bool rollback();
  bool in_edit() const { return depth_ > 0; }

  bool can_undo() const { return depth_ == 0 && applied_ > 0; }
  bool can_redo() const { return depth_ == 0 && applied_ < history_.size(); }
  // The names of the edits that undo and redo would take back or do again ("" when none).
  std::string undo_name() const;
  std::string redo_name() const;
  // Undo and redo write through the record files and are not edits themselves. False
  // when there is nothing to do, an edit is open, or a file could not be written (the
  // files are then brought back to where they were, when they can be).
  bool undo();
  bool redo();

  // The state the files hold now is the one last opened or saved.
  void mark_clean();
  // True when the files hold that state again (undoing back to it counts). An edit
  // made after undoing past it, or a change outside any edit, makes it unreachable.
  bool is_clean() const;

  // True once after the bound dropped edits from the history.
  bool take_history_cut() { return std::exchange(history_cut_, false); }

  // Forgets the history and any open edit, and takes the present state as clean (a
  // database opened, created or closed).
  void clear();

  void set_limits(Limits limits);
  Limits limits() const { return limits_; }
  // Bytes held for the history and the open edit, and the number of edits held.
  std::size_t memory() const;
  std::size_t edits() const { return history_.size(); }
  // How many of them undo can take back (the rest are there to redo).
  std::size_t undo_count() const { return applied_; }

  // ---- Reported by the record files -------------------------------------------------
  // A change that replaced old_bytes at offset with new_bytes. existed / exists tell
  // whether the file was there before and after (an empty store file may be absent).
  // Outside an edit (opening a file, rebuilding lists) nothing is recorded and the
  // history no longer applies: it is dropped.
  void record_change(RecordFile& file, std::size_t offset, ByteSpan old_bytes, ByteSpan new_bytes,
                     bool existed, bool exists);
  // A file operation failed after it may have touched the file: rollback rewrites the
  // file from the records in memory. existed: whether it was there before.
  void record_failure(RecordFile& file, bool existed);
  // True while the journal itself writes through the files.
  bool replaying() const { return replaying_; }

 private:
  // One change of one file. Applying it swaps the bytes at [offset, offset + length)
  // with `bytes`, so that applying it again reverses it.
  struct Change {
    RecordFile* file = nullptr;
    std::size_t offset = 0;
    std::size_t length = 0;  // bytes the change left at offset
    Bytes bytes;             // bytes to put back
    bool existed = true;     // whether the file was there holding `bytes`
    bool resync = false;     // rewrite the file from memory instead (after a failure)
  };
  struct Edit {
    std::string name;
    std::vector<Change> changes;
    std::size_t memory = 0;
  };

  static std::size_t memory_of(const Edit& edit);
  // Applies one change; on a failure the file is written again from memory, and
  // `intact` tells whether that worked.
  bool apply(Change& change, bool& intact);
  // Applies the changes backwards (undo, rollback) or forwards (redo); on a failure
  // takes back what it applied. False on any failure; `recovered` then tells whether
  // the files are back where they were.
  bool apply_all(std::vector<Change>& changes, bool backwards, bool& recovered);
  void drop_history();
  void enforce_limits();

  Limits limits_;
  std::vector<Edit> history_;
  std::size_t applied_ = 0;               // edits of history_ that the files hold
  std::size_t history_memory_ = 0;        // sum of the edits' memory
  std::optional<std::size_t> clean_ = 0;  // applied_ at the clean state, if reachable
  Edit open_;
  int depth_ = 0;
  bool failed_ = false;
  bool history_cut_ = false;
  bool replaying_ = false;
};

// One edit for a scope: begins on construction, rolls back on destruction unless
// committed, so a failure part-way leaves the files as they were before the edit.
//   EditScope scope(store, "Delete Service");
//   if (!step_one() || !step_two()) return false;  // rolled back here
//   return scope.commit();
class EditScope {
 public:
  EditScope(EditJournal& journal, std::string name);
  EditScope(WorkingStore& store, std::string name);
  ~EditScope();
  EditScope(const EditScope&) = delete;
  EditScope& operator=(const EditScope&) = delete;

  bool commit();
  bool rollback();

 private:
  EditJournal& journal_;
  bool open_ = true;
};

}  // namespace ostra
