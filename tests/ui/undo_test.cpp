// Edit > Undo and Redo: whole user actions taken back and done again through the keys,
// the unsaved-changes mark following them, the tree left as the user had it.
#include <QAction>
#include <QCheckBox>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTreeView>

#include "ui/editor/editor_window.h"
#include "ui/frame/commands.h"
#include "ui_test_classes.h"
#include "ui_test_support.h"

namespace ostra::ui::test {

namespace {

// The names in column 2 of every list row, in display order. Comparing two such lists checks both
// the content and the order.
QStringList service_names(EditorWindow* ed) {
  QStringList names;
  for (int r = 0; r < ed->list_model()->rowCount(); ++r) names << ed->list_model()->cell_text(r, 2);
  return names;
}

// Clears the selection and selects the given rows. rows must not be empty: its first entry becomes
// the current index, set with NoUpdate so the selection is left as chosen.
void select_rows(EditorWindow* ed, std::initializer_list<int> rows) {
  ed->set_focus_pane(Pane::List);
  ed->list()->clearSelection();
  for (int r : rows)
    ed->list()->selectionModel()->select(ed->list_model()->index(r, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
  ed->list()->selectionModel()->setCurrentIndex(ed->list_model()->index(*rows.begin(), 0),
                                                QItemSelectionModel::NoUpdate);
}

// The frame is made active first, so the key press reaches the frame's shortcuts.
void press(MainFrame& frame, Qt::Key key, Qt::KeyboardModifiers modifiers) {
  frame.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&frame));
  QTest::keyClick(&frame, key, modifiers);
}

}  // namespace

class UndoTest : public QObject {
  Q_OBJECT
 private slots:
  // The sample holds 72 services. Deleting row 2 leaves 71, and undo brings back the same names in
  // the same order, with row 2 selected. The title loses "*" because the undo returns to the saved
  // state. Redo deletes the service again and leaves nothing to redo.
  void a_deleted_service_comes_back_at_its_place_and_goes_again() {
    OpenedSample o;
    MainFrame& frame = *o.run->frame;
    WorkingStore& store = o.run->session->context().store;
    o.ed->select_node(o.tree->index_of(NodeKind::AllServices));
    const QStringList before = service_names(o.ed);
    // Right after opening, the history is empty.
    QVERIFY(!frame.action(cmd::Undo)->isEnabled());

    select_rows(o.ed, {2});
    QTest::keyClick(o.ed->list(), Qt::Key_Delete);
    QCOMPARE(store.service_count(), 71u);
    QVERIFY(o.ed->windowTitle().startsWith("*"));
    QCOMPARE(frame.action(cmd::Undo)->text(), QString("&Undo Delete Service\tCtrl+Z"));

    // The Ctrl+Z and Ctrl+Y keys go to the frame, so the shortcuts are tested as well as the
    // commands.
    press(frame, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(store.service_count(), 72u);
    QCOMPARE(service_names(o.ed), before);
    QCOMPARE(o.ed->selected_rows(), std::vector<int>{2});  // back where it was, selected
    QVERIFY(!o.ed->windowTitle().startsWith("*"));         // the saved state again
    QCOMPARE(frame.action(cmd::Redo)->text(), QString("&Redo Delete Service\tCtrl+Y"));

    press(frame, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(store.service_count(), 71u);
    QVERIFY(!service_names(o.ed).contains(before[2]));
    QVERIFY(o.ed->windowTitle().startsWith("*"));
    // Nothing is left to redo now.
    QVERIFY(!frame.action(cmd::Redo)->isEnabled());
  }

  // Deleting rows 0, 1 and 3 takes 72 down to 69 as a single history entry. One undo restores all
  // three services in their order.
  void several_services_are_one_edit() {
    OpenedSample o;
    WorkingStore& store = o.run->session->context().store;
    o.ed->select_node(o.tree->carrier_index(1, 0));
    const QStringList before = service_names(o.ed);
    select_rows(o.ed, {0, 1, 3});
    QTest::keyClick(o.ed->list(), Qt::Key_Delete);
    QCOMPARE(store.service_count(), 69u);
    QCOMPARE(o.run->frame->action(cmd::Undo)->text(), QString("&Undo Delete 3 Services\tCtrl+Z"));
    o.run->frame->command(cmd::Undo);
    QCOMPARE(store.service_count(), 72u);
    QCOMPARE(service_names(o.ed), before);
    o.run->frame->command(cmd::Redo);
    QCOMPARE(store.service_count(), 69u);
    o.run->frame->command(cmd::Undo);
    QCOMPARE(store.service_count(), 72u);
  }

  // Save As after the delete makes the post-delete state the saved one. Undo then differs from the
  // file and shows "*"; redo returns to the file and clears the mark.
  void undoing_past_a_save_marks_the_database_changed() {
    OpenedSample o;
    o.ed->select_node(o.tree->carrier_index(0, 0));
    select_rows(o.ed, {0});
    QTest::keyClick(o.ed->list(), Qt::Key_Delete);
    const QString saved = o.machine.dir.path() + "/saved.bin";
    o.run->frame->file_chooser().save = [&](QWidget*, const QString&, const QString&,
                                            const QString&) {
      *o.run->frame->file_chooser().chosen_type = 1;  // the new layout: nothing to ask
      return saved;
    };
    o.run->frame->command(cmd::SaveAs);
    QVERIFY(!o.ed->windowTitle().startsWith("*"));
    o.run->frame->command(cmd::Undo);
    QVERIFY(o.ed->windowTitle().startsWith("*"));
    o.run->frame->command(cmd::Redo);
    QVERIFY(!o.ed->windowTitle().startsWith("*"));
  }

  // The expansion the user set survives both the delete and the undo: the category and satellite 1
  // stay open, and satellite 0 stays closed. The selection is still a carrier after the undo.
  void an_edit_keeps_the_tree_as_the_user_left_it() {
    OpenedSample o;
    QTreeView* tree = o.ed->tree();
    const QModelIndex sats = o.tree->index_of(NodeKind::SatelliteCategory);
    tree->expand(sats);
    tree->expand(o.tree->index_of(NodeKind::Satellite, 1));
    o.ed->select_node(o.tree->carrier_index(1, 2));
    select_rows(o.ed, {0});
    QTest::keyClick(o.ed->list(), Qt::Key_Delete);
    QVERIFY(tree->isExpanded(o.tree->index_of(NodeKind::SatelliteCategory)));
    QVERIFY(tree->isExpanded(o.tree->index_of(NodeKind::Satellite, 1)));
    QVERIFY(!tree->isExpanded(o.tree->index_of(NodeKind::Satellite, 0)));
    o.run->frame->command(cmd::Undo);
    QVERIFY(tree->isExpanded(o.tree->index_of(NodeKind::Satellite, 1)));
    QCOMPARE(o.ed->selected_node().kind, NodeKind::Carrier);
  }

  // Expansion follows the satellite record, not the row. After satellite 0 is deleted, the open
  // "Sat 1" moves to index 0 and is still open; after undo, it is back at index 1 and open.
  void expansion_follows_the_satellites_and_the_list_keeps_its_scroll() {
    OpenedSample o;
    QTreeView* tree = o.ed->tree();
    tree->expand(o.tree->index_of(NodeKind::SatelliteCategory));
    tree->expand(o.tree->index_of(NodeKind::Satellite, 1));
    // Sat 0 goes: the open satellite moves up to the first place and stays open.
    o.ed->select_node(o.tree->index_of(NodeKind::Satellite, 0));
    o.ed->set_focus_pane(Pane::Tree);
    QTest::keyClick(tree, Qt::Key_Delete);
    QCOMPARE(o.tree->index_of(NodeKind::Satellite, 0).data().toString(), QString("[ 1 ] Sat 1"));
    QVERIFY(tree->isExpanded(o.tree->index_of(NodeKind::Satellite, 0)));
    QVERIFY(!tree->isExpanded(o.tree->index_of(NodeKind::Satellite, 1)));
    // Undone, it is back at its place, still open, and the one brought back is closed.
    o.run->frame->command(cmd::Undo);
    QVERIFY(!tree->isExpanded(o.tree->index_of(NodeKind::Satellite, 0)));
    QVERIFY(tree->isExpanded(o.tree->index_of(NodeKind::Satellite, 1)));

    // A service deleted far down the channel list leaves the list scrolled where it was.
    o.ed->select_node(o.tree->index_of(NodeKind::AllServices));
    o.ed->set_focus_pane(Pane::List);
    QScrollBar* bar = o.ed->list()->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    // The list is scrolled halfway. The row under the middle of the viewport is then deleted, and
    // the scroll value must be unchanged after the delete and after the undo.
    bar->setValue(bar->maximum() / 2);
    const int scrolled = bar->value();
    const int row = o.ed->list()->rowAt(o.ed->list()->viewport()->height() / 2);
    // Row 0 would mean the list did not actually scroll.
    QVERIFY(row > 0);
    select_rows(o.ed, {row});
    QTest::keyClick(o.ed->list(), Qt::Key_Delete);
    QCOMPARE(bar->value(), scrolled);
    o.run->frame->command(cmd::Undo);
    QCOMPARE(bar->value(), scrolled);
  }

  // Deleting satellite 1 takes its dependent records with it and leaves 2 satellites. One undo
  // restores the whole database snapshot and the total of 72 services.
  void a_tree_edit_undoes_with_everything_it_took_along() {
    OpenedSample o;
    WorkingStore& store = o.run->session->context().store;
    const Database before = store.snapshot();
    o.ed->select_node(o.tree->index_of(NodeKind::Satellite, 1));
    o.ed->set_focus_pane(Pane::Tree);
    QTest::keyClick(o.ed->tree(), Qt::Key_Delete);
    QCOMPARE(store.satellite_count(), 2u);
    QCOMPARE(o.run->frame->action(cmd::Undo)->text(), QString("&Undo Delete Satellite\tCtrl+Z"));
    o.run->frame->command(cmd::Undo);
    QVERIFY(store.snapshot() == before);
    QCOMPARE(o.ed->summary_text(2), QString(" Total Services  \t72"));
  }

  // All three levels are sorted, with satellites and services in Z-A name order, so "Sat 2" comes
  // first. The title shows no "*" after the sort but shows it after undo, so the saved state is
  // the sorted one; redo returns to it.
  void a_sort_of_all_three_levels_is_one_edit() {
    OpenedSample o;
    WorkingStore& store = o.run->session->context().store;
    const Database before = store.snapshot();
    on_next_dialog([](QDialog* d) {
      for (const char* level : {"satelliteSort", "carrierSort", "serviceSort"})
        d->findChild<QCheckBox*>(level)->setChecked(true);
      d->findChild<QRadioButton*>("satNameZA")->setChecked(true);
      d->findChild<QRadioButton*>("svcNameZA")->setChecked(true);
      click(d, "sortButton");
    });
    o.run->frame->command(cmd::Sort);
    QCOMPARE(o.tree->index_of(NodeKind::Satellite, 0).data().toString(), QString("[ 1 ] Sat 2"));
    const Database sorted = store.snapshot();
    QVERIFY(!(sorted == before));
    QVERIFY(!o.ed->windowTitle().startsWith("*"));  // the sorted database is the file's
    QCOMPARE(o.run->frame->action(cmd::Undo)->text(), QString("&Undo Sort\tCtrl+Z"));
    o.run->frame->command(cmd::Undo);
    QVERIFY(store.snapshot() == before);
    QCOMPARE(o.tree->index_of(NodeKind::Satellite, 0).data().toString(), QString("[ 1 ] Sat 0"));
    QVERIFY(o.ed->windowTitle().startsWith("*"));
    o.run->frame->command(cmd::Redo);
    QVERIFY(store.snapshot() == sorted);
    QVERIFY(!o.ed->windowTitle().startsWith("*"));
  }

  // The file chooser is replaced so the import reads the sample SatcoDX list, and the scripted No
  // declines the filter question. The import replaces the database in the same window as one
  // entry. Undo restores the snapshot and the unmarked title.
  void an_import_over_the_open_database_is_one_edit() {
    OpenedSample o;
    WorkingStore& store = o.run->session->context().store;
    const Database before = store.snapshot();
    const QString list = QString(OSTRA_SAMPLES_DIR) + "/sdx/silva_schneider.sdx";
    o.run->frame->file_chooser().open = [&](QWidget*, const QString&, const QString&,
                                            const QString&) { return list; };
    o.run->sink.script_answer(MessageAnswer::No);  // no filter mode: the whole list
    o.run->frame->command(cmd::ImportSatcoDx);
    QVERIFY(o.run->frame->editor() == o.ed);  // the same window, the database replaced
    QVERIFY(!(store.snapshot() == before));
    QVERIFY(o.ed->windowTitle().startsWith("*"));
    QCOMPARE(o.run->frame->action(cmd::Undo)->text(), QString("&Undo Import\tCtrl+Z"));
    o.run->frame->command(cmd::Undo);
    QVERIFY(store.snapshot() == before);
    QVERIFY(!o.ed->windowTitle().startsWith("*"));
    QCOMPARE(o.ed->summary_text(2), QString(" Total Services  \t72"));
  }

  // Leaving the dialog with closeButton adds nothing to the history. OK with a new name adds "Edit
  // Service", and undo restores both the record and the list cell.
  void a_record_dialog_is_one_edit_and_a_cancelled_one_none() {
    OpenedSample o;
    WorkingStore& store = o.run->session->context().store;
    o.ed->select_node(o.tree->carrier_index(0, 0));
    select_rows(o.ed, {0});
    const std::uint32_t service = o.ed->list_model()->record_of_row(0);
    const ServiceRecord before = store.get<ServiceRecord>(service);
    on_next_dialog([](QDialog* d) { click(d, "closeButton"); });
    QTest::keyClick(o.ed->list(), Qt::Key_Return);
    QVERIFY(!o.run->frame->action(cmd::Undo)->isEnabled());
    on_next_dialog([](QDialog* d) {
      set_text(d, "serviceName", "Renamed");
      click(d, "okButton");
    });
    QTest::keyClick(o.ed->list(), Qt::Key_Return);
    QCOMPARE(QString::fromStdString(store.get<ServiceRecord>(service).name.text()),
             QString("Renamed"));
    QCOMPARE(o.run->frame->action(cmd::Undo)->text(), QString("&Undo Edit Service\tCtrl+Z"));
    o.run->frame->command(cmd::Undo);
    QVERIFY(store.get<ServiceRecord>(service) == before);
    QCOMPARE(o.ed->list_model()->cell_text(0, 2), QString::fromStdString(before.name.text()));
  }

  // A first delete with the plan attached only counts the file operations. More than 3 means more
  // than one operation per service. That delete is undone. Then each operation from 1 to the count
  // is made to fail in turn, and every failed delete must leave the snapshot, a new message and
  // the 6 rows.
  void a_delete_that_fails_part_way_leaves_the_database_as_it_was() {
    OpenedSample o;
    WorkingStore& store = o.run->session->context().store;
    o.ed->select_node(o.tree->carrier_index(1, 0));
    // Count the file operations of deleting three services, then fail each in turn.
    FileFaultPlan plan;
    store.set_fault_plan(&plan);
    select_rows(o.ed, {0, 2, 4});
    QTest::keyClick(o.ed->list(), Qt::Key_Delete);
    const std::size_t operations = plan.operations();
    QVERIFY(operations > 3);
    o.run->frame->command(cmd::Undo);
    // The reference snapshot is taken after the counting delete has been undone.
    const Database before = store.snapshot();
    for (std::size_t n = 1; n <= operations; ++n) {
      plan.fail_operation(n);
      select_rows(o.ed, {0, 2, 4});
      const std::size_t shown = o.run->sink.messages.size();
      QTest::keyClick(o.ed->list(), Qt::Key_Delete);
      QVERIFY2(store.snapshot() == before, qPrintable(QString("operation %1").arg(n)));
      QVERIFY(o.run->sink.messages.size() > shown);  // the file-access message was shown
      QCOMPARE(o.ed->list_model()->rowCount(), 6);
    }
    // The plan is a local object and the store outlives it, so it is detached before the function
    // returns.
    store.set_fault_plan(nullptr);
  }

  // The scripted Discard answers the unsaved-changes question on close. Reopening the same file
  // must start with an empty history.
  void closing_forgets_the_history() {
    OpenedSample o;
    QString file = QString::fromStdString(o.run->session->current_file.string());
    o.ed->select_node(o.tree->carrier_index(0, 0));
    select_rows(o.ed, {0});
    QTest::keyClick(o.ed->list(), Qt::Key_Delete);
    o.run->sink.script_answer(MessageAnswer::Discard);
    QVERIFY(o.run->frame->close_editor());
    QVERIFY(o.run->frame->open_file(file.toStdString()));
    QVERIFY(!o.run->frame->action(cmd::Undo)->isEnabled());
  }
};

}  // namespace ostra::ui::test

using ostra::ui::test::UndoTest;
OSTRA_UI_TEST_CLASS(UndoTest)

#include "undo_test.moc"
