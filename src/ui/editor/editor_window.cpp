/*
 * A database editor view: a node tree with summary counts on the left, and on the right a record
 * list with view and filter buttons above an information panel. Choosing a tree node fills the
 * list and panel through on_node_selected, and moving to a service row shows that service in the
 * panel. After each edit, refresh_after_edit rebuilds the tree and restores expansion, the clamped
 * current node, the focused row and the scroll positions; restoring_ mutes the node handler while
 * it does. An event filter turns keys pressed in either view into command ids. Closing asks first
 * unless close_without_asking set force_close_, then empties the store and restarts its history.
 */
#include "ui/editor/editor_window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QTableWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include "sdb/bin_file.h"
#include "ui/editor/record_texts.h"
#include "ui/editor/record_views.h"
#include "ui/frame/app_session.h"
#include "ui/frame/commands.h"

namespace ostra::ui {

namespace {
// Rows measured when the list's columns are fitted to their texts.
constexpr int kColumnFitRows = 500;
}  // namespace

// The widget deletes itself once closed. The controls must exist before update_summary writes into
// the summary labels.
EditorWindow::EditorWindow(AppSession& session, QWidget* parent)
    : QWidget(parent), session_(session), editor_(session.context()) {
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName("OstraChild");
  set_title({});
  build_controls();
  update_summary();
}

// An empty name gives " [ New ] ". title_ never holds the "*", so show_modified can add or drop it
// later.
void EditorWindow::set_title(const QString& file_name) {
  title_ = file_name.isEmpty() ? QString(" [ New ] ") : QString(" [ %1 ] ").arg(file_name);
  setWindowTitle(shown_modified_ ? "*" + title_ : title_);
}

// The title is rewritten only when the modified state actually changes.
void EditorWindow::show_modified(bool modified) {
  if (modified == shown_modified_) return;
  shown_modified_ = modified;
  setWindowTitle(shown_modified_ ? "*" + title_ : title_);
}

void EditorWindow::build_controls() {
  tree_model_ = new TreeModel(session_.context().store, this);
  list_model_ = new RecordListModel(session_.context(), session_.colours, session_.number_view, this);

  tree_ = new NodeTreeView(this);
  tree_->setModel(tree_model_);
  tree_->setHeaderHidden(true);
  tree_->setSelectionMode(QAbstractItemView::SingleSelection);
  tree_->setContextMenuPolicy(Qt::CustomContextMenu);
  tree_->setDragEnabled(true);
  tree_->setAcceptDrops(true);
  tree_->setDropIndicatorShown(true);
  tree_->setDragDropMode(QAbstractItemView::DragDrop);
  tree_->setDefaultDropAction(Qt::MoveAction);
  tree_->setMinimumWidth(160);
  tree_->installEventFilter(this);

  // The derived pointer is needed only to install the drag guard, which calls may_drag_services.
  auto* list = new ServiceListView(this);
  list_ = list;
  list_->setModel(list_model_);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  list_->verticalHeader()->hide();
  // Each row is the font height plus 4 pixels.
  list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 4);
  list_->horizontalHeader()->setDefaultSectionSize(80);
  list_->horizontalHeader()->setStretchLastSection(false);
  list_->setShowGrid(false);
  list_->setWordWrap(false);
  list_->setDragEnabled(true);
  list_->setAcceptDrops(true);
  list_->setDropIndicatorShown(true);
  list_->setDragDropMode(QAbstractItemView::DragDrop);
  list_->setDefaultDropAction(Qt::MoveAction);
  list_->setAutoScroll(true);
  list_->installEventFilter(this);
  list->set_drag_guard([this] { return may_drag_services(); });

  // Summary lines below the tree.
  auto* left = new QWidget;
  auto* left_layout = new QVBoxLayout(left);
  left_layout->setContentsMargins(0, 0, 0, 0);
  left_layout->addWidget(tree_, 1);
  auto* summary_box = new QWidget;
  auto* summary_layout = new QVBoxLayout(summary_box);
  summary_layout->setContentsMargins(30, 2, 4, 2);
  summary_layout->setSpacing(0);
  // Each slot of summary_ gets its own label, stacked in order; update_summary fills them.
  for (auto*& line : summary_) {
    line = new QLabel;
    summary_layout->addWidget(line);
  }
  left_layout->addWidget(summary_box);

