// The edit journal: edits grouped per user action, undo and redo through the files,
// rollback of a failed edit, the clean mark and the bound on the history.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "database/editing_fixture.h"

namespace ostra::test {
namespace {

// A small database with two satellites, as the rollback test checks; each JournalSession starts
// from it unless given another.
Database small_database() { return make_database(2, 2, 2, 3); }

// A session whose journal starts empty and clean on the loaded database, as after Open.
struct JournalSession : EditingSession {
  // Clearing after the load leaves the journal empty and clean, so the load is not an undoable
  // edit and undo counts and clean checks start from the opened state.
  explicit JournalSession(const Database& db = small_database()) : EditingSession(db) {
    journal().clear();
  }
  // The journal belongs to the store, so each session has its own.
  EditJournal& journal() { return store().journal(); }
};

// Two deletes inside one EditScope join a single journal entry named by the scope. Undo and redo
// then move the files between the two snapshots byte for byte and keep the in-memory records in
// step with them.
TEST(EditJournal, UndoAndRedoOfAnEditRestoreTheFilesExactly) {
  JournalSession e;
  EditJournal& j = e.journal();
  const auto before = e.stored_files();
  {
    EditScope scope(e.store(), "Delete 2 Services");
    ASSERT_TRUE(DeleteService(e.editor, 0));
    ASSERT_TRUE(DeleteService(e.editor, 3));
    EXPECT_FALSE(j.undo());  // not while an edit is open
    ASSERT_TRUE(scope.commit());
  }
  const auto after = e.stored_files();
  EXPECT_EQ(j.edits(), 1u);  // the operations joined the user's edit
  EXPECT_EQ(j.undo_name(), "Delete 2 Services");
  EXPECT_FALSE(j.can_redo());

  // Read before the undo so the inequality below shows that undo changed the generation.
  const std::uint64_t generation = e.store().service_file().generation();
  ASSERT_TRUE(j.undo());
  EXPECT_EQ(e.stored_files(), before);
  EXPECT_TRUE(e.mirrors_match_files());
  EXPECT_NE(e.store().service_file().generation(), generation);  // views see the change
  // With the only edit undone, undo_name is empty and the name moves to redo_name.
  EXPECT_EQ(j.undo_name(), "");
  EXPECT_EQ(j.redo_name(), "Delete 2 Services");

  ASSERT_TRUE(j.redo());
  EXPECT_EQ(e.stored_files(), after);
  EXPECT_TRUE(e.mirrors_match_files());
  EXPECT_EQ(j.edits(), 1u);  // undo and redo are not edits themselves
  EXPECT_TRUE(e.problems().empty());
}

// Starting from an empty Database, stored_files holds nullopt for each file. Undoing the first
// edit must remove the files it created rather than leave them empty, and redo must create them
// again with the same bytes.
TEST(EditJournal, UndoingTheFirstRecordsRemovesTheFilesTheyCreated) {
  JournalSession e(Database{});
  const auto empty = e.stored_files();
  for (const auto& file : empty) EXPECT_FALSE(file.has_value());
  {
    EditScope scope(e.store(), "New Channel");
    ASSERT_TRUE(AddLnb(e.editor, LnbRecord{}));
    ASSERT_TRUE(AddSatellite(e.editor));
    ASSERT_TRUE(AddCarrier(e.editor, 0));
    ASSERT_TRUE(AddService(e.editor, 0));
    ASSERT_TRUE(scope.commit());
  }
  const auto filled = e.stored_files();
  ASSERT_TRUE(e.journal().undo());
  EXPECT_EQ(e.stored_files(), empty);
  EXPECT_EQ(e.store().service_count(), 0u);
  ASSERT_TRUE(e.journal().redo());
  EXPECT_EQ(e.stored_files(), filled);
}

// A scope destroyed without commit rolls back: the delete and the add both vanish, the journal
// keeps nothing and stays clean.
TEST(EditJournal, AnEditScopeLeftWithoutCommitRollsBack) {
  JournalSession e;
  const auto before = e.stored_files();
  {
    EditScope scope(e.store(), "Delete Satellite");
    ASSERT_TRUE(DeleteSatellite(e.editor, 0));
    ASSERT_TRUE(AddCarrier(e.editor, 0));
  }
  EXPECT_EQ(e.stored_files(), before);
  EXPECT_TRUE(e.mirrors_match_files());
  EXPECT_FALSE(e.journal().can_undo());
  EXPECT_TRUE(e.journal().is_clean());
  EXPECT_EQ(e.store().satellite_count(), 2u);
}

// The outer scope stays open across the block; it is committed by hand below. Rolling back the
// inner level also undoes the outer level's write and marks the whole edit failed, so later
// operations and the commit fail.
TEST(EditJournal, AFailedInnerLevelFailsTheWholeEdit) {
  JournalSession e;
  EditJournal& j = e.journal();
  const auto before = e.stored_files();
  EditScope outer(e.store(), "Add Satellites");
  ASSERT_TRUE(AddSatellite(e.editor));
  {
    EditScope inner(e.store(), "Add Satellite");
    ASSERT_TRUE(AddSatellite(e.editor));
    ASSERT_TRUE(inner.rollback());
  }
  EXPECT_EQ(e.stored_files(), before);   // the outer level's write went too
  EXPECT_FALSE(AddSatellite(e.editor));  // an operation inside a failed edit fails ...
  EXPECT_FALSE(outer.commit());          // ... and the closing commit takes back its writes
  EXPECT_EQ(e.stored_files(), before);
  EXPECT_FALSE(j.can_undo());
  // After the failed commit no edit is open, so later edits start afresh.
  EXPECT_FALSE(j.in_edit());
}

// Moving satellite 1 onto itself succeeds but changes no bytes, so the committed edit leaves
// nothing to undo and the clean mark stands.
TEST(EditJournal, AnEditThatChangesNothingIsNotKept) {
  JournalSession e;
  EditScope scope(e.store(), "Move Satellite");
  ASSERT_TRUE(MoveSatellite(e.editor, 1, 1));
  ASSERT_TRUE(scope.commit());
  EXPECT_FALSE(e.journal().can_undo());
  EXPECT_TRUE(e.journal().is_clean());
}

// With 400 services the service file is large; after two edits the journal's memory must stay
// under a tenth of its size, which a copy of the file per edit would exceed.
TEST(EditJournal, KeepsTheBytesThatChangedNotWholeFiles) {
  JournalSession e(make_database(2, 2, 4, 50));  // 400 services
  const std::size_t service_file = e.store().service_file().all().size();
  // renamed is a copy of service 10 that differs only in its name.
  ServiceRecord renamed = e.store().get<ServiceRecord>(10);
  renamed.name.assign("Renamed");
  ASSERT_TRUE(UpdateService(e.editor, 10, renamed));
  // Marking rewrites the whole service file; the journal keeps the one record it changed.
  ASSERT_TRUE(MarkAs(e.editor, MarkField::ServiceScramble, {200},
                     e.store().get<ServiceRecord>(200).scrambled ? 0 : 1));
  // Each operation run outside a scope is kept as its own edit.
  EXPECT_EQ(e.journal().edits(), 2u);
  EXPECT_LT(e.journal().memory(), service_file / 10);
}

// Steps of the clean-mark table: Edit adds a satellite as one edit, Mark calls mark_clean, Empty
// commits a scope that writes nothing, Outside writes straight to the store with no edit open.
enum class Action { Edit, Undo, Redo, Mark, Empty, Outside };

// One row: the actions in order and whether the journal and the store report the clean mark at the
// end.
struct CleanCase {
  const char* name;
  std::vector<Action> actions;
  bool clean;
};

TEST(EditJournal, TheCleanMarkFollowsUndoAndRedo) {
  using A = Action;
  // Example: {Edit, Mark, Undo, Edit, Undo}. Mark makes state 1 clean, Undo returns to state 0,
  // the second Edit replaces the redo entry that led to state 1, and the last Undo reaches state 0
  // again; the marked state is gone, so the end is not clean.
  const CleanCase cases[] = {
      {"opened", {}, true},
      {"after an edit", {A::Edit}, false},
      {"undone back to the opened state", {A::Edit, A::Undo}, true},
      {"redone", {A::Edit, A::Undo, A::Redo}, false},
      {"saved, then undone", {A::Edit, A::Mark, A::Undo}, false},
      {"saved, undone and redone", {A::Edit, A::Mark, A::Undo, A::Redo}, true},
      {"two saved edits undone and redone",
       {A::Edit, A::Edit, A::Mark, A::Undo, A::Undo, A::Redo, A::Redo},
       true},
      {"an edit that changed nothing", {A::Empty}, true},
      {"an edit after undoing past the mark", {A::Edit, A::Mark, A::Undo, A::Edit, A::Undo}, false},
      {"a change outside any edit", {A::Outside}, false},
      {"a change outside any edit, then undo", {A::Edit, A::Outside, A::Undo}, false},
      {"saved after a change outside any edit", {A::Outside, A::Mark}, true},
  };
  // A fresh session per row keeps the rows from affecting each other.
  for (const CleanCase& c : cases) {
    JournalSession e;
    EditJournal& j = e.journal();
    for (Action a : c.actions) switch (a) {
        case A::Edit:
          ASSERT_TRUE(AddSatellite(e.editor)) << c.name;
          break;
        case A::Undo:
          // Results are ignored because in some rows there is nothing to undo or redo, and the
          // clean state after that is what the row checks.
          j.undo();
          break;
        case A::Redo:
          j.redo();
          break;
        case A::Mark:
          j.mark_clean();
          break;
        case A::Empty: {
          EditScope scope(e.store(), "Nothing");
          scope.commit();
          break;
        }
        case A::Outside: {
          SatelliteRecord s = e.store().get<SatelliteRecord>(0);
          s.angle = static_cast<std::uint16_t>(s.angle + 1);
          // Writes through the store, not the editor, so no edit is open for the change.
          ASSERT_TRUE(e.store().write(0, s)) << c.name;
          break;
        }
      }
    // The journal's clean flag and the store's at_clean_mark must agree in every row.
    EXPECT_EQ(j.is_clean(), c.clean) << c.name;
    EXPECT_EQ(e.store().at_clean_mark(), c.clean) << c.name;
  }
}

// Rebuilding the carrier order gives the same list, so the history stays. Loading a database over
// the store changes the files outside any edit and empties the history without raising the cut
// flag.
TEST(EditJournal, AChangeOutsideAnyEditDropsTheHistory) {
  JournalSession e;
  ASSERT_TRUE(AddSatellite(e.editor));
  ASSERT_TRUE(e.store().rebuild_carrier_order());  // the same list again: not a change
  EXPECT_TRUE(e.journal().can_undo());
  ASSERT_TRUE(e.store().load(small_database()));  // a database opened over the store
  EXPECT_FALSE(e.journal().can_undo());
  EXPECT_FALSE(e.journal().take_history_cut());  // only the bound reports a cut
}

// With max_edits 3, five edits keep the last three. take_history_cut reports the drop once and
// then reads false.
TEST(EditJournal, TheBoundDropsTheOldestEditsAndSaysSoOnce) {
  JournalSession e;
  EditJournal& j = e.journal();
  j.set_limits({.max_bytes = std::size_t{1} << 20, .max_edits = 3});
  // states[k] holds the files after k edits; states[0] holds the opened files.
  std::vector<std::vector<std::optional<Bytes>>> states{e.stored_files()};
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(AddSatellite(e.editor));
    states.push_back(e.stored_files());
  }
  EXPECT_EQ(j.edits(), 3u);
  EXPECT_TRUE(j.take_history_cut());
  EXPECT_FALSE(j.take_history_cut());
  int undone = 0;
  while (j.undo()) ++undone;
  EXPECT_EQ(undone, 3);
  // Five edits with three undone leave the files of states[2], the furthest point undo can reach.
  EXPECT_EQ(e.stored_files(), states[2]);
  EXPECT_FALSE(j.is_clean());  // the opened state is out of reach
}

// A byte bound of three deletes keeps memory under it while keeping at least two edits. A bound of
// 100 bytes then drops the whole history at once, and a delete larger than the bound is not kept
// at all, still reporting a cut.
TEST(EditJournal, TheByteBoundHoldsAndAnEditAboveItIsNotKept) {
  JournalSession e(make_database(2, 2, 4, 50));
  EditJournal& j = e.journal();
  ASSERT_TRUE(DeleteService(e.editor, 0));
  // The size of one delete's entry, used as the unit for the bound.
  const std::size_t one_delete = j.memory();
  j.set_limits({.max_bytes = one_delete * 3, .max_edits = 1000});
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(DeleteService(e.editor, 0));
  EXPECT_LE(j.memory(), one_delete * 3);
  EXPECT_GE(j.edits(), 2u);
  EXPECT_TRUE(j.take_history_cut());

  // Lowering the bound trims the existing history at once.
  j.set_limits({.max_bytes = 100, .max_edits = 1000});
  EXPECT_FALSE(j.can_undo());
  ASSERT_TRUE(DeleteService(e.editor, 0));
  EXPECT_FALSE(j.can_undo());
  EXPECT_TRUE(j.take_history_cut());
}

// ---- Failures part-way through an edit ---------------------------------------------------

struct FaultCase {
  // Printed with each failed expectation.
  const char* name;
  std::function<bool(EditingSession&)> edit;
};

// Builds the unfiltered service list and moves count rows starting at first to target; false if
// the list cannot be built.
bool move_services(EditingSession& e, std::size_t first, std::size_t count, std::size_t target) {
  auto list = build_service_list(e.store(), ServiceListKind::AllServices, 0, ServiceFilter::All,
                                 e.session.messages);
  return list && MoveServicesToIndex(e.store(), *list, first, count, target);
}

// Each entry runs one operation, or a scope of several, that succeeds on small_database; the fault
// test makes each of them fail at every file operation in turn.
const FaultCase kFaultCases[] = {
    {"delete LNB", [](EditingSession& e) { return DeleteLnb(e.editor, 0); }},
    {"insert satellite", [](EditingSession& e) { return InsertSatellite(e.editor, 0); }},
    {"delete satellite", [](EditingSession& e) { return DeleteSatellite(e.editor, 0); }},
    {"swap satellites", [](EditingSession& e) { return SwapSatellites(e.editor, 0, 1); }},
    {"insert carrier", [](EditingSession& e) { return InsertCarrier(e.editor, 1, 0); }},
    {"delete carrier", [](EditingSession& e) { return DeleteCarrier(e.editor, 1); }},
    {"move carrier", [](EditingSession& e) { return MoveCarrier(e.editor, 0, 0, 1); }},
    {"add service", [](EditingSession& e) { return AddService(e.editor, 0); }},
    {"insert service", [](EditingSession& e) { return InsertService(e.editor, 1, 4); }},
    {"delete service", [](EditingSession& e) { return DeleteService(e.editor, 2); }},
    {"change carrier",
     [](EditingSession& e) {
       // Moves services 0 and 2 to carrier 3.
       return ChangeCarrier(e.editor, {0, 2}, 3);
     }},
    {"mark as", [](EditingSession& e) { return MarkAs(e.editor, MarkField::ServiceType, {1}, 2); }},
    {"move service up",
     [](EditingSession& e) {
       // Moving in the service list takes the store and a list built from it, not the editor.
       auto list = build_service_list(e.store(), ServiceListKind::AllServices, 0,
                                      ServiceFilter::All, e.session.messages);
       return list && MoveServiceUp(e.store(), *list, 3);
     }},
    {"move services", [](EditingSession& e) { return move_services(e, 1, 3, 8); }},
    {"a user action of several operations",
     [](EditingSession& e) {
       // The chain stops at the first failure; the scope is then destroyed without commit, which
       // rolls back the operations before it.
       EditScope scope(e.store(), "Add and Delete");
       return AddSatellite(e.editor) && AddCarrier(e.editor, 2) && AddService(e.editor, 4) &&
              DeleteService(e.editor, 0) && scope.commit();
     }},
};

// A probe run with fail_operation(0) lets every file operation through and counts them. Then for
// each n from 1 to that count a fresh session fails operation n: the edit must fail, leave a
// message, keep files, mirrors and records as before, and leave the earlier Add LNB edit undoable
// back to the opened files.
TEST(EditJournalFaults, AnEditWhoseNthWriteFailsLeavesTheFilesAsBefore) {
  for (const FaultCase& c : kFaultCases) {
    std::size_t operations = 0;
    {
      JournalSession probe;
      FileFaultPlan plan;
      probe.store().set_fault_plan(&plan);
      plan.fail_operation(0);
      ASSERT_TRUE(c.edit(probe)) << c.name;
      operations = plan.operations();
    }
    ASSERT_GT(operations, 0u) << c.name;
    for (std::size_t n = 1; n <= operations; ++n) {
      JournalSession e;
      const auto opened = e.stored_files();
      ASSERT_TRUE(AddLnb(e.editor, LnbRecord{}));  // an earlier edit that must stay undoable
      const auto before = e.stored_files();
      // The in-memory records must roll back as well as the files.
      const Database records_before = e.db();
      FileFaultPlan plan;
      e.store().set_fault_plan(&plan);
      plan.fail_operation(n);
      EXPECT_FALSE(c.edit(e)) << c.name << ", operation " << n;
      // A failed edit leaves at least one message in the session's sink.
      EXPECT_FALSE(e.session.sink.empty()) << c.name << ", operation " << n;
      EXPECT_EQ(e.stored_files(), before) << c.name << ", operation " << n;
      EXPECT_TRUE(e.mirrors_match_files()) << c.name << ", operation " << n;
      EXPECT_EQ(e.db(), records_before) << c.name << ", operation " << n;
      EXPECT_EQ(e.journal().undo_name(), "Add LNB") << c.name << ", operation " << n;
      ASSERT_TRUE(e.journal().undo()) << c.name << ", operation " << n;
      EXPECT_EQ(e.stored_files(), opened) << c.name << ", operation " << n;
    }
  }
}

// Counts the file operations of an undo and checks that a redo makes as many. Then for each n it
// fails operation n of an undo and of a redo in turn; each failure must leave files and mirrors
// where they were and the step must still be possible afterwards.
TEST(EditJournalFaults, AnUndoOrRedoThatFailsLeavesTheFilesWhereTheyWere) {
  JournalSession e;
  EditJournal& j = e.journal();
  const auto before = e.stored_files();
  ASSERT_TRUE(DeleteSatellite(e.editor, 0));
  const auto after = e.stored_files();
  FileFaultPlan plan;
  e.store().set_fault_plan(&plan);
  // 0 lets every operation through while the undo is counted.
  plan.fail_operation(0);
  ASSERT_TRUE(j.undo());
  const std::size_t operations = plan.operations();
  plan.fail_operation(0);
  ASSERT_TRUE(j.redo());
  ASSERT_EQ(plan.operations(), operations);  // the same changes, the other way round
  for (std::size_t n = 1; n <= operations; ++n) {
    plan.fail_operation(n);
    EXPECT_FALSE(j.undo()) << "operation " << n;
    EXPECT_EQ(e.stored_files(), after) << "operation " << n;
    EXPECT_TRUE(e.mirrors_match_files()) << "operation " << n;
    // The failed undo keeps its entry, so it can be tried again.
    ASSERT_TRUE(j.can_undo()) << "operation " << n;

    // A passing undo reaches the before state so that the redo can be failed next.
    plan.fail_operation(0);
    ASSERT_TRUE(j.undo()) << "operation " << n;
    plan.fail_operation(n);
    EXPECT_FALSE(j.redo()) << "operation " << n;
    EXPECT_EQ(e.stored_files(), before) << "operation " << n;
    EXPECT_TRUE(e.mirrors_match_files()) << "operation " << n;

    plan.fail_operation(0);
    // The closing redo returns to the after state, so each round starts from the same files.
    ASSERT_TRUE(j.redo()) << "operation " << n;
    EXPECT_EQ(e.stored_files(), after) << "operation " << n;
  }
}

}  // namespace
}  // namespace ostra::test
