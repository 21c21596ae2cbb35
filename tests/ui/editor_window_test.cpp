// The editor window driven through its keys, views and commands: lists and columns,
// number view, adding, inserting, deleting, moving and swapping, drag rules, menu states.
#include <QGroupBox>
#include <QTableView>
#include <QTest>
#include <QTreeView>

#include "ui/editor/editor_window.h"
#include "ui/frame/commands.h"
#include "ui_test_classes.h"
#include "ui_test_support.h"

namespace ostra::ui::test {

namespace {
// Fixture over the opened sample with helpers: pick a tree node by kind and record, read a list
// cell's shown text, select whole list rows, and send a key to one pane after focusing it.
struct Opened : OpenedSample {
  void select(NodeKind kind, std::uint32_t record = 0) { ed->select_node(tree->index_of(kind, record)); }
  QString cell(int row, int column) const { return ed->list_model()->cell_text(row, column); }
  // Clears the selection first so that rows from an earlier call do not linger. Each listed row is
  // selected whole, and the first listed row becomes current with NoUpdate so the selection is
  // left as set. Example: select_rows({2, 5}) selects rows 2 and 5 and makes row 2 current.
  void select_rows(std::initializer_list<int> rows) {
    ed->list()->clearSelection();
    for (int r : rows)
      ed->list()->selectionModel()->select(ed->list_model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ed->list()->selectionModel()->setCurrentIndex(ed->list_model()->index(*rows.begin(), 0), QItemSelectionModel::NoUpdate);
  }
  // Focus is set before the key because the editor's command states depend on the focused pane.
  // The key goes to the tree widget for Pane::Tree and to the list for any other pane.
  void key(Pane pane, int key) {
    ed->set_focus_pane(pane);
    QTest::keyClick(pane == Pane::Tree ? static_cast<QWidget*>(ed->tree()) : ed->list(), static_cast<Qt::Key>(key));
  }
};
}  // namespace

class EditorWindowTest : public QObject {
  Q_OBJECT
 private slots:
  // The sample holds 72 services; after PressTv, 36 remain, all of type TV. PressTvRadio restores
  // the full list before the satellite checks. Satellite 1 lists its 4 carriers; ServiceView
  // switches the same node to its 24 services, and one carrier of it alone shows 6.
  void node_lists_and_filters() {
    Opened o;
    QVERIFY(o.ed);
    o.select(NodeKind::AllServices);
    QCOMPARE(o.ed->list_model()->rowCount(), 72);
    QCOMPARE(o.ed->list_model()->column_titles(),
             (QStringList{"Index", "Program No", "Service Name", "Service Type", "Video [Dec]", "Audio [Dec]", "PCR [Dec]",
                          "Favorite Group", "Scramble"}));
    o.ed->command(cmd::PressTv);
    QCOMPARE(o.ed->list_model()->rowCount(), 36);
    for (int r = 0; r < 36; ++r) QCOMPARE(o.cell(r, 3), QString("TV"));
    o.ed->command(cmd::PressTvRadio);
    o.select(NodeKind::Satellite, 1);
    QCOMPARE(o.ed->list_model()->mode(), ListMode::Carriers);
    QCOMPARE(o.ed->list_model()->rowCount(), 4);
    QCOMPARE(o.cell(2, 3), QString("Left"));
    o.ed->command(cmd::ServiceView);
    QCOMPARE(o.ed->list_model()->mode(), ListMode::Services);
    QCOMPARE(o.ed->list_model()->rowCount(), 24);
    o.ed->select_node(o.tree->carrier_index(1, 0));
    QCOMPARE(o.ed->list_model()->rowCount(), 6);
    QCOMPARE(o.ed->info_group()->title(), QString("Info - TP 1/0"));
    o.select(NodeKind::AllLnbs);
    QCOMPARE(o.ed->list_model()->column_titles().size(), 6);  // switch settings on LNBs, product type 1
    QCOMPARE(o.cell(3, 3), QString("Universal Band"));
  }

