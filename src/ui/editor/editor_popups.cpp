// The popup menus of the tree and the list: the editing commands with their states,
// and for the record lists "Mark as" (write one field of every selected record) and
// "Select" (select every row whose field has a value).
#include <QMenu>
#include <QTableView>
#include <QTreeView>

#include "ui/editor/editor_window.h"
#include "ui/editor/record_texts.h"
#include "ui/frame/app_session.h"
#include "ui/frame/commands.h"

namespace ostra::ui {

namespace {

// Travels in the same int as a MarkField value. popup_list gives it no "Mark as" submenu, so
// mark_as never receives it, and field_matches tests for it before any MarkField comparison.
constexpr int kSelectFavouriteGroup = 1000;  // a select-only field

// Describes one submenu. Each entry pairs the menu text with the value that mark_as writes or that
// select_where compares against the record's field.
struct FieldChoice {
  QString title;
  int field;  // MarkField, or kSelectFavouriteGroup
  std::vector<std::pair<QString, unsigned>> values;
};

// Each text's position becomes its stored value, so {"&0 K", "&22 K", "0 / 22 &K"} yields the
// values 0, 1 and 2.
std::vector<std::pair<QString, unsigned>> numbered(const QStringList& texts) {
  std::vector<std::pair<QString, unsigned>> out;
  for (int i = 0; i < texts.size(); ++i) out.emplace_back(texts[i], static_cast<unsigned>(i));
  return out;
}

// The switch fields go only to the record kind that the format variant names, so at most one of
// the LNB, satellite and carrier lists offers them. Product type 2 adds three more switch fields,
// and modes not listed get no choices at all.
std::vector<FieldChoice> choices_for(ListMode mode, int product_type, FormatVariant variant, std::uint32_t lnbs) {
  std::vector<FieldChoice> out;
  auto switch_fields = [&] {
    out.push_back({"DiSEqC 1.0", static_cast<int>(MarkField::Diseqc10), numbered(diseqc10_list(product_type))});
    if (product_type == 2) {
      out.push_back({"DiSEqC 1.1", static_cast<int>(MarkField::Diseqc11), numbered(diseqc11_list())});
      out.push_back({"Tone Burst Mode", static_cast<int>(MarkField::ToneBurst), numbered(tone_burst_list())});
      out.push_back({"Repeat Mode", static_cast<int>(MarkField::Repeat), numbered(repeat_list())});
    }
    out.push_back({"22 Khz", static_cast<int>(MarkField::Tone22k), numbered({"&0 K", "&22 K", "0 / 22 &K"})});
  };
  switch (mode) {
    case ListMode::Lnbs:
      out.push_back({"LNB Power", static_cast<int>(MarkField::LnbPower), {{"ON", 1}, {"OFF", 0}}});
      if (variant == FormatVariant::SwitchOnLnb) switch_fields();
      break;
    case ListMode::Satellites: {
      FieldChoice lnb{"&LNB Index", static_cast<int>(MarkField::SatelliteLnb), {}};
      // The texts are one-based and the stored values zero-based: with 3 LNBs the entries read
      // "LNB 1" to "LNB 3" and store 0 to 2.
      for (std::uint32_t i = 0; i < lnbs; ++i) lnb.values.emplace_back(QString("LNB %1").arg(i + 1), i);
      out.push_back(lnb);
      out.push_back({"East / West", static_cast<int>(MarkField::SatelliteEastWest), {{"East", 0}, {"West", 1}}});
      out.push_back({"Factory Default", static_cast<int>(MarkField::SatelliteFactoryDefault), {{"Set", 1}, {"Clear", 0}}});
      if (variant == FormatVariant::SwitchOnSatellite) switch_fields();
      break;
    }
    case ListMode::Carriers:
      out.push_back({"Polarization", static_cast<int>(MarkField::CarrierPolarization),
                     {{"H", 0}, {"V", 1}, {"L", 2}, {"R", 3}}});
      out.push_back({"FEC", static_cast<int>(MarkField::CarrierFec), numbered(fec_list())});
      out.push_back({"Factory Default", static_cast<int>(MarkField::CarrierFactoryDefault), {{"Set", 1}, {"Clear", 0}}});
      if (variant == FormatVariant::SwitchOnCarrier) switch_fields();
      break;
    case ListMode::Services:
      out.push_back({"Scramble", static_cast<int>(MarkField::ServiceScramble), {{"Scrambled", 1}, {"FTA", 0}}});
      out.push_back({"Service Type", static_cast<int>(MarkField::ServiceType), {{"TV", 1}, {"Radio", 2}}});
      out.push_back({"Factory Default", static_cast<int>(MarkField::ServiceFactoryDefault), {{"Set", 1}, {"Clear", 0}}});
      // Favourite groups are tested as bit flags in field_matches, so this choice only searches.
      // Value k tests bit k-1, and 0 means no group.
      out.push_back({"Favorite Group", kSelectFavouriteGroup,
                     {{"Group 1", 1}, {"Group 2", 2}, {"Group 3", 3}, {"Group 4", 4}, {"No Group", 0}}});
      break;
    default: break;
  }
  return out;
}

// Only the five switch fields are read here. Any other field yields ~0u, which the callers compare
// like any other setting.
unsigned switch_value(const SwitchSettings& s, MarkField field) {
  switch (field) {
    case MarkField::Diseqc10: return s.diseqc10;
    case MarkField::Diseqc11: return s.diseqc11;
    case MarkField::ToneBurst: return s.tone_burst;
    case MarkField::Repeat: return s.repeat;
    case MarkField::Tone22k: return s.tone_22k;
    default: return ~0u;
  }
}

// Each call reads the record afresh from the store. Boolean fields are turned into 1 or 0 to match
// the menu values. A field that is not one of the mode's own falls through to switch_value, except
// in the service list, where it gives false.
bool field_matches(const WorkingStore& store, ListMode mode, int field, std::uint32_t record, unsigned value) {
  auto f = static_cast<MarkField>(field);
  switch (mode) {
    case ListMode::Lnbs: {
      LnbRecord r = store.get<LnbRecord>(record);
      return f == MarkField::LnbPower ? (r.power ? 1u : 0u) == value : switch_value(r.switches, f) == value;
    }
    case ListMode::Satellites: {
      SatelliteRecord r = store.get<SatelliteRecord>(record);
      if (f == MarkField::SatelliteLnb) return r.lnb_index == value;
      if (f == MarkField::SatelliteEastWest) return r.east_west == value;
      if (f == MarkField::SatelliteFactoryDefault) return (r.factory_default ? 1u : 0u) == value;
      return switch_value(r.switches, f) == value;
    }
    case ListMode::Carriers: {
      CarrierRecord r = store.get<CarrierRecord>(record);
      if (f == MarkField::CarrierPolarization) return r.polarization == value;
      if (f == MarkField::CarrierFec) return r.fec == value;
      if (f == MarkField::CarrierFactoryDefault) return (r.factory_default ? 1u : 0u) == value;
      return switch_value(r.switches, f) == value;
    }
    case ListMode::Services: {
      ServiceRecord r = store.get<ServiceRecord>(record);
      if (field == kSelectFavouriteGroup)
        return value == 0 ? (r.favourite_groups & 0xF) == 0 : (r.favourite_groups & (1u << (value - 1))) != 0;
      if (f == MarkField::ServiceScramble) return (r.scrambled ? 1u : 0u) == value;
      if (f == MarkField::ServiceType) return r.service_type == value;
      if (f == MarkField::ServiceFactoryDefault) return (r.factory_default ? 1u : 0u) == value;
      return false;
    }
    default: return false;
  }
}

}  // namespace

// Rows are turned into record ids before the edit, because MarkAs and the refresh rebuild the
// list. With nothing selected nothing is written.
void EditorWindow::mark_as(int field, unsigned value) {
  std::vector<std::uint32_t> records;
  for (int r : selected_rows()) records.push_back(list_model_->record_of_row(r));
  if (records.empty()) return;
  // The row numbers are read before the edit so they can be selected again afterwards;
  // refresh_after_edit leaves only the focused row selected.
  std::vector<int> rows = selected_rows();
  MarkAs(editor_, static_cast<MarkField>(field), records, value);
  refresh_after_edit(std::nullopt, focused_row());
  for (int r : rows)
    list_->selectionModel()->select(list_model_->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Replaces the current selection with every matching row, spanning all columns. When no row
// matches, the selection ends up empty.
void EditorWindow::select_where(int field, unsigned value) {
  QItemSelection selection;
  const WorkingStore& store = session_.context().store;
  for (int r = 0; r < list_model_->rowCount(); ++r)
    if (field_matches(store, list_model_->mode(), field, list_model_->record_of_row(r), value))
      selection.select(list_model_->index(r, 0), list_model_->index(r, list_model_->columnCount() - 1));
  list_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

// Toggle flips each cell, so invert swaps the selected and unselected rows. The empty check keeps
// the range from asking for row -1.
void EditorWindow::select_all_rows(bool invert) {
  if (list_model_->rowCount() == 0) return;
  QItemSelection all(list_model_->index(0, 0),
                     list_model_->index(list_model_->rowCount() - 1, list_model_->columnCount() - 1));
  list_->selectionModel()->select(all, invert ? QItemSelectionModel::Toggle : QItemSelectionModel::Select);
}

namespace {
// The editing entries of "POPUPMENU1".
void add_editing_entries(QMenu& menu, EditorWindow& window, bool with_factory_and_expand) {
  struct Entry { int id; const char* text; };
  const Entry entries[] = {
      {cmd::Edit, "&Edit\tENTER"}, {cmd::Add, "&Add\tF2"}, {cmd::Insert, "&Insert\tINSERT"},
      {cmd::Delete, "Dele&te\tDELETE"}, {0, nullptr}, {cmd::Move, "&Move \tF3"},
      {cmd::MoveUp, "Move &Up\t<"}, {cmd::MoveDown, "Move &Down\t>"}, {cmd::Swap, "&Swap Information\tF5"},
      {0, nullptr}, {cmd::FactoryDefault, "&Factory Default\tF4"}, {cmd::ExpandCollapse, "Expand/&Collapse (+/-)"},
      {0, nullptr}, {cmd::DetailedInformation, "Detailed Information\tCtrl+I"}, {cmd::ChangeCarrier, "Change Ca&rrier"}};
  for (const Entry& e : entries) {
    if (!e.text) {
      menu.addSeparator();
      continue;
    }
    if (!with_factory_and_expand && (e.id == cmd::FactoryDefault || e.id == cmd::ExpandCollapse)) continue;
    QAction* a = menu.addAction(e.text);
    a->setEnabled(window.command_enabled(e.id));
    QObject::connect(a, &QAction::triggered, &window, [&window, id = e.id] { window.command(id); });
  }
}
}  // namespace

// A click on empty space shows nothing. Otherwise the clicked node is made current first, so the
// list follows and the commands act on that node, and the tree becomes the active pane. exec
// blocks until the menu closes.
void EditorWindow::popup_tree(const QPoint& pos) {
  QModelIndex index = tree_->indexAt(pos);
  if (!index.isValid()) return;
  select_node(index);
  pane_ = Pane::Tree;
  tree_->setFocus();
  QMenu menu(this);
  add_editing_entries(menu, *this, true);
  menu.exec(tree_->viewport()->mapToGlobal(pos));
}

// The pane and focus move to the list before any early return. LNB and user-settings nodes and the
// empty mode get no menu. Service lists always get the editing entries, without Factory Default
// and Expand for a satellite node, and they get them even when empty. Other lists need at least
// one row.
void EditorWindow::popup_list(const QPoint& pos) {
  pane_ = Pane::List;
  list_->setFocus();
  TreeNode n = selected_node();
  QMenu menu(this);
  const ListMode mode = list_model_->mode();
  bool services = mode == ListMode::Services;
  if (n.kind == NodeKind::Lnb || n.kind == NodeKind::UserSettings || mode == ListMode::Empty) return;
  if (services) add_editing_entries(menu, *this, n.kind != NodeKind::Satellite);
  if (list_model_->rowCount() == 0 && !services) return;
  const WorkingStore& store = session_.context().store;
  auto choices = choices_for(mode, session_.product_type(), session_.context().format_variant, store.lnb_count());
  // An empty service list shows only the editing entries, with no "Mark as" or "Select".
  if (!services || list_model_->rowCount() > 0) {
    if (!menu.isEmpty()) menu.addSeparator();
    QMenu* mark = menu.addMenu("Mark &as");
    QMenu* select = menu.addMenu("Se&lect");
    bool any_selected = !selected_rows().empty();
    for (const FieldChoice& choice : choices) {
      // The favourite group gets a "Select" submenu only.
      QMenu* mark_sub = choice.field == kSelectFavouriteGroup ? nullptr : mark->addMenu(choice.title);
      QMenu* select_sub = select->addMenu(choice.title);
      for (const auto& [text, value] : choice.values) {
        if (mark_sub) {
          QAction* a = mark_sub->addAction(text);
          // "Mark as" entries need a selection; "Select" entries are always enabled.
          a->setEnabled(any_selected);
          connect(a, &QAction::triggered, this, [this, f = choice.field, v = value] { mark_as(f, v); });
        }
        connect(select_sub->addAction(text), &QAction::triggered, this,
                [this, f = choice.field, v = value] { select_where(f, v); });
      }
    }
    select->addSeparator();
    connect(select->addAction("A&ll"), &QAction::triggered, this, [this] { select_all_rows(false); });
    connect(select->addAction("&Invert Selection"), &QAction::triggered, this, [this] { select_all_rows(true); });
  }
  menu.exec(list_->viewport()->mapToGlobal(pos));
}

}  // namespace ostra::ui