  // Header strip with the view buttons and the service filter.
  auto* strip = new QWidget;
  auto* strip_layout = new QHBoxLayout(strip);
  strip_layout->setContentsMargins(20, 6, 10, 6);
  carrier_button_ = new QRadioButton("&Carrier");
  // Alt+V belongs to the View menu, whose "Ser&vice view" entry does what this button does.
  service_button_ = new QRadioButton("Service");
  service_button_->setToolTip("Service view (Alt+V, V)");
  tv_ = new QRadioButton("&TV");
  radio_ = new QRadioButton("&Radio");
  tv_radio_ = new QRadioButton("TV / R&adio");
  // Two button groups keep the view pair and the filter trio exclusive independently. They start
  // at the carrier view and at all services.
  auto* view_group = new QButtonGroup(this);
  view_group->addButton(carrier_button_);
  view_group->addButton(service_button_);
  auto* filter_group = new QButtonGroup(this);
  filter_group->addButton(tv_);
  filter_group->addButton(radio_);
  filter_group->addButton(tv_radio_);
  carrier_button_->setChecked(true);
  tv_radio_->setChecked(true);
  strip_layout->addWidget(carrier_button_);
  strip_layout->addWidget(service_button_);
  strip_layout->addStretch(1);
  strip_layout->addWidget(tv_);
  strip_layout->addWidget(radio_);
  strip_layout->addWidget(tv_radio_);
  // The view buttons run the same commands as the menu, so both paths share one implementation.
  connect(carrier_button_, &QRadioButton::clicked, this, [this] { command(cmd::CarrierView); });
  connect(service_button_, &QRadioButton::clicked, this, [this] { command(cmd::ServiceView); });
  connect(tv_, &QRadioButton::clicked, this, [this] { set_filter(ServiceFilter::TvOnly); });
  connect(radio_, &QRadioButton::clicked, this, [this] { set_filter(ServiceFilter::RadioOnly); });
  connect(tv_radio_, &QRadioButton::clicked, this, [this] { set_filter(ServiceFilter::All); });

  info_group_ = new QGroupBox(" Information ");
  auto* info_layout = new QVBoxLayout(info_group_);
  info_layout->setContentsMargins(5, 2, 5, 4);
  // The panel starts with no rows or columns; set_info sizes it for each node.
  info_ = new QTableWidget(0, 0);
  info_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  info_->setSelectionBehavior(QAbstractItemView::SelectRows);
  info_->verticalHeader()->hide();
  info_->horizontalHeader()->setStretchLastSection(true);
  info_->setStyleSheet("QTableWidget { background: #C0C0C0; }");
  // Row heights follow the list's font, so the single row fits the fixed height that
  // fit_info_panel computes.
  info_->verticalHeader()->setMinimumSectionSize(list_->fontMetrics().height() + 4);
  info_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 6);
  info_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  info_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  info_->setFocusPolicy(Qt::NoFocus);
  info_layout->addWidget(info_);

  auto* right = new QWidget;
  auto* right_layout = new QVBoxLayout(right);
  right_layout->setContentsMargins(0, 0, 0, 0);
  right_layout->setSpacing(0);
  right_layout->addWidget(strip);
  // The information panel sits under the list; the user may give it more room.
  auto* list_split = new QSplitter(Qt::Vertical);
  list_split->addWidget(list_);
  list_split->addWidget(info_group_);
  list_split->setStretchFactor(0, 1);
  list_split->setStretchFactor(1, 0);
  list_split->setCollapsible(1, false);
  // Measured before setSizes, so the panel's fixed height is known. The list then takes the
  // remaining room, since only it stretches.
  fit_info_panel();
  list_split->setSizes({500, info_group_->height()});
  right_layout->addWidget(list_split, 1);

  auto* splitter = new QSplitter(Qt::Horizontal);
  splitter->addWidget(left);
  splitter->addWidget(right);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({200, 600});
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(splitter);

  // While refresh_after_edit rebuilds the tree, current-node changes are ignored; it shows the
  // list and panel itself afterwards.
  connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
    if (!restoring_) on_node_selected();
  });
  connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { on_list_row_changed(); });
  connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { emit stateChanged(); });
  connect(tree_, &QTreeView::customContextMenuRequested, this, &EditorWindow::popup_tree);
  connect(list_, &QTableView::customContextMenuRequested, this, &EditorWindow::popup_list);
  // Queued connections run the drop handlers later, from the event loop, after the model's drop
  // call has returned.
  connect(list_model_, &RecordListModel::rowsDropped, this, &EditorWindow::drop_services, Qt::QueuedConnection);
  connect(tree_model_, &TreeModel::nodeDropped, this, &EditorWindow::drop_tree_node, Qt::QueuedConnection);
  // Columns as wide as their titles and texts (the header measures a bounded number of
  // rows, so a list of 65535 services stays quick); the user may still drag them.
  list_->horizontalHeader()->setResizeContentsPrecision(kColumnFitRows);
  // Columns are refitted after every model reset, measuring at most kColumnFitRows rows.
  connect(list_model_, &QAbstractItemModel::modelReset, this, [this] {
    list_->horizontalHeader()->resizeSections(QHeaderView::ResizeToContents);
  });
  update_filter_buttons();
}

