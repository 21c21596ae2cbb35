// The editing commands of the editor window and the rules that enable them.
#include <QApplication>
#include <QRadioButton>
#include <QTableView>
#include <QTreeView>

#include "base/text_format.h"
#include "ui/database/record_dialogs.h"
#include "ui/editor/editor_window.h"
#include "ui/frame/app_session.h"
#include "ui/frame/command_table.h"
#include "ui/frame/commands.h"

namespace ostra::ui {

namespace {
// Lists the record-editing commands. Any id not listed here, and not handled by the first switch
// of command_enabled, is reported as disabled.
bool is_editing_command(int id) {
  switch (id) {
    case cmd::Edit:
    case cmd::Add:
    case cmd::Insert:
    case cmd::Delete:
    case cmd::Move:
    case cmd::MoveUp:
    case cmd::MoveDown:
    case cmd::Swap:
    case cmd::FactoryDefault:
    case cmd::ExpandCollapse:
    case cmd::DetailedInformation:
    case cmd::ChangeCarrier:
      return true;
  }
  return false;
}

// True only for a non-empty run of consecutive ascending rows: {3,4,5} passes, while {3,5}, {5,4}
// and {} fail. The caller's rows must therefore come in ascending order to count as a block.
bool contiguous(const std::vector<int>& rows) {
  for (std::size_t i = 1; i < rows.size(); ++i)
    if (rows[i] != rows[i - 1] + 1) return false;
  return !rows.empty();
}
}  // namespace

// Decides whether a command is available from three things: the selected tree node, the focused
// pane, and the list's mode and selection. View commands are decided first, whatever the pane.
// Editing commands then follow the tree rules or the list rules.
bool EditorWindow::command_enabled(int id) const {
  const WorkingStore& store = session_.context().store;
  const TreeNode n = selected_node();
  const bool services_list = list_model_->mode() == ListMode::Services;
  switch (id) {
    case cmd::PressTv:
    case cmd::PressRadio:
    case cmd::PressTvRadio:
      return services_list;
    case cmd::ServiceView:
    case cmd::CarrierView:
      return n.kind == NodeKind::Satellite;
    case cmd::Decimal:
    case cmd::Hex:
      return true;
  }
  if (!is_editing_command(id)) return false;
  if (pane_ == Pane::Tree) {
    // Moving one step, changing carrier and the detailed view work on list rows only, so they are
    // off in the tree.
    if (id == cmd::MoveUp || id == cmd::MoveDown || id == cmd::ChangeCarrier ||
        id == cmd::DetailedInformation)
      return false;
    if (id == cmd::ExpandCollapse) return true;
    // The two summary nodes allow only Add on AllServices, and do_add answers that with a message
    // rather than an edit.
    if (n.kind == NodeKind::AllServices || n.kind == NodeKind::UserSettings)
      return id == cmd::Add && n.kind == NodeKind::AllServices;
    switch (id) {
      case cmd::Insert:
      case cmd::FactoryDefault:
        return n.kind == NodeKind::Satellite || n.kind == NodeKind::Carrier;
      case cmd::Move:
      case cmd::Swap:
        // Move and Swap need a second item at the same level: two satellites, or two carriers
        // under the node's satellite.
        if (n.kind == NodeKind::Satellite) return store.satellite_count() >= 2;
        if (n.kind == NodeKind::Carrier) return tree_model_->carriers_of(n.satellite) >= 2;
        return false;
      case cmd::Add:
        return n.kind != NodeKind::Lnb;
      case cmd::Edit:
      case cmd::Delete:
        return n.kind == NodeKind::Lnb || n.kind == NodeKind::Satellite ||
               n.kind == NodeKind::Carrier;
    }
    return false;
  }
  // List focus.
  if (n.kind == NodeKind::Lnb || n.kind == NodeKind::LnbCategory ||
      n.kind == NodeKind::SatelliteCategory || n.kind == NodeKind::UserSettings)
    return false;
  // With no services the list commands are off, except under a carrier node, which keeps Add
  // available for the first service.
  if (store.service_count() == 0 && n.kind != NodeKind::Carrier) return false;
  const int rows = list_model_->rowCount();
  const std::size_t selected = selected_rows().size();
  const bool carrier = n.kind == NodeKind::Carrier;
  switch (id) {
    case cmd::Swap:
      // Swap works on exactly two selected rows, whatever the list mode.
      return selected == 2;
    case cmd::Insert:
      // Insert needs an existing row under a carrier and the unfiltered list (filter All).
      return carrier && editor_.filter == ServiceFilter::All && rows >= 1;
    case cmd::Move:
    case cmd::MoveUp:
    case cmd::MoveDown:
      return services_list && rows >= 2;
    case cmd::Edit:
      return rows >= 1;
    case cmd::Delete:
      return services_list && rows >= 1;
    case cmd::FactoryDefault:
      // LNB rows have no factory flag, so FactoryDefault is off in LNB mode.
      return rows >= 1 && list_model_->mode() != ListMode::Lnbs;
    case cmd::Add:
      return carrier;
    case cmd::ChangeCarrier:
      return carrier && selected >= 1;
    case cmd::DetailedInformation:
      return services_list && selected == 1;
    case cmd::ExpandCollapse:
      return false;
  }
  return false;
}

// Builds the undo label for a command from the record kind and, in the list, the number of
// selected rows. Deleting three selected services gives "Delete 3 Services"; deleting one gives
// "Delete Service".
std::string EditorWindow::edit_name(int id) const {
  const TreeNode n = selected_node();
  const std::size_t rows = selected_rows().size();
  auto what = [&]() -> std::string {
    if (pane_ == Pane::List) {
      switch (list_model_->mode()) {
        case ListMode::Lnbs:
          return "LNB";
        case ListMode::Satellites:
          return "Satellite";
        case ListMode::Carriers:
          return "Carrier";
        default:
          return "Service";
      }
    }
    switch (n.kind) {
      case NodeKind::Lnb:
      case NodeKind::LnbCategory:
        return "LNB";
      case NodeKind::Satellite:
        // Only the tree pane reaches here. Add on a satellite adds a carrier, so the noun is
        // "Carrier"; every other command on a satellite names the satellite.
        return pane_ == Pane::Tree && id != cmd::Add ? "Satellite" : "Carrier";
      case NodeKind::SatelliteCategory:
        return "Satellite";
      case NodeKind::Carrier:
        return id == cmd::Add ? "Service" : "Carrier";
      default:
        return "Record";
    }
  };
  auto counted = [&](const std::string& verb) {
    const std::string noun = what();
    // The plural adds "s" to the noun, and only for more than one selected list row.
    if (pane_ == Pane::List && rows > 1)
      return format_text("%s %zu %ss", verb.c_str(), rows, noun.c_str());
    return verb + " " + noun;
  };
  switch (id) {
    case cmd::Edit:
    case cmd::DetailedInformation:
      return "Edit " + what();
    case cmd::Add:
      return counted("Add");
    case cmd::Insert:
      return counted("Insert");
    case cmd::Delete:
      return counted("Delete");
    case cmd::Move:
      return counted("Move");
    case cmd::MoveUp:
      return "Move Service Up";
    case cmd::MoveDown:
      return "Move Service Down";
    case cmd::Swap:
      return "Swap " + what() + "s";
    case cmd::FactoryDefault:
      return "Factory Default";
    case cmd::ChangeCarrier:
      return counted("Change Carrier of");
  }
  return "Edit";
}

// Shows the information message only when take_history_cut returns true.
void EditorWindow::tell_history_cut() {
  if (session_.context().store.journal().take_history_cut())
    session_.messages().information(
        "The undo history is full: the oldest edits can no longer be undone.");
}

// Does nothing when there is nothing to undo. Otherwise it saves the view, undoes, and rebuilds
// the view from the store.
void EditorWindow::undo_edit() {
  EditJournal& journal = session_.context().store.journal();
  if (!journal.can_undo()) return;
  remember_view_before_edit();
  journal.undo();
  refresh_after_edit();
}

void EditorWindow::redo_edit() {
  EditJournal& journal = session_.context().store.journal();
  if (!journal.can_redo()) return;
  remember_view_before_edit();
  journal.redo();
  refresh_after_edit();
}

// Entry point for every command. It re-checks command_enabled, so a command that is disabled now
// does nothing. Commands whose spec has makes_edit run inside an EditScope labelled by edit_name,
// so the journal keeps them as one step.
void EditorWindow::command(int id) {
  if (!command_enabled(id)) return;
  const CommandSpec* spec = find_command(id);
  if (spec && spec->makes_edit) {
    // One user action is one edit: everything it writes is undone together, and a
    // step that fails takes back the steps before it.
    remember_view_before_edit();
    EditScope scope(session_.context().store, edit_name(id));
    run_command(id);
    // When commit returns false the view is refreshed here, so the display is rebuilt from the
    // store; the handlers mostly refresh only after a successful step.
    if (!scope.commit()) refresh_after_edit();
    // Checked after the commit, so a cut caused by this edit is reported at once.
    tell_history_cut();
    emit stateChanged();
    return;
  }
  run_command(id);
}

// Dispatches only; the enabled check and the edit grouping happen in command().
void EditorWindow::run_command(int id) {
  switch (id) {
    case cmd::Edit:
      do_edit();
      break;
    case cmd::Add:
      do_add();
      break;
    case cmd::Insert:
      do_insert();
      break;
    case cmd::Delete:
      do_delete();
      break;
    case cmd::Move:
      do_move();
      break;
    case cmd::MoveUp:
      do_move_step(true);
      break;
    case cmd::MoveDown:
      do_move_step(false);
      break;
    case cmd::Swap:
      do_swap();
      break;
    case cmd::FactoryDefault:
      do_factory_default();
      break;
    case cmd::ExpandCollapse:
      do_expand_collapse();
      break;
    case cmd::DetailedInformation:
      do_detailed();
      break;
    case cmd::ChangeCarrier:
      do_change_carrier();
      break;
    case cmd::PressTv:
      set_filter(ServiceFilter::TvOnly);
      break;
    case cmd::PressRadio:
      set_filter(ServiceFilter::RadioOnly);
      break;
    case cmd::PressTvRadio:
      set_filter(ServiceFilter::All);
      break;
    case cmd::ServiceView:
      set_satellite_view(SatelliteView::Services);
      break;
    case cmd::CarrierView:
      set_satellite_view(SatelliteView::Carriers);
      break;
  }
}

// Adding satellites, carriers or services requires at least one LNB record; without one, an error
// is shown and false returned.
bool EditorWindow::need_lnb() {
  if (session_.context().store.lnb_count() > 0) return true;
  session_.messages().error("LNB Information should be entered");
  return false;
}

// Edits one record through its dialog. A tree node gives the kind and index directly; in the list,
// the list mode and the focused row's record index are used instead.
void EditorWindow::do_edit() {
  const TreeNode n = selected_node();
  const WorkingStore& store = session_.context().store;
  // What the record is and which it is: from the tree node, or from the focused row.
  ListMode kind = ListMode::Empty;
  std::uint32_t record = 0;
  if (pane_ == Pane::Tree) {
    switch (n.kind) {
      case NodeKind::Lnb:
        kind = ListMode::Lnbs;
        break;
      case NodeKind::Satellite:
        kind = ListMode::Satellites;
        break;
      case NodeKind::Carrier:
        kind = ListMode::Carriers;
        break;
      default:
        return;
    }
    record = n.index;
  } else {
    int row = focused_row();
    if (row < 0) {
      session_.messages().error("Invalid Record Index");
      return;
    }
    kind = list_model_->mode();
    record = list_model_->record_of_row(row);
  }
  // The dialog returns the record; the window applies it as one edit.
  auto apply = [&](const auto& next, auto write, const char* failure) {
    if (!next) return false;
    if (write(editor_, record, *next)) return true;
    session_.messages().error(failure);
    return false;
  };
  bool changed = false;
  switch (kind) {
    case ListMode::Lnbs:
      changed = apply(run_lnb_dialog(this, session_, record), UpdateLnb,
                      "Error No: -4 \n LNB Information Updated Process Faild");
      break;
    case ListMode::Satellites:
      changed = apply(run_satellite_dialog(this, session_, record), UpdateSatellite,
                      "Error No: -4 \n Satellite Information Updatation Process Failed");
      break;
    case ListMode::Carriers:
      changed = apply(run_carrier_dialog(this, session_, record), UpdateCarrier,
                      "Error No: -4 \n Carrier Information Updated Process Failed");
      break;
    case ListMode::Services:
      // The service dialog also needs the service's carrier for its field checks.
      changed = apply(run_service_dialog(this, session_, record, store.carrier_of_service(record)),
                      UpdateService, "Error No: -4 \n Service Information Updated Process Failed");
      break;
    default:
      return;
  }
  if (changed) refresh_after_edit();
}

// What Add creates depends on the tree node. The All* nodes only tell the user where to add. The
// LNB and satellite categories add an LNB or a satellite, a satellite node adds a carrier, and a
// carrier node adds a service. The parent node is expanded so the new child is visible.
void EditorWindow::do_add() {
  TreeNode n = selected_node();
  DatabaseContext& context = session_.context();
  Messenger& m = session_.messages();
  switch (n.kind) {
    case NodeKind::AllLnbs:
      m.information(
          "Can not insert LNB through this category.\nPlease go to \"LNB Information\" to insert a "
          "LNB.");
      return;
    case NodeKind::AllServices:
      m.information(
          "Can not insert service through this category.\nPlease go to particular carrier to "
          "insert a service.");
      return;
    case NodeKind::AllSatellites:
      m.information(
          "Can not insert satellite through this category.\nPlease go to \"Satellite Information\" "
          "to insert a satellite.");
      return;
    case NodeKind::AllCarriers:
      m.information(
          "Can not insert carrier through this category.\nPlease go to particular satellite to "
          "insert a carrier.");
      return;
    case NodeKind::LnbCategory: {
      // The LNB count is capped by the context's limit, which is checked before AddLnb.
      if (context.store.lnb_count() >= context.lnb_limit()) {
        m.error(format_text("LNB record count exceeds the maximum limit %u", context.lnb_limit()));
        return;
      }
      if (AddLnb(editor_, context.defaults.lnb)) {
        tree_->expand(tree_model_->index_of(NodeKind::LnbCategory));
        refresh_after_edit();
      }
      return;
    }
    case NodeKind::SatelliteCategory:
      if (need_lnb() && AddSatellite(editor_)) {
        tree_->expand(tree_model_->index_of(NodeKind::SatelliteCategory));
        refresh_after_edit();
      }
      return;
    case NodeKind::Satellite:
      if (need_lnb() && AddCarrier(editor_, n.index)) {
        tree_->expand(tree_model_->index_of(NodeKind::Satellite, n.index));
        refresh_after_edit();
      }
      return;
    case NodeKind::Carrier: {
      if (!need_lnb() || !AddService(editor_, n.index)) return;
      // The row argument is the store's service count as an int, not below zero. The selection is
      // then placed on the last row explicitly.
      refresh_after_edit(std::nullopt,
                         std::max(0, static_cast<int>(context.store.service_count())));
      // The new service is the carrier's last row.
      if (list_model_->rowCount() > 0) {
        int last = list_model_->rowCount() - 1;
        list_->setCurrentIndex(list_model_->index(last, 0));
        list_->selectionModel()->select(
            list_model_->index(last, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      }
      return;
    }
    default:
      return;
  }
}

// In the tree, Insert adds a satellite at the node's index, or a carrier at the node's position
// under its satellite. In the list, a service is inserted at the focused row's record, and the
// refresh keeps that row.
void EditorWindow::do_insert() {
  TreeNode n = selected_node();
  if (pane_ == Pane::Tree) {
    if (!need_lnb()) return;
    bool ok = n.kind == NodeKind::Satellite ? InsertSatellite(editor_, n.index)
              : n.kind == NodeKind::Carrier ? InsertCarrier(editor_, n.satellite, n.position)
                                            : false;
    if (ok) refresh_after_edit();
    return;
  }
  int row = focused_row();
  if (row < 0 || selected_rows().empty()) {
    session_.messages().error("Select the item position to insert");
    return;
  }
  if (InsertService(editor_, n.index, list_model_->record_of_row(row)))
    refresh_after_edit(std::nullopt, row);
}

// No question is asked when the LNB has no satellites. Otherwise the prompt defaults to No and
// numbers the LNB from 1, so index 0 is shown as "LNB 1".
bool EditorWindow::confirm_lnb_delete(std::uint32_t lnb) {
  // Satellites go with their LNB (each with its carriers and services), so say what
  // would be lost before anything is deleted.
  LnbContents contents = CountLnbContents(session_.context().store, lnb);
  if (contents.satellites == 0) return true;
  return session_.messages().ask_default_no(
      format_text("LNB %u has %u satellite(s), %u carrier(s) and %u service(s). Delete them all?",
                  lnb + 1, contents.satellites, contents.carriers, contents.services));
}

void EditorWindow::do_delete() {
  TreeNode n = selected_node();
  WorkingStore& store = session_.context().store;
  if (pane_ == Pane::Tree) {
    bool ok = false;
    switch (n.kind) {
      case NodeKind::Lnb:
        // At least one LNB must remain, so deleting the last one is refused before any
        // confirmation.
        if (store.lnb_count() <= 1) {
          session_.messages().warning(
              "LNB Deletion not allowed.\nMinimum one LNB Information is must");
          return;
        }
        if (!confirm_lnb_delete(n.index)) return;
        ok = DeleteLnb(editor_, n.index);
        break;
      case NodeKind::Satellite:
        ok = DeleteSatellite(editor_, n.index);
        break;
      case NodeKind::Carrier:
        ok = DeleteCarrier(editor_, n.index);
        break;
      default:
        return;
    }
    // The tree is refreshed whatever the delete call returned.
    refresh_after_edit();
    (void)ok;
    return;
  }
  std::vector<int> rows = selected_rows();
  const ServiceList* list = list_model_->service_list();
  if (rows.empty() || !list) {
    session_.messages().error("Select Service Information to Delete");
    return;
  }
  std::vector<std::uint16_t> positions;
  // Each selected row is converted to its position in the channel order before anything is
  // deleted.
  for (int r : rows) positions.push_back(list->positions[static_cast<std::size_t>(r)]);
  std::sort(positions.rbegin(), positions.rend());  // later positions first: earlier ones stay put
  QApplication::setOverrideCursor(Qt::WaitCursor);
  for (std::uint16_t p : positions)
    if (!DeleteService(editor_, p)) break;
  QApplication::restoreOverrideCursor();
  // The refresh targets the first previously selected row.
  refresh_after_edit(std::nullopt, rows.front());
}

// Tree Move uses 1-based positions in the dialog and converts back to 0-based: a satellite at
// index 2 is offered as 3, and target 1 means index 0. The moved node is reselected at its new
// place.
void EditorWindow::do_move() {
  TreeNode n = selected_node();
  WorkingStore& store = session_.context().store;
  if (pane_ == Pane::Tree) {
    if (n.kind == NodeKind::Satellite) {
      auto target = run_position_dialog(this, session_, PositionOperation::MoveSatellite,
                                        n.index + 1, store.satellite_count());
      if (target && MoveSatellite(editor_, n.index, *target - 1)) {
        TreeNode moved = n;
        moved.index = *target - 1;
        refresh_after_edit(moved);
      }
    } else if (n.kind == NodeKind::Carrier) {
      auto target = run_position_dialog(this, session_, PositionOperation::MoveCarrier,
                                        n.position + 1, tree_model_->carriers_of(n.satellite));
      if (target && MoveCarrier(editor_, n.satellite, n.position, *target - 1)) {
        TreeNode moved = n;
        moved.position = *target - 1;
        refresh_after_edit(moved);
      }
    }
    return;
  }
  std::vector<int> rows = selected_rows();
  const ServiceList* list = list_model_->service_list();
  if (rows.empty() || !list) {
    session_.messages().error("Select Service Information to Move");
    return;
  }
  // A multi-row move needs one consecutive block of rows.
  if (!contiguous(rows)) {
    session_.messages().error("Please select the sequence of item to Move");
    return;
  }
  auto target = run_move_service_dialog(this, session_, static_cast<std::size_t>(rows.front()),
                                        static_cast<std::size_t>(list_model_->rowCount()));
  if (!target) return;
  // Moves the block that starts at the first selected row and is rows.size() long to the dialog's
  // target index, and the refresh focuses that index.
  if (MoveServicesToIndex(store, *list, static_cast<std::size_t>(rows.front()), rows.size(),
                          *target))
    refresh_after_edit(std::nullopt, static_cast<int>(*target));
}

void EditorWindow::do_move_step(bool up) {
  std::vector<int> rows = selected_rows();
  const ServiceList* list = list_model_->service_list();
  if (!list || rows.empty()) {
    session_.messages().error("Select Service Information to Move");
    return;
  }
  if (rows.size() > 1) {
    session_.messages().error("Select one Service Information to Move");
    return;
  }
  int row = rows.front();
  WorkingStore& store = session_.context().store;
  bool ok = up ? MoveServiceUp(store, *list, static_cast<std::size_t>(row))
               : MoveServiceDown(store, *list, static_cast<std::size_t>(row));
  if (!ok) return;
  // Focus follows the moved service, clamped to the list: Up from row 0 stays at 0, and Down from
  // the last row stays at the last row.
  int next = up ? std::max(0, row - 1) : std::min(list_model_->rowCount() - 1, row + 1);
  refresh_after_edit(std::nullopt, next);
}

// In the tree, Swap asks for the other item's 1-based position and passes both 0-based indexes,
// lower first. In the list, the two selected rows are swapped.
void EditorWindow::do_swap() {
  TreeNode n = selected_node();
  WorkingStore& store = session_.context().store;
  if (pane_ == Pane::Tree) {
    if (n.kind == NodeKind::Satellite) {
      auto target = run_position_dialog(this, session_, PositionOperation::SwapSatellite,
                                        n.index + 1, store.satellite_count());
      // min and max order the pair: swapping satellite index 4 with target 2 (index 1) calls
      // SwapSatellites with 1 and 4.
      if (target &&
          SwapSatellites(editor_, std::min(n.index, *target - 1), std::max(n.index, *target - 1)))
        refresh_after_edit();
    } else if (n.kind == NodeKind::Carrier) {
      auto target = run_position_dialog(this, session_, PositionOperation::SwapCarrier,
                                        n.position + 1, tree_model_->carriers_of(n.satellite));
      if (target && SwapCarriers(editor_, n.satellite, std::min(n.position, *target - 1),
                                 std::max(n.position, *target - 1)))
        refresh_after_edit();
    }
    return;
  }
  std::vector<int> rows = selected_rows();
  if (rows.size() != 2) return;
  // For satellites and carriers, list rows are used directly as indexes. For services, rows are
  // mapped through the service list's positions.
  auto a = static_cast<std::uint32_t>(rows[0]);
  auto b = static_cast<std::uint32_t>(rows[1]);
  bool ok = false;
  switch (list_model_->mode()) {
    case ListMode::Satellites:
      ok = SwapSatellites(editor_, a, b);
      break;
    case ListMode::Carriers:
      if (n.kind == NodeKind::Satellite) ok = SwapCarriers(editor_, n.index, a, b);
      break;
    case ListMode::Services: {
      // Two services change places in the channel order.
      const ServiceList* list = list_model_->service_list();
      std::vector<std::uint16_t> osl = store.osl();
      std::swap(osl[list->positions[a]], osl[list->positions[b]]);
      // Services are swapped by editing a copy of the channel order and writing it back whole.
      ok = store.set_osl(osl);
      break;
    }
    default:
      break;
  }
  if (ok) {
    // After the refresh the first row is focused and the second is added to the selection, so both
    // swapped rows stay selected.
    refresh_after_edit(std::nullopt, rows[0]);
    list_->selectionModel()->select(list_model_->index(rows[1], 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
}

void EditorWindow::do_factory_default() {
  TreeNode n = selected_node();
  if (pane_ == Pane::Tree) {
    // In the tree only the node's own record is toggled.
    if (n.kind == NodeKind::Satellite)
      ToggleFactoryDefault(editor_, TreeLevel::Satellite, n.index);
    else if (n.kind == NodeKind::Carrier)
      ToggleFactoryDefault(editor_, TreeLevel::Carrier, n.index);
    refresh_after_edit();
    return;
  }
  // In the list the selected records take the opposite of the focused one's flag.
  std::vector<int> rows = selected_rows();
  if (rows.empty()) return;
  std::vector<std::uint32_t> records;
  for (int r : rows) records.push_back(list_model_->record_of_row(r));
  const WorkingStore& store = session_.context().store;
  // The focused row, or the first selected row when none is focused, sets the new value for every
  // selected record: a set flag clears them all, a clear flag sets them all. With focus on a
  // flagged satellite and two unflagged ones also selected, all three end up cleared.
  std::uint32_t first =
      list_model_->record_of_row(focused_row() >= 0 ? focused_row() : rows.front());
  switch (list_model_->mode()) {
    case ListMode::Satellites:
      MarkAs(editor_, MarkField::SatelliteFactoryDefault, records,
             store.get<SatelliteRecord>(first).factory_default ? 0 : 1);
      break;
    case ListMode::Carriers:
      MarkAs(editor_, MarkField::CarrierFactoryDefault, records,
             store.get<CarrierRecord>(first).factory_default ? 0 : 1);
      break;
    case ListMode::Services:
      MarkAs(editor_, MarkField::ServiceFactoryDefault, records,
             store.get<ServiceRecord>(first).factory_default ? 0 : 1);
      break;
    default:
      return;
  }
  refresh_after_edit();
}

// Acts on the whole satellite category: it flips the category's expanded state and applies the
// same state to every satellite under it.
void EditorWindow::do_expand_collapse() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  QModelIndex category = tree_model_->index_of(NodeKind::SatelliteCategory);
  bool expand = !tree_->isExpanded(category);
  TreeNode n = selected_node();
  tree_->setExpanded(category, expand);
  for (int s = 0; s < tree_model_->rowCount(category); ++s)
    tree_->setExpanded(tree_model_->index(s, 0, category), expand);
  // When collapsing hides the selected node, the selection moves to its nearest visible parent: a
  // carrier to its satellite, a satellite to the category.
  if (!expand && n.kind == NodeKind::Carrier)
    select_node(tree_model_->index_of(NodeKind::Satellite, n.satellite));
  else if (!expand && n.kind == NodeKind::Satellite)
    select_node(category);
  QApplication::restoreOverrideCursor();
}

void EditorWindow::do_detailed() {
  std::vector<int> rows = selected_rows();
  if (rows.size() != 1) {
    session_.messages().warning("Select any one service record");
    return;
  }
  // The single row is mapped to its service record; the dialog only displays it.
  run_detailed_service_dialog(this, session_, list_model_->record_of_row(rows.front()));
}

// The selected node's index is passed as the services' current carrier; command_enabled allows
// this command only under a carrier node.
void EditorWindow::do_change_carrier() {
  TreeNode n = selected_node();
  std::vector<std::uint32_t> services;
  for (int r : selected_rows()) services.push_back(list_model_->record_of_row(r));
  if (services.empty()) return;
  std::optional<std::uint32_t> target =
      run_change_carrier_dialog(this, session_, services, n.index);
  if (target && ChangeCarrier(editor_, services, *target)) refresh_after_edit();
}

// Sets the TV/radio filter and syncs the three toggle buttons. A visible service list is rebuilt
// with the same source kind and record, and its first row is focused.
void EditorWindow::set_filter(ServiceFilter filter) {
  editor_.filter = filter;
  tv_->setChecked(filter == ServiceFilter::TvOnly);
  radio_->setChecked(filter == ServiceFilter::RadioOnly);
  tv_radio_->setChecked(filter == ServiceFilter::All);
  if (list_model_->mode() == ListMode::Services) {
    const ServiceList* list = list_model_->service_list();
    list_model_->show_services(list->kind, list->record, filter);
    if (list_model_->rowCount() > 0) list_->setCurrentIndex(list_model_->index(0, 0));
  }
  emit stateChanged();
}

void EditorWindow::set_satellite_view(SatelliteView view) {
  // Returns early when nothing would change: the same view, a satellite node, and a list already
  // in the matching mode.
  if (view == satellite_view_ && selected_node().kind == NodeKind::Satellite &&
      (list_model_->mode() == ListMode::Services) == (view == SatelliteView::Services))
    return;
  satellite_view_ = view;
  carrier_button_->setChecked(view == SatelliteView::Carriers);
  service_button_->setChecked(view == SatelliteView::Services);
  // The list is rebuilt from the selected node after the view and its buttons are updated.
  show_node_list(selected_node());
  update_filter_buttons();
  if (list_model_->rowCount() > 0) {
    list_->setCurrentIndex(list_model_->index(0, 0));
    // In carrier view the first row is selected; in service view the first service's details are
    // shown instead.
    if (view == SatelliteView::Carriers)
      list_->selectionModel()->select(
          list_model_->index(0, 0),
          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else
      show_service_info(0);
  }
  emit stateChanged();
}

// ---- Drag and drop ---------------------------------------------------------------------

bool EditorWindow::may_drag_services() {
  // Dragging services needs a service list of at least two rows, a satellite, carrier or
  // AllServices node, and a consecutive selection. Otherwise an error is shown and false returned.
  TreeNode n = selected_node();
  bool node_ok = n.kind == NodeKind::Satellite || n.kind == NodeKind::Carrier ||
                 n.kind == NodeKind::AllServices;
  std::vector<int> rows = selected_rows();
  if (list_model_->mode() == ListMode::Services && node_ok && list_model_->rowCount() >= 2 &&
      contiguous(rows))
    return true;
  session_.messages().error("Please select the sequence of item to Move");
  return false;
}

void EditorWindow::drop_services(int target_row) {
  std::vector<int> rows = selected_rows();
  const ServiceList* list = list_model_->service_list();
  // A negative target row, a missing service list or a non-consecutive selection drops nothing.
  if (!list || !contiguous(rows) || target_row < 0) return;
  if (MoveServicesToIndex(session_.context().store, *list, static_cast<std::size_t>(rows.front()),
                          rows.size(), static_cast<std::size_t>(target_row)))
    refresh_after_edit(std::nullopt, target_row);
}

// Tree drops only reorder within one level: satellites among satellites, and carriers among the
// carriers of the same satellite. Dropping an item onto itself does nothing.
void EditorWindow::drop_tree_node(const QModelIndex& source, const QModelIndex& target) {
  TreeNode from = tree_model_->node(source);
  TreeNode to = tree_model_->node(target);
  if (from.kind == NodeKind::Satellite) {
    if (!target.isValid() || to.kind != NodeKind::Satellite) {
      session_.messages().error("Satellite move within the \"Satellite Information\".");
      return;
    }
    if (from.index != to.index && MoveSatellite(editor_, from.index, to.index))
      refresh_after_edit(to);
  } else if (from.kind == NodeKind::Carrier) {
    if (!target.isValid() || to.kind != NodeKind::Carrier || to.satellite != from.satellite) {
      session_.messages().error("Carrier move within the satellite.");
      return;
    }
    if (from.position != to.position &&
        MoveCarrier(editor_, from.satellite, from.position, to.position))
      refresh_after_edit(to);
  }
}

// Returns the selected tree node's index unchanged, whatever kind the node is.
std::uint32_t EditorWindow::service_carrier_of_list() const { return selected_node().index; }

}  // namespace ostra::ui