  // Column 5 is audio. In hex view its text must be the decimal value written in base 16 upper
  // case, for example 4660 gives "1234". Switching back to decimal must restore the original text.
  void hex_view_relabels_and_reformats() {
    Opened o;
    o.select(NodeKind::AllServices);
    QString decimal_audio = o.cell(0, 5);
    o.run->frame->command(cmd::Hex);
    QCOMPARE(o.ed->list_model()->headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Video [Hex]"));
    QCOMPARE(o.ed->list_model()->headerData(6, Qt::Horizontal, Qt::DisplayRole).toString(), QString("PCR [Hex]"));
    QCOMPARE(o.cell(0, 5), QString::number(decimal_audio.toInt(), 16).toUpper());
    o.run->frame->command(cmd::Decimal);
    QCOMPARE(o.cell(0, 5), decimal_audio);
  }

  // F2 on each of the four "All" nodes must be refused with an information message, and the store
  // must still hold 72 services. On the category nodes F2 adds a fifth LNB and a fourth satellite
  // labelled "[ 4 ] Satellite 4". On that new satellite, index 3, it adds a first carrier.
  void f2_adds_where_the_node_allows_it() {
    Opened o;
    struct Case { NodeKind node; const char* message; };
    const Case refused[] = {
        {NodeKind::AllServices, "Can not insert service through this category.\nPlease go to particular carrier to insert a service."},
        {NodeKind::AllLnbs, "Can not insert LNB through this category.\nPlease go to \"LNB Information\" to insert a LNB."},
        {NodeKind::AllSatellites, "Can not insert satellite through this category.\nPlease go to \"Satellite Information\" to insert a satellite."},
        {NodeKind::AllCarriers, "Can not insert carrier through this category.\nPlease go to particular satellite to insert a carrier."}};
    for (const Case& c : refused) {
      o.select(c.node);
      o.key(Pane::Tree, Qt::Key_F2);
      QCOMPARE(texts(o.run->sink).last(), QString(c.message));
      QCOMPARE(o.run->sink.messages.back().icon, MessageIcon::Information);
    }
    QCOMPARE(o.run->session->context().store.service_count(), 72u);
    o.select(NodeKind::LnbCategory);
    o.key(Pane::Tree, Qt::Key_F2);
    QCOMPARE(o.tree->rowCount(o.tree->index_of(NodeKind::LnbCategory)), 5);
    o.select(NodeKind::SatelliteCategory);
    o.key(Pane::Tree, Qt::Key_F2);
    QCOMPARE(o.tree->index(3, 0, o.tree->index_of(NodeKind::SatelliteCategory)).data().toString(), QString("[ 4 ] Satellite 4"));
    o.select(NodeKind::Satellite, 3);
    o.key(Pane::Tree, Qt::Key_F2);
    QCOMPARE(o.tree->carriers_of(3), 1u);
    QCOMPARE(o.tree->carrier_index(3, 0).data().toString(), QString("[ 1 ] Carrier"));
    // A service on a carrier, from the list.
    o.ed->select_node(o.tree->carrier_index(0, 1));
    // F2 in the list of carrier (0, 1) adds a service, taking it from 6 rows to 7. The totals read
    // 73 services and 13 carriers because the carrier added above on satellite 3 counts too: 12 +
    // 1.
    o.key(Pane::List, Qt::Key_F2);
    QCOMPARE(o.ed->list_model()->rowCount(), 7);
    QCOMPARE(o.ed->summary_text(2), QString(" Total Services  \t73"));
    QCOMPARE(o.ed->summary_text(1), QString(" Total Carriers  \t13"));
  }

  // Insert puts the new service before the selected row, so the old first name moves to row 1.
  // Deleting two rows leaves 5 in the list and 72 + 1 - 2 = 71 in the store. Deleting carrier (0,
  // 0) from the tree then removes its 5 services, which gives 66, and satellite 0 keeps 3
  // carriers.
  void insert_and_delete_services_and_records() {
    Opened o;
    o.ed->select_node(o.tree->carrier_index(0, 0));
    QString first = o.cell(0, 2);
    o.select_rows({0});
    o.key(Pane::List, Qt::Key_Insert);
    QCOMPARE(o.ed->list_model()->rowCount(), 7);
    QCOMPARE(o.cell(1, 2), first);  // inserted before the selected one
    o.select_rows({0, 1});
    o.key(Pane::List, Qt::Key_Delete);
    QCOMPARE(o.ed->list_model()->rowCount(), 5);
    QCOMPARE(o.run->session->context().store.service_count(), 71u);
    // A carrier deleted from the tree takes its services along.
    o.ed->select_node(o.tree->carrier_index(0, 0));
    o.key(Pane::Tree, Qt::Key_Delete);
    QCOMPARE(o.tree->carriers_of(0), 3u);
    QCOMPARE(o.run->session->context().store.service_count(), 66u);
    QCOMPARE(o.ed->summary_text(2), QString(" Total Services  \t66"));
  }

  // In a new database, F2 on the satellite category is refused with a request for LNB information.
  // After F2 on the LNB category has added an LNB, deleting LNB 0 is refused with a warning, and
  // the store keeps one LNB.
  void the_only_lnb_cannot_be_deleted() {
    Machine m;
    auto run = m.start();
    run->frame->command(cmd::New);
    EditorWindow* ed = run->frame->editor();
    QVERIFY(ed);
    QCOMPARE(ed->windowTitle(), QString(" [ New ] "));
    ed->select_node(ed->tree_model()->index_of(NodeKind::SatelliteCategory));
    ed->set_focus_pane(Pane::Tree);
    QTest::keyClick(ed->tree(), Qt::Key_F2);
    QCOMPARE(texts(run->sink).last(), QString("LNB Information should be entered"));
    ed->select_node(ed->tree_model()->index_of(NodeKind::LnbCategory));
    // The tree still has focus from the earlier set_focus_pane, so the following keys go to it
    // without focusing it again.
    QTest::keyClick(ed->tree(), Qt::Key_F2);
    ed->select_node(ed->tree_model()->index_of(NodeKind::Lnb, 0));
    QTest::keyClick(ed->tree(), Qt::Key_Delete);
    QCOMPARE(texts(run->sink).last(), QString("LNB Deletion not allowed.\nMinimum one LNB Information is must"));
    QCOMPARE(run->sink.messages.back().icon, MessageIcon::Warning);
    QCOMPARE(run->session->context().store.lnb_count(), 1u);
  }

  // '>' moves the one selected service down and the focused row follows it to row 1; '<' moves it
  // back. With two rows selected, a move is refused with a message. F5 swaps the two selected rows
  // 2 and 5 even though they are not adjacent.
  void move_up_down_and_swap_in_the_list() {
    Opened o;
    o.ed->select_node(o.tree->carrier_index(0, 0));
    QStringList names;
    for (int r = 0; r < 6; ++r) names << o.cell(r, 2);
    o.select_rows({0});
    o.key(Pane::List, Qt::Key_Period);  // '>' moves down
    QCOMPARE(o.cell(0, 2), names[1]);
    QCOMPARE(o.cell(1, 2), names[0]);
    QCOMPARE(o.ed->focused_row(), 1);
    o.key(Pane::List, Qt::Key_Comma);  // '<' moves back up
    QCOMPARE(o.cell(0, 2), names[0]);
    o.select_rows({0, 1});
    o.key(Pane::List, Qt::Key_Comma);
    QCOMPARE(texts(o.run->sink).last(), QString("Select one Service Information to Move"));
    o.select_rows({2, 5});
    o.key(Pane::List, Qt::Key_F5);
    QCOMPARE(o.cell(2, 2), names[5]);
    QCOMPARE(o.cell(5, 2), names[2]);
  }

  // Rows 0 and 2 leave a gap, so a drag is refused with a message, whereas rows 0 and 1 form a
  // run. drop_services(4) places that run after the original row 4, which gives the order 2, 3, 4,
  // 0, 1, 5.
  void dragging_services_needs_one_contiguous_run() {
    Opened o;
    o.ed->select_node(o.tree->carrier_index(0, 0));
    o.ed->set_focus_pane(Pane::List);
    QStringList names;
    for (int r = 0; r < 6; ++r) names << o.cell(r, 2);
    o.select_rows({0, 2});
    QVERIFY(!o.ed->may_drag_services());
    QCOMPARE(texts(o.run->sink).last(), QString("Please select the sequence of item to Move"));
    o.select_rows({0, 1});
    QVERIFY(o.ed->may_drag_services());
    o.ed->drop_services(4);  // below the run: it lands after row 4
    QStringList after;
    for (int r = 0; r < 6; ++r) after << o.cell(r, 2);
    QCOMPARE(after, (QStringList{names[2], names[3], names[4], names[0], names[1], names[5]}));
  }

  // A satellite dropped on "All Services", or a carrier dropped on another satellite's carrier, is
  // refused with a message. A satellite dropped on satellite 2 takes that place, so the node at
  // index 2 reads "[ 3 ] Sat 0": the bracketed number follows the position, and the name follows
  // the satellite.
  void dropping_tree_nodes_keeps_their_level() {
    Opened o;
    QModelIndex sat0 = o.tree->index_of(NodeKind::Satellite, 0);
    o.ed->drop_tree_node(sat0, o.tree->index_of(NodeKind::AllServices));
    QCOMPARE(texts(o.run->sink).last(), QString("Satellite move within the \"Satellite Information\"."));
    o.ed->drop_tree_node(o.tree->carrier_index(0, 0), o.tree->carrier_index(1, 0));
    QCOMPARE(texts(o.run->sink).last(), QString("Carrier move within the satellite."));
    o.ed->drop_tree_node(o.tree->index_of(NodeKind::Satellite, 0), o.tree->index_of(NodeKind::Satellite, 2));
    QCOMPARE(o.tree->index_of(NodeKind::Satellite, 2).data().toString(), QString("[ 3 ] Sat 0"));
  }

  // With the tree focused, "All Services" enables none of the editing commands. Satellite 0
  // enables move, swap and insert but not MoveUp, and an LNB enables Edit but not Add. In the
  // list, with rows 0 and 3 selected, Swap and ChangeCarrier are on and DetailedInformation is
  // off. Under the TV filter, Insert turns off.
  void menu_states_follow_pane_and_node() {
    Opened o;
    EditorWindow* ed = o.ed;
    o.select(NodeKind::AllServices);
    ed->set_focus_pane(Pane::Tree);
    for (int id : {cmd::Edit, cmd::Delete, cmd::Insert, cmd::Move, cmd::Swap, cmd::MoveUp})
      QVERIFY(!ed->command_enabled(id));
    o.select(NodeKind::Satellite, 0);
    QVERIFY(ed->command_enabled(cmd::Move) && ed->command_enabled(cmd::Swap) && ed->command_enabled(cmd::Insert));
    QVERIFY(!ed->command_enabled(cmd::MoveUp));
    o.select(NodeKind::Lnb, 0);
    QVERIFY(!ed->command_enabled(cmd::Add));
    QVERIFY(ed->command_enabled(cmd::Edit));
    ed->select_node(o.tree->carrier_index(0, 0));
    ed->set_focus_pane(Pane::List);
    o.select_rows({0, 3});
    QVERIFY(ed->command_enabled(cmd::Swap));
    QVERIFY(!ed->command_enabled(cmd::DetailedInformation));
    QVERIFY(ed->command_enabled(cmd::ChangeCarrier));
    o.ed->command(cmd::PressTv);
    QVERIFY(!ed->command_enabled(cmd::Insert));  // insert only in "TV / Radio"
    // The frame follows: the editor commands are in its menu with the same states.
    o.run->frame->update_states();
    QVERIFY(o.run->frame->action(cmd::ChangeCarrier)->isEnabled());
    QVERIFY(!o.run->frame->action(cmd::Insert)->isEnabled());
  }

  // F4 on a carrier is refused while its satellite is not factory default. F4 on satellite 0 sets
  // that satellite's factory_default flag in the store.
  void factory_default_of_a_carrier_needs_its_satellite() {
    Opened o;
    o.ed->select_node(o.tree->carrier_index(0, 0));  // satellite 1 is not factory default
    o.key(Pane::Tree, Qt::Key_F4);
    QCOMPARE(texts(o.run->sink).last(),
             QString("Not possible to set factory default.\nBecause satellite factory default is not set."));
    o.select(NodeKind::Satellite, 0);
    o.key(Pane::Tree, Qt::Key_F4);
    QVERIFY(o.run->session->context().store.get<SatelliteRecord>(0).factory_default);
  }
};



}  // namespace ostra::ui::test

using ostra::ui::test::EditorWindowTest;
OSTRA_UI_TEST_CLASS(EditorWindowTest)

#include "editor_window_test.moc"