// One header and one row; measured again once the style has polished the widgets.
// The header is measured as it measures its sections (it has none until a record is
// shown), and the group takes exactly the room of its title, header and row.
void EditorWindow::fit_info_panel() {
  info_group_->ensurePolished();
  info_->ensurePolished();
  QHeaderView* header = info_->horizontalHeader();
  QStyleOptionHeader option;
  option.initFrom(header);
  option.text = "Info";
  const int header_height =
      std::max(header->sizeHint().height(),
               header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header).height());
  // The height is the header, one default row, the frame on both sides and 2 more pixels. A
  // 20-pixel header, a 20-pixel row and a 1-pixel frame give 44.
  info_->setFixedHeight(header_height + info_->verticalHeader()->defaultSectionSize() + 2 * info_->frameWidth() + 2);
  info_group_->setFixedHeight(info_group_->sizeHint().height());
}

void EditorWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  fit_info_panel();
}

// The cursor is restored whether or not the open succeeds. The tree is refreshed in both cases,
// but only a successful open selects the first top-level node and shows its list.
bool EditorWindow::load(const std::filesystem::path& path) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  bool ok = sdb::OpenBinFile(session_.context(), path);
  QApplication::restoreOverrideCursor();
  // The tree events gathered by editor_ are taken before the full tree refresh, as
  // refresh_after_edit does.
  editor_.take_tree_events();
  tree_model_->refresh();
  if (ok) {
    tree_->setCurrentIndex(tree_model_->index(0, 0));
    on_node_selected();
  }
  update_summary();
  tree_->setFocus();
  return ok;
}

// The file is opened inside one named edit scope and committed only when the open succeeds; a
// failure rolls it back. The expanded satellites are saved first, because refresh_after_edit
// consumes that snapshot.
bool EditorWindow::load_as_edit(const std::filesystem::path& path, const std::string& edit_name) {
  remember_view_before_edit();
  EditScope scope(session_.context().store, edit_name);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  bool ok = sdb::OpenBinFile(session_.context(), path) && scope.commit();
  QApplication::restoreOverrideCursor();
  if (!ok) scope.rollback();
  refresh_after_edit();
  tell_history_cut();
  return ok;
}

QString EditorWindow::summary_text(int line) const { return summary_[line]->text(); }

void EditorWindow::update_summary() {
  const WorkingStore& store = session_.context().store;
  // The tab of the fixed texts lines the numbers up.
  summary_[0]->setText(QString(" Total Satellites  \t%1").arg(store.satellite_count()));
  summary_[1]->setText(QString(" Total Carriers  \t%1").arg(store.carrier_count()));
  summary_[2]->setText(QString(" Total Services  \t%1").arg(store.service_count()));
}

TreeNode EditorWindow::selected_node() const { return tree_model_->node(tree_->currentIndex()); }

void EditorWindow::select_node(const QModelIndex& index) {
  tree_->setCurrentIndex(index);
  tree_->scrollTo(index);
}

// selectedRows lists rows whose every column is selected. Sorting puts them in ascending order,
// whatever order they were clicked in.
std::vector<int> EditorWindow::selected_rows() const {
  std::vector<int> rows;
  for (const QModelIndex& i : list_->selectionModel()->selectedRows()) rows.push_back(i.row());
  std::sort(rows.begin(), rows.end());
  return rows;
}

int EditorWindow::focused_row() const {
  QModelIndex current = list_->currentIndex();
  // Gives -1 when the list has no current index.
  return current.isValid() ? current.row() : -1;
}

void EditorWindow::set_focus_pane(Pane pane) {
  if (pane == Pane::List) {
    list_->setFocus();
    // Moving to a list with no current row makes row 0 current, so keyboard commands have a row to
    // act on.
    if (!list_->currentIndex().isValid() && list_model_->rowCount() > 0) list_->setCurrentIndex(list_model_->index(0, 0));
  } else {
    tree_->setFocus();
  }
  pane_ = pane;
  emit stateChanged();
}

// The list is filled before update_filter_buttons runs, because that method reads the list's mode.
void EditorWindow::on_node_selected() {
  TreeNode n = selected_node();
  show_node_list(n);
  show_info_for_node(n);
  update_filter_buttons();
  emit stateChanged();
}

// A satellite node shows either its services or its carriers, depending on satellite_view_.
// editor_.filter applies only to the service lists.
void EditorWindow::show_node_list(const TreeNode& n) {
  switch (n.kind) {
    case NodeKind::AllLnbs: list_model_->show_lnbs(); break;
    case NodeKind::AllSatellites: list_model_->show_satellites(); break;
    case NodeKind::AllCarriers: list_model_->show_all_carriers(); break;
    case NodeKind::AllServices:
      list_model_->show_services(ServiceListKind::AllServices, 0, editor_.filter);
      break;
    case NodeKind::Satellite:
      if (satellite_view_ == SatelliteView::Services)
        list_model_->show_services(ServiceListKind::Satellite, n.index, editor_.filter);
      else
        list_model_->show_satellite_carriers(n.index);
      break;
    case NodeKind::Carrier: list_model_->show_services(ServiceListKind::Carrier, n.index, editor_.filter); break;
    case NodeKind::Lnb:  // all LNBs, this one selected: the list follows the tree
      list_model_->show_lnbs();
      // The LNB's index is used as its row in the full LNB list.
      list_->setCurrentIndex(list_model_->index(static_cast<int>(n.index), 0));
      break;
    default: list_model_->show_empty(); break;
  }
}

// clear() drops the old headers and items. One row is added only when values are given, so an
// empty value list leaves a bare header.
void EditorWindow::set_info(const QString& title, const QStringList& headers, const QStringList& values) {
  info_group_->setTitle(title);
  info_->clear();
  info_->setColumnCount(static_cast<int>(headers.size()));
  info_->setRowCount(values.isEmpty() ? 0 : 1);
  info_->setHorizontalHeaderLabels(headers);
  for (int c = 0; c < values.size(); ++c) info_->setItem(0, c, new QTableWidgetItem(values[c]));
  info_->resizeColumnsToContents();
}

void EditorWindow::show_info_for_node(const TreeNode& n) {
  const WorkingStore& store = session_.context().store;
  const int type = session_.product_type();
  const FormatVariant variant = session_.context().format_variant;
  // The five texts come in the same order as switch_headers.
  auto switch_values = [type](const SwitchSettings& s) {
    return QStringList{list_text(diseqc10_list(type), s.diseqc10), list_text(diseqc11_list(), s.diseqc11),
                       list_text(tone_burst_list(), s.tone_burst), list_text(repeat_list(), s.repeat),
                       list_text(tone_22k_list(), s.tone_22k)};
  };
  const QStringList switch_headers = {"DiSEqC 1.0", "DiSEqC 1.1", "Tone Burst Mode", "Repeat Mode", "22 Khz"};
  switch (n.kind) {
    case NodeKind::Lnb: {
      LnbRecord l = store.get<LnbRecord>(n.index);
      QStringList headers = {"Low Freq", "High Freq", "LNB Type", "LNB Power Control"};
      QStringList values = {QString::number(l.low_frequency), QString::number(l.high_frequency),
                            list_text(lnb_type_list(type), l.lnb_type), list_text(power_list(), l.power)};
      if (variant == FormatVariant::SwitchOnLnb) {
        headers << switch_headers;
        values << switch_values(l.switches);
      }
      set_info(QString("Info - LNB %1").arg(n.index + 1), headers, values);
      break;
    }
    case NodeKind::Satellite: {
      SatelliteRecord s = store.get<SatelliteRecord>(n.index);
      QStringList headers = {"LNB Index", "E/W Flag", "Satellite Angle"};
      // The LNB index is shown one-based, and a nonzero east_west reads West.
      QStringList values = {QString(" LNB%1").arg(s.lnb_index + 1), s.east_west ? " West " : " East ",
                            panel_angle_text(s.angle)};
      if (variant == FormatVariant::SwitchOnSatellite) {
        headers << switch_headers;
        values << switch_values(s.switches);
      }
      set_info(QString("Info - %1").arg(name_text(s.name)), headers, values);
      break;
    }
    case NodeKind::Carrier: {
      CarrierRecord c = store.get<CarrierRecord>(n.index);
      QStringList headers = {"Frequency"};
      QStringList values = {QString::number(c.frequency)};
      if (variant == FormatVariant::SwitchOnCarrier) {
        headers << switch_headers;
        values << switch_values(c.switches);
      }
      set_info(QString("Info - %1").arg(name_text(c.name)), headers, values);
      break;
    }
    default: set_info(" Information ", {}, {}); break;
  }
}

// Copies the focused row's own list cells into the panel, skipping columns 0 and 2. With the
// titles A, B, C, D, the panel shows B and D. Nothing happens outside service lists or when no row
// is focused.
void EditorWindow::show_service_info(int row) {
  if (list_model_->mode() != ListMode::Services || row < 0) return;
  // The columns go with the title: the focused service's own fields.
  const QStringList titles = list_model_->column_titles();
  QStringList headers, values;
  for (int c = 1; c < titles.size(); ++c) {
    if (c == 2) continue;  // the name stands in the title
    headers << titles[c];
    values << list_model_->cell_text(row, c);
  }
  ServiceRecord s = session_.context().store.get<ServiceRecord>(list_model_->record_of_row(row));
  set_info(QString("Info - %1").arg(name_text(s.name)), headers, values);
}

void EditorWindow::on_list_row_changed() {
  if (list_model_->mode() == ListMode::Services) show_service_info(focused_row());
  emit stateChanged();
}

// The filter buttons work only in service lists. The view buttons work only for a satellite node,
// the one node kind that switches views.
void EditorWindow::update_filter_buttons() {
  TreeNode n = selected_node();
  bool services = list_model_->mode() == ListMode::Services;
  for (QRadioButton* b : {tv_, radio_, tv_radio_}) b->setEnabled(services);
  bool satellite = n.kind == NodeKind::Satellite;
  carrier_button_->setEnabled(satellite);
  service_button_->setEnabled(satellite);
}

// select overrides the node to return to, and list_row overrides the focused row.
void EditorWindow::refresh_after_edit(std::optional<TreeNode> select, int list_row) {
  TreeNode previous = select.value_or(selected_node());
  // Expanded satellites are remembered by what they are, not by their index, so they
  // stay open when an edit (or its undo) moves them to another place.
  std::multiset<std::string> expanded =
      expanded_before_edit_ ? std::move(*expanded_before_edit_) : expanded_satellites();
  expanded_before_edit_.reset();
  const int tree_scroll = tree_->verticalScrollBar()->value();
  const int list_scroll = list_->verticalScrollBar()->value();
  const int list_scroll_x = list_->horizontalScrollBar()->value();
  bool lnbs_open = tree_->isExpanded(tree_model_->index_of(NodeKind::LnbCategory));
  bool sats_open = tree_->isExpanded(tree_model_->index_of(NodeKind::SatelliteCategory));
  int row = list_row >= 0 ? list_row : focused_row();

  restoring_ = true;
  editor_.take_tree_events();
  tree_model_->refresh();
  tree_->setExpanded(tree_model_->index_of(NodeKind::LnbCategory), lnbs_open);
  tree_->setExpanded(tree_model_->index_of(NodeKind::SatelliteCategory), sats_open);
  // The multiset lets equal keys each reopen one satellite. The loop stops once every key has been
  // placed.
  for (std::uint32_t s = 0; s < session_.context().store.satellite_count() && !expanded.empty(); ++s) {
    auto found = expanded.find(satellite_key(s));
    if (found == expanded.end()) continue;
    expanded.erase(found);
    tree_->setExpanded(tree_model_->index_of(NodeKind::Satellite, s), true);
  }
  const WorkingStore& store = session_.context().store;
  QModelIndex target;
  switch (previous.kind) {
    case NodeKind::Lnb:
      // The index is clamped: if LNB 4 of 5 was current and one was deleted, LNB 3 becomes
      // current. If none remain, the category becomes current.
      target = store.lnb_count() ? tree_model_->index_of(NodeKind::Lnb, std::min(previous.index, store.lnb_count() - 1))
                                 : tree_model_->index_of(NodeKind::LnbCategory);
      break;
    case NodeKind::Satellite:
      target = store.satellite_count()
                   ? tree_model_->index_of(NodeKind::Satellite, std::min(previous.index, store.satellite_count() - 1))
                   : tree_model_->index_of(NodeKind::SatelliteCategory);
      break;
    case NodeKind::Carrier: {
      // A carrier is found again by its satellite and its position there. The position is clamped
      // to the carriers that remain, falling back to the satellite when none remain, and to the
      // category when the satellite itself is gone.
      std::uint32_t carriers = tree_model_->carriers_of(previous.satellite);
      if (previous.satellite < store.satellite_count())
        target = carriers ? tree_model_->carrier_index(previous.satellite, std::min(previous.position, carriers - 1))
                          : tree_model_->index_of(NodeKind::Satellite, previous.satellite);
      else
        target = tree_model_->index_of(NodeKind::SatelliteCategory);
      break;
    }
    default: target = tree_model_->index_of(previous.kind); break;
  }
  tree_->setCurrentIndex(target);
  // The node handler was muted during the rebuild, so the list and panel are shown here directly.
  restoring_ = false;
  TreeNode now = selected_node();
  show_node_list(now);
  show_info_for_node(now);
  if (row >= 0 && list_model_->rowCount() > 0) {
    // A row past the end is clamped: row 10 in an 8-row list becomes row 7.
    row = std::min(row, list_model_->rowCount() - 1);
    list_->setCurrentIndex(list_model_->index(row, 0));
    list_->selectionModel()->select(list_model_->index(row, 0),
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  // The views stay where the user had scrolled them (laid out first, so that the
  // scroll ranges fit the new contents).
  tree_->doItemsLayout();
  list_->doItemsLayout();
  tree_->verticalScrollBar()->setValue(tree_scroll);
  list_->verticalScrollBar()->setValue(list_scroll);
  list_->horizontalScrollBar()->setValue(list_scroll_x);
  update_summary();
  update_filter_buttons();
  emit stateChanged();
}

// Only satellites that both appear under the category and exist in the store are checked.
std::multiset<std::string> EditorWindow::expanded_satellites() const {
  std::multiset<std::string> expanded;
  const std::uint32_t shown =
      static_cast<std::uint32_t>(tree_model_->rowCount(tree_model_->index_of(NodeKind::SatelliteCategory)));
  for (std::uint32_t s = 0; s < shown && s < session_.context().store.satellite_count(); ++s)
    if (tree_->isExpanded(tree_model_->index_of(NodeKind::Satellite, s))) expanded.insert(satellite_key(s));
  return expanded;
}

void EditorWindow::remember_view_before_edit() { expanded_before_edit_ = expanded_satellites(); }

// The key joins name, angle, east/west flag and position with a separator, so neighbouring fields
// cannot run together. Satellites equal in all four fields share a key.
std::string EditorWindow::satellite_key(std::uint32_t satellite) const {
  const SatelliteRecord r = session_.context().store.get<SatelliteRecord>(satellite);
  return r.name.text() + '\x1f' + std::to_string(r.angle) + '\x1f' + std::to_string(r.east_west) + '\x1f' +
         std::to_string(r.position);
}

// The panel is redrawn as well because it also shows numbers; repaint_lists redraws the list only.
void EditorWindow::redisplay_numbers() {
  list_model_->redisplay();
  show_info_for_node(selected_node());
}

void EditorWindow::repaint_lists() { list_model_->redisplay(); }

// When hosted in an MDI subwindow, that subwindow is closed too. force_close_ makes closeEvent
// skip its question.
void EditorWindow::close_without_asking() {
  force_close_ = true;
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->close();
  else close();
}

// close_guard, when set, replaces the default question, and a refusal leaves the store untouched.
// On acceptance the store is emptied, the two dump files are removed (a missing file is ignored
// through the error_code), and closed is emitted last.
void EditorWindow::closeEvent(QCloseEvent* event) {
  if (!force_close_) {
    bool agreed = close_guard ? close_guard()
                              : session_.messages().ask("Do you want to close application ?", MessageButtons::OkCancel);
    if (!agreed) {
      event->ignore();
      return;
    }
  }
  session_.context().store.reset();
  session_.start_database_history();  // the closed database's edits cannot be undone
  std::error_code ignored;
  std::filesystem::remove(session_.working_folder() / "ZqvADBDump.dbi", ignored);
  std::filesystem::remove(session_.working_folder() / "ZqvE2PDump.dbi", ignored);
  event->accept();
  emit closed();
}

// The filter is installed on the tree and the list only, so anything that is not the tree is the
// list. pane_ changes, and stateChanged is emitted, only when the focused pane differs. Keys that
// handle_key accepts are consumed.
bool EditorWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    Pane pane = watched == tree_ ? Pane::Tree : Pane::List;
    if (pane != pane_) {
      pane_ = pane;
      emit stateChanged();
    }
  }
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (handle_key(key, watched == tree_ ? Pane::Tree : Pane::List)) return true;
  }
  return QWidget::eventFilter(watched, event);
}

bool EditorWindow::handle_key(QKeyEvent* key, Pane pane) {
  // Keys with a modifier belong to the frame's accelerators.
  if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
  pane_ = pane;
  auto run = [this](int id) {
    command(id);
    return true;
  };
  switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      // Focus goes back to the pane the Enter came from once the edit command returns.
      QWidget* from = pane == Pane::Tree ? static_cast<QWidget*>(tree_) : list_;
      command(cmd::Edit);
      from->setFocus();
      return true;
    }
    case Qt::Key_F2: return run(cmd::Add);
    case Qt::Key_Insert: return run(cmd::Insert);
    case Qt::Key_Delete: return run(cmd::Delete);
    case Qt::Key_F3: return run(cmd::Move);
    case Qt::Key_F4: return run(cmd::FactoryDefault);
    case Qt::Key_F5: return run(cmd::Swap);
    case Qt::Key_Comma:
    // Comma and period act as < and >. In the tree these keys are not consumed.
    case Qt::Key_Less: return pane == Pane::List ? run(cmd::MoveUp) : false;
    case Qt::Key_Period:
    case Qt::Key_Greater: return pane == Pane::List ? run(cmd::MoveDown) : false;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      // Tab moves between the two panes instead of following Qt's focus chain.
      set_focus_pane(pane == Pane::Tree ? Pane::List : Pane::Tree);
      return true;
    default: return false;
  }
}

}  // namespace ostra::ui
