/*
 * Runs the editor's main MDI window. It turns the command table into actions, menus and a toolbar,
 * and routes each command either to its own handlers or to the single editor window. It also keeps
 * action states, undo texts and the title in step with the session. At most one EditorWindow
 * exists at a time: editor_ is set by new_editor and cleared by the window's closed signal, and
 * most handlers check it first. Opening, saving, sorting and importing change the session's
 * current file, layout and clean mark together. update_states runs after each command. Exit goes
 * through closeEvent, which asks about unsaved changes before the session's exit sequence runs.
 */
#include "ui/frame/main_frame.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include "base/text_format.h"
#include "sdb/bin_file.h"
#include "ui/config/settings_dialog.h"
#include "ui/database/default_values_dialog.h"
#include "ui/database/sorting_dialog.h"
#include "ui/editor/editor_window.h"
#include "ui/exchange/exchange_commands.h"
#include "ui/frame/about_dialog.h"
#include "ui/frame/app_session.h"
#include "ui/frame/colour_dialog.h"
#include "ui/frame/command_table.h"
#include "ui/frame/commands.h"
#include "ui/frame/help_window.h"
#include "ui/frame/icons.h"
#include "ui/frame/window_geometry.h"
#include "ui/sdb/sdb_version_dialog.h"

namespace ostra::ui {

namespace {

// Commands whose engines come with the upload, image and merge tools.
bool later_command(int id) {
  // Later commands are reported disabled, and command() returns on a disabled id before any
  // handler runs.
  const CommandSpec* c = find_command(id);
  return c && c->route == Route::Later;
}

// Editor-routed ids are enabled only by the editor window, and the editor window runs them.
bool editor_command(int id) {
  const CommandSpec* c = find_command(id);
  return c && c->route == Route::Editor;
}

}  // namespace

namespace {
// The save dialog's filter index decides the layout: with both filters shown, index 0 is the old
// layout and 1 the new one.
const char* const kOldLayoutFilter = "StaticDatabase BIN Files, old layout ( *.BIN *.bin )";
const char* const kNewLayoutFilter =
    "StaticDatabase BIN Files, new layout (keeps program numbers) ( *.BIN *.bin )";
}  // namespace

FileChooser FileChooser::dialogs() {
  FileChooser c;
  // Callers here treat an empty result as a cancelled dialog.
  c.open = [](QWidget* parent, const QString& title, const QString& filter, const QString& suffix) {
    QFileDialog dialog(parent, title, QString(), filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // A name typed without its extension finds the file of this kind.
    dialog.setDefaultSuffix(suffix);
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
               ? dialog.selectedFiles().first()
               : QString();
  };
  // chosen is dereferenced on every call, so a caller sets *chosen_type before the call to
  // preselect a filter and reads it afterwards to learn the one the user picked.
  c.save = [chosen = c.chosen_type](QWidget* parent, const QString& title, const QString& filter,
                                    const QString& suffix) {
    QFileDialog dialog(parent, title, QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(suffix);
    const QStringList types = filter.split(";;");
    // An index outside the list, such as -1, leaves the dialog's first filter selected.
    if (*chosen >= 0 && *chosen < types.size()) dialog.selectNameFilter(types[*chosen]);
    // On cancel, *chosen keeps the preselected index. On accept it becomes the picked filter's
    // position, or -1 when no entry matches, which save() then ignores.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    *chosen = static_cast<int>(types.indexOf(dialog.selectedNameFilter()));
    return dialog.selectedFiles().first();
  };
  return c;
}

// The build order matters: build_actions fills actions_ before the menus and toolbar look entries
// up, and build_menus creates the Edit and View menus that update_states hides and shows.
MainFrame::MainFrame(AppSession& session) : session_(session), chooser_(FileChooser::dialogs()) {
  setObjectName("OstraMdi");
  setWindowIcon(icon(IconId::App));
  mdi_ = new QMdiArea(this);
  mdi_->setObjectName("OstraMdiClient");
  setCentralWidget(mdi_);
  build_actions();
  build_menus();
  build_tool_bar();
  // Any change of the active sub window refreshes enabled states, menus and title.
  connect(mdi_, &QMdiArea::subWindowActivated, this, [this] { update_states(); });
  setWindowTitle(QString::fromStdString(session_.frame_title()));
  restore_window_geometry(*this, session_.store());
  update_states();
}

MainFrame::~MainFrame() = default;

void MainFrame::build_actions() {
  for (const CommandSpec& spec : command_table()) {
    auto* a = new QAction(QString::fromUtf8(spec.text), this);
    // Frame keys work while the frame is the active window, not inside dialogs.
    if (*spec.shortcut) a->setShortcut(QKeySequence(spec.shortcut));
    // An action's key only works while the action belongs to a visible widget; adding each action
    // to the frame makes its key independent of whether a menu or toolbar is showing.
    addAction(a);
    a->setToolTip(spec.tip);
    a->setData(spec.id);
    // Every trigger, whether from menu, toolbar or key, goes through command(id), which checks the
    // enabled state again.
    connect(a, &QAction::triggered, this, [this, id = spec.id] { command(id); });
    actions_[spec.id] = a;
  }
  // Redo gets a second key beside the table's Ctrl+Y.
  actions_[cmd::Redo]->setShortcuts({QKeySequence("Ctrl+Y"), QKeySequence("Ctrl+Shift+Z")});
  actions_[cmd::Decimal]->setCheckable(true);
  actions_[cmd::Hex]->setCheckable(true);
  // A QActionGroup is exclusive by default, so checking Decimal unchecks Hex and the other way
  // round.
  auto* group = new QActionGroup(this);
  group->addAction(actions_[cmd::Decimal]);
  group->addAction(actions_[cmd::Hex]);
  actions_[cmd::Decimal]->setChecked(true);
  QStyle* s = style();
  const std::pair<int, QStyle::StandardPixmap> icons[] = {
      {cmd::New, QStyle::SP_FileIcon},
      {cmd::Open, QStyle::SP_DialogOpenButton},
      {cmd::Save, QStyle::SP_DialogSaveButton},
      {cmd::Close, QStyle::SP_DialogCloseButton},
      {cmd::Settings, QStyle::SP_FileDialogDetailedView},
      {cmd::Upload, QStyle::SP_ArrowUp},
      {cmd::DataFromStb, QStyle::SP_ArrowDown},
      {cmd::TextExport, QStyle::SP_FileDialogContentsView},
      {cmd::SdbInformation, QStyle::SP_MessageBoxInformation},
      {cmd::Sort, QStyle::SP_FileDialogListView},
      {cmd::ExpandCollapse, QStyle::SP_TitleBarUnshadeButton},
      {cmd::Tarlo, QStyle::SP_DriveNetIcon},
      {cmd::Contents, QStyle::SP_DialogHelpButton},
      {cmd::Undo, QStyle::SP_ArrowBack},
      {cmd::Redo, QStyle::SP_ArrowForward}};
  for (const auto& [id, pixmap] : icons) actions_[id]->setIcon(s->standardIcon(pixmap));
}

// Using find avoids actions_[id], which would insert an empty entry for an unknown id; unknown ids
// give nullptr here.
QAction* MainFrame::action(int id) const {
  auto found = actions_.find(id);
  return found == actions_.end() ? nullptr : found->second;
}

void MainFrame::build_menus() {
  QMenuBar* bar = menuBar();
  file_menu_ = bar->addMenu("&File");
  for (int id : {cmd::New, cmd::Open, cmd::Save, cmd::SaveAs, cmd::Close})
    file_menu_->addAction(actions_[id]);
  file_menu_->addSeparator();
  QMenu* import = file_menu_->addMenu("&Import");
  for (int id : {cmd::ImportSatcoDx, cmd::ImportDvb2000, cmd::ImportLyngsat})
    import->addAction(actions_[id]);
  QMenu* exports = file_menu_->addMenu("&Export");
  exports->addAction(actions_[cmd::TextExport]);
  QMenu* merge = file_menu_->addMenu("&Merge");
  for (int id : {cmd::MergeSdx, cmd::MergeDvb, cmd::MergeDat, cmd::MergeBin})
    merge->addAction(actions_[id]);
  file_menu_->addSeparator();
  // Exit is the anchor that rebuild_recent_menu inserts before, so it must be set before that
  // call.
  exit_action_ = actions_[cmd::Exit];
  file_menu_->addAction(exit_action_);
  rebuild_recent_menu();

  edit_menu_ = bar->addMenu("&Edit");
  for (int id : {cmd::Undo, cmd::Redo}) edit_menu_->addAction(actions_[id]);
  edit_menu_->addSeparator();
  for (int id : {cmd::Edit, cmd::Add, cmd::Insert, cmd::Delete})
    edit_menu_->addAction(actions_[id]);
  edit_menu_->addSeparator();
  for (int id : {cmd::Move, cmd::MoveUp, cmd::MoveDown, cmd::Swap})
    edit_menu_->addAction(actions_[id]);
  edit_menu_->addSeparator();
  for (int id : {cmd::FactoryDefault, cmd::DetailedInformation, cmd::ChangeCarrier})
    edit_menu_->addAction(actions_[id]);
  // Alt+V opens this menu; the editor's Carrier and Service views are its entries too
  // (Alt+V, V picks the service view).
  view_menu_ = bar->addMenu("&View");
  for (int id : {cmd::CarrierView, cmd::ServiceView}) view_menu_->addAction(actions_[id]);
  view_menu_->addSeparator();
  for (int id : {cmd::Decimal, cmd::Hex}) view_menu_->addAction(actions_[id]);
  view_menu_->addSeparator();
  view_menu_->addAction(actions_[cmd::ExpandCollapse]);
  QMenu* database = bar->addMenu("Data&base");
  for (int id : {cmd::SdbInformation, cmd::Sort, cmd::UndoSorting, cmd::DefaultValues})
    database->addAction(actions_[id]);
  QMenu* transfer = bar->addMenu("Tra&nsfer");
  for (int id : {cmd::DataFromStb, cmd::Upload, cmd::SdbUpload, cmd::Tarlo})
    transfer->addAction(actions_[id]);
  transfer->addSeparator();
  for (int id : {cmd::Compression, cmd::SingleImage, cmd::MultipleImage, cmd::Bin2Urt})
    transfer->addAction(actions_[id]);
  QMenu* options = bar->addMenu("&Options");
  for (int id : {cmd::Settings, cmd::Colour}) options->addAction(actions_[id]);
  QMenu* help = bar->addMenu("&Help");
  help->addAction(actions_[cmd::Contents]);
  help->addSeparator();
  help->addAction(actions_[cmd::About]);
}

// Rebuilds the recent entries between the Merge separator and Exit. Three remembered files, for
// example, give actions with ids 40051 to 40053, followed by a separator above Exit.
void MainFrame::rebuild_recent_menu() {
  for (QAction* a : recent_actions_) {
    file_menu_->removeAction(a);
    // deleteLater rather than delete, since this runs from inside a recent action's own triggered
    // slot when open_recent opens a file.
    a->deleteLater();
  }
  recent_actions_.clear();
  std::vector<std::string> texts = session_.recent.menu_texts();
  for (std::size_t i = 0; i < texts.size(); ++i) {
    auto* a = new QAction(QString::fromStdString(texts[i]), this);
    // command() only handles ids up to Recent4.
    int id = cmd::Recent1 + static_cast<int>(i);
    connect(a, &QAction::triggered, this, [this, id] { command(id); });
    file_menu_->insertAction(exit_action_, a);
    recent_actions_.push_back(a);
  }
  if (!texts.empty()) {
    QAction* separator = new QAction(this);
    separator->setSeparator(true);
    file_menu_->insertAction(exit_action_, separator);
    recent_actions_.push_back(separator);
  }
}

void MainFrame::build_tool_bar() {
  tool_bar_ = addToolBar("Toolbar");
  tool_bar_->setObjectName("OstraToolBar");
  tool_bar_->setIconSize(QSize(16, 16));
  // Instant buttons only pop up their menu and carry their own icon and text, since Import and
  // Merge have no action. The other buttons run their default action on a click and open the menu
  // from the arrow.
  auto drop_down = [this](int id, const QString& text, const QString& tip,
                          QStyle::StandardPixmap pixmap, std::initializer_list<int> entries,
                          bool instant) {
    auto* button = new QToolButton(tool_bar_);
    auto* menu = new QMenu(button);
    for (int e : entries) menu->addAction(actions_[e]);
    button->setMenu(menu);
    if (instant) {
      button->setPopupMode(QToolButton::InstantPopup);
      button->setIcon(style()->standardIcon(pixmap));
      button->setText(text);
      button->setToolTip(tip);
    } else {
      button->setPopupMode(QToolButton::MenuButtonPopup);
      button->setDefaultAction(actions_[id]);
    }
    button->setObjectName(QString("toolButton%1").arg(id));
    tool_bar_->addWidget(button);
  };
  tool_bar_->addSeparator();
  tool_bar_->addAction(actions_[cmd::New]);
  tool_bar_->addAction(actions_[cmd::Open]);
  tool_bar_->addAction(actions_[cmd::Save]);
  tool_bar_->addAction(actions_[cmd::Close]);
  tool_bar_->addAction(actions_[cmd::Undo]);
  tool_bar_->addAction(actions_[cmd::Redo]);
  tool_bar_->addSeparator();
  tool_bar_->addAction(actions_[cmd::Settings]);
  tool_bar_->addSeparator();
  // A click runs the ADB upload; the arrow also offers the SDB upload.
  drop_down(cmd::Upload, {}, {}, QStyle::SP_ArrowUp, {cmd::Upload, cmd::SdbUpload}, false);
  tool_bar_->addAction(actions_[cmd::DataFromStb]);
  tool_bar_->addSeparator();
  drop_down(cmd::Import, "Import", "Import", QStyle::SP_FileDialogNewFolder,
            {cmd::ImportSatcoDx, cmd::ImportDvb2000, cmd::ImportLyngsat}, true);
  tool_bar_->addAction(actions_[cmd::TextExport]);
  tool_bar_->addSeparator();
  drop_down(cmd::Merge, "Merge", "Merge", QStyle::SP_FileDialogToParent,
            {cmd::MergeSdx, cmd::MergeDvb, cmd::MergeDat, cmd::MergeBin}, true);
  tool_bar_->addSeparator();
  tool_bar_->addAction(actions_[cmd::SdbInformation]);
  tool_bar_->addAction(actions_[cmd::Sort]);
  tool_bar_->addAction(actions_[cmd::ExpandCollapse]);
  tool_bar_->addSeparator();
  tool_bar_->addAction(actions_[cmd::Tarlo]);
}

EditorWindow* MainFrame::editor() const { return editor_.data(); }

// Decides in a fixed order: Later ids are off, Editor ids ask the editor window, then the frame's
// own cases apply. Ids not listed, such as Exit, Settings or a recent entry, are always on.
bool MainFrame::command_enabled(int id) const {
  EditorWindow* ed = editor();
  if (later_command(id)) return false;
  if (editor_command(id)) return ed && ed->command_enabled(id);
  switch (id) {
    case cmd::New:
    case cmd::Open:
      return true;
    case cmd::Save:
    case cmd::SaveAs:
    case cmd::Close:
    case cmd::TextExport:
    case cmd::SdbInformation:
    case cmd::Sort:
    case cmd::Decimal:
    case cmd::Hex:
      return ed != nullptr;
    case cmd::UndoSorting:
      // Undo Sorting needs an open editor and the flag that sort() sets and undo_sorting() clears.
      return ed && session_.undo_sorting_available;
    case cmd::Undo:
      return ed && session_.context().store.journal().can_undo();
    case cmd::Redo:
      return ed && session_.context().store.journal().can_redo();
  }
  return true;
}

// Runs after every command and on window changes, deriving all action and menu state from the
// session and the editor.
void MainFrame::update_states() {
  for (auto& [id, a] : actions_) a->setEnabled(command_enabled(id));
  bool has_editor = editor() != nullptr;
  // The Edit and View menus disappear, rather than grey out, while no editor is open.
  edit_menu_->menuAction()->setVisible(has_editor);
  view_menu_->menuAction()->setVisible(has_editor);
  actions_[cmd::Hex]->setChecked(session_.number_view == NumberView::Hexadecimal);
  actions_[cmd::Decimal]->setChecked(session_.number_view == NumberView::Decimal);
  setWindowTitle(QString::fromStdString(session_.frame_title()));
  // The undo texts name the edit, e.g. "&Undo Sort\tCtrl+Z" right after a sort. Without an editor
  // they fall back to the plain text.
  const EditJournal& journal = session_.context().store.journal();
  const bool undo = editor() && journal.can_undo(), redo = editor() && journal.can_redo();
  actions_[cmd::Undo]->setText(
      undo ? QString("&Undo %1\tCtrl+Z").arg(QString::fromStdString(journal.undo_name()))
           : QString("&Undo\tCtrl+Z"));
  actions_[cmd::Redo]->setText(
      redo ? QString("&Redo %1\tCtrl+Y").arg(QString::fromStdString(journal.redo_name()))
           : QString("&Redo\tCtrl+Y"));
  actions_[cmd::Undo]->setToolTip(undo ? "Undo " + QString::fromStdString(journal.undo_name())
                                       : QString("Undo"));
  actions_[cmd::Redo]->setToolTip(redo ? "Redo " + QString::fromStdString(journal.redo_name())
                                       : QString("Redo"));
  // The editor shows its unsaved mark from the store's clean mark.
  if (EditorWindow* ed = editor()) ed->show_modified(session_.database_modified());
}

// Returns whether the open database may go. With unsaved changes, the user picks Save, Discard or
// Cancel; Save passes on save()'s result, so a failed or cancelled save keeps the database.
// Without changes, ask_when_unchanged adds the close question.
bool MainFrame::may_give_up_database(bool ask_when_unchanged) {
  if (!editor()) return true;
  if (session_.database_modified()) {
    switch (session_.messages().ask_save_discard_cancel("The database has unsaved changes.")) {
      case MessageAnswer::Save:
        return save(false);
      case MessageAnswer::Discard:
        return true;
      default:
        return false;
    }
  }
  return !ask_when_unchanged ||
         session_.messages().ask("Do you want to close application ?", MessageButtons::OkCancel);
}

// Clears current_file so the following New or Open starts without a file name; false means the
// user kept the database.
bool MainFrame::replace_editor() {
  if (!editor()) return true;
  if (!may_give_up_database(false)) return false;
  // close_without_asking skips close_guard, which would otherwise ask the same question again.
  editor()->close_without_asking();
  session_.current_file.clear();
  return true;
}

void MainFrame::command(int id) {
  // Disabled ids do nothing, whatever called this.
  if (!command_enabled(id)) return;
  EditorWindow* ed = editor();
  if (editor_command(id)) {
    // ed is not null here, since command_enabled accepts an editor command only while an editor
    // window exists.
    ed->command(id);
    update_states();
    return;
  }
  switch (id) {
    case cmd::New:
      if (replace_editor()) new_editor();
      break;
    case cmd::Open: {
      // The open database is given up before the file dialog appears, so cancelling the dialog
      // leaves no editor open.
      if (!replace_editor()) break;
      QString path = chooser_.open(this, "Open", "StaticDatabase BIN Files ( *.BIN *.bin )", "bin");
      if (!path.isEmpty()) open_file(path.toStdString());
      break;
    }
    case cmd::Save:
      save(false);
      break;
    case cmd::SaveAs:
      save(true);
      break;
    case cmd::Close:
      close_editor();
      break;
    case cmd::Exit:
      close();
      break;
    case cmd::ImportSatcoDx:
    case cmd::ImportDvb2000:
    case cmd::ImportLyngsat:
      import_list(id);
      break;
    case cmd::TextExport:
      export_text();
      break;
    case cmd::Settings:
      settings();
      break;
    case cmd::Colour:
      run_colour_dialog(this, session_, [this] {
        if (editor()) editor()->repaint_lists();
      });
      break;
    case cmd::DefaultValues:
      run_default_values_dialog(this, session_);
      break;
    case cmd::SdbInformation:
      sdb_information();
      break;
    case cmd::Sort:
      sort();
      break;
    case cmd::UndoSorting:
      undo_sorting();
      break;
    case cmd::Undo:
      // Undo and Redo are enabled only with an editor, so ed is set.
      ed->undo_edit();
      break;
    case cmd::Redo:
      ed->redo_edit();
      break;
    case cmd::About:
      run_about_dialog(this);
      break;
    case cmd::Contents:
      show_help(this);
      break;
    case cmd::Decimal:
    case cmd::Hex:
      session_.number_view = id == cmd::Hex ? NumberView::Hexadecimal : NumberView::Decimal;
      if (ed) ed->redisplay_numbers();
      break;
    default:
      // Maps Recent1..Recent4 to indices 0..3; for example, 40053 opens the third entry.
      if (id >= cmd::Recent1 && id <= cmd::Recent4) open_recent(id - cmd::Recent1);
      break;
  }
  // Runs after every frame command, since the handlers may change the editor, the file or the
  // journal.
  update_states();
}

// Returns nullptr while an editor exists. Otherwise it empties the store before creating the
// window, so the new editor starts with no data, and starts a fresh history with the old layout.
EditorWindow* MainFrame::new_editor(const QString& title_name) {
  if (editor()) return nullptr;
  session_.context().store.reset();
  auto* window = new EditorWindow(session_);
  window->set_title(title_name);
  QMdiSubWindow* sub = mdi_->addSubWindow(window);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  sub->setWindowIcon(icon(IconId::App));
  editor_ = window;
  // The editor's own close button asks the same question, including the close confirmation for an
  // unchanged database.
  window->close_guard = [this] { return may_give_up_database(true); };
  connect(window, &EditorWindow::stateChanged, this, &MainFrame::update_states);
  // editor_ clears at once, so nothing routes to the closing window; update_states is queued so it
  // runs after the close has finished.
  connect(window, &EditorWindow::closed, this, [this] {
    editor_ = nullptr;
    QMetaObject::invokeMethod(
        this, [this] { update_states(); }, Qt::QueuedConnection);
  });
  sub->showMaximized();
  window->tree()->setFocus();
  session_.current_layout = sdb::SdbLayout::Old;
  session_.program_number_note_given = false;
  session_.start_database_history();
  update_states();
  return window;
}

// Needs no open editor. On a load failure the new window closes again and false comes back. On
// success the file's detected layout, or Old when none is found, becomes the document's layout.
bool MainFrame::open_file(const std::filesystem::path& path, bool add_to_recent) {
  if (editor()) return false;
  EditorWindow* window = new_editor(QString::fromStdString(path.string()));
  if (!window->load(path)) {
    window->close_without_asking();
    update_states();
    return false;
  }
  session_.current_file = path;
  session_.current_layout = sdb::DetectBinLayout(path).value_or(sdb::SdbLayout::Old);
  session_.program_number_note_given = false;
  // The history starts again after the load, so loading is not an undoable edit.
  session_.start_database_history();
  if (add_to_recent) {
    session_.recent.add(path.string());
    rebuild_recent_menu();
  }
  update_states();
  return true;
}

bool MainFrame::close_editor() {
  EditorWindow* ed = editor();
  if (!ed) return true;
  // Closing the sub window runs the editor's close_guard, which may keep the editor open.
  if (auto* sub = qobject_cast<QMdiSubWindow*>(ed->parentWidget()))
    sub->close();
  else
    ed->close();
  if (editor()) return false;  // the user kept it open
  session_.current_file.clear();
  update_states();
  return true;
}

void MainFrame::closeEvent(QCloseEvent* event) {
  if (editor()) {
    if (!may_give_up_database(true)) {
      event->ignore();
      return;
    }
    // The question was asked above, so the editor closes without asking again.
    editor()->close_without_asking();
  }
  save_window_geometry(*this, session_.store());
  session_.exit_sequence();
  event->accept();
}

bool MainFrame::save(bool save_as) {
  DatabaseContext& context = session_.context();
  if (!editor()) return false;
  // A database without LNB records is never written.
  if (context.store.lnb_count() == 0) {
    session_.messages().error("LNB Information should be entered");
    return false;
  }
  std::filesystem::path path = session_.current_file;
  // A build whose format has no old layout always saves the new one; otherwise the document's
  // current layout is the starting choice.
  sdb::SdbLayout layout =
      sdb::has_old_layout(context.format_variant) ? session_.current_layout : sdb::SdbLayout::New;
  if (save_as || path.empty()) {
    // Both layouts are offered where the build has an old one; the document's own
    // layout comes first in the dialog.
    const bool both = sdb::has_old_layout(context.format_variant);
    const QString filter = both ? QString("%1;;%2").arg(kOldLayoutFilter, kNewLayoutFilter)
                                : QString(kNewLayoutFilter);
    *chooser_.chosen_type = both ? (layout == sdb::SdbLayout::New ? 1 : 0) : 0;
    // Before this call, *chosen_type preselects the document's layout: with both filters shown, an
    // Old document gets index 0 and a New one index 1.
    QString chosen = chooser_.save(this, save_as ? "Save As" : "Save", filter, "bin");
    if (chosen.isEmpty()) return false;
    path = chosen.toStdString();
    // A negative index, from an unmatched filter, keeps the layout chosen above.
    if (both && *chooser_.chosen_type >= 0)
      layout = *chooser_.chosen_type == 1 ? sdb::SdbLayout::New : sdb::SdbLayout::Old;
  }
  // Save runs the version dialog even when it had to ask for a path, while Save As never does;
  // cancelling the dialog ends the save without writing.
  if (!save_as && !run_sdb_version_dialog(this, session_)) return false;
  // May turn an Old save into a New one after the program number question.
  layout = layout_to_save(layout);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  bool ok = sdb::SaveBinFile(context, path, sdb::save_options_for(layout, !save_as));
  QApplication::restoreOverrideCursor();
  if (!ok) {
    session_.messages().error("Error No: -11 \n Save as BIN File");
    return false;
  }
  session_.current_file = path;
  session_.current_layout = layout;
  // Only a successful write moves the clean mark, the file name, the layout and the recent list.
  session_.mark_database_clean();
  editor()->set_title(QString::fromStdString(path.string()));
  session_.recent.add(path.string());
  rebuild_recent_menu();
  update_states();
  return true;
}

// Asks at most once per database: only for an Old save, only while program_number_note_given is
// unset, and only when the old layout would change at least one program number. For example, 3
// changed services show the question with 3, and Yes saves in the new layout. The note counts as
// given before the answer, so keeping Old is not asked again.
sdb::SdbLayout MainFrame::layout_to_save(sdb::SdbLayout wanted) {
  if (wanted != sdb::SdbLayout::Old || session_.program_number_note_given) return wanted;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  std::size_t changed = sdb::ProgramNumbersChangedByOldLayout(session_.context());
  QApplication::restoreOverrideCursor();
  if (changed == 0) return wanted;
  session_.program_number_note_given = true;
  bool take_new = session_.messages().ask(format_text(
      "The old layout keeps no program numbers: saving in it changes the program number of %zu "
      "service(s).\nSave in the new layout instead (it keeps them)?",
      changed));
  return take_new ? sdb::SdbLayout::New : sdb::SdbLayout::Old;
}

// Shows the record counts and the estimated BIN size, but only when LNBs and satellites exist.
void MainFrame::sdb_information() {
  const WorkingStore& store = session_.context().store;
  if (store.lnb_count() == 0) {
    session_.messages().error("LNB Information should be entered ");
    return;
  }
  if (store.satellite_count() == 0) {
    session_.messages().error("Satellite Information should be entered ");
    return;
  }
  std::uint64_t bytes = sdb::estimated_bin_size(store.lnb_count(), store.satellite_count(),
                                                store.carrier_count(), store.service_count());
  std::string text;
  // Up to 1024 bytes the size shows in bytes only; 1536 bytes shows as "1.50 KB ( 1536 Bytes )".
  if (bytes <= 1024)
    text = format_text(
        " Total  LNBs\t: %d \n Total  Satellites\t: %d \n Total  Carriers\t: %d \n Total  "
        "Services\t: %d \n BIN File Size\t: %d Bytes ",
        store.lnb_count(), store.satellite_count(), store.carrier_count(), store.service_count(),
        static_cast<int>(bytes));
  else
    text = format_text(
        " Total  LNBs\t: %d \n Total  Satellites\t: %d \n Total  Carriers\t: %d \n Total  "
        "Services\t: %d \n BIN File Size\t: %.2f KB ( %d Bytes )",
        store.lnb_count(), store.satellite_count(), store.carrier_count(), store.service_count(),
        static_cast<double>(bytes) / 1024.0, static_cast<int>(bytes));
  session_.messages().information_titled("SDB file information ", text);
}

// With neither satellites nor services, sorting only tells the user there is nothing to sort.
void MainFrame::sort() {
  if (session_.context().store.satellite_count() == 0 &&
      session_.context().store.service_count() == 0) {
    session_.messages().information("Add the information to sort");
    return;
  }
  // The sort (which may reorder the store while it writes the sorted file) and the
  // sorted file read back into the open editor are one edit, so Undo takes the sort
  // back like any other edit (Undo Sorting restores the file as well).
  EditScope sort_edit(session_.context().store, "Sort");
  std::optional<std::filesystem::path> target = run_sorting_dialog(this, session_, chooser_);
  // If any step fails (a cancelled dialog, a failed reload or a failed commit), the whole edit
  // rolls back and the views refresh to show the restored store.
  if (!target || !editor()->load_as_edit(*target, "Sort") || !sort_edit.commit()) {
    sort_edit.rollback();
    editor()->refresh_views();
    return;
  }
  // On success the sorted file becomes the open document, with its detected layout.
  session_.current_file = *target;
  session_.current_layout = sdb::DetectBinLayout(*target).value_or(sdb::SdbLayout::Old);
  session_.mark_database_clean();  // the store is what the sorted file holds
  session_.undo_sorting_available = true;
  editor()->set_title(QString::fromStdString(target->string()));
  session_.recent.add(target->string());
  rebuild_recent_menu();
  update_states();
}

// Replaces the current file with the working folder's UndoSorting.bin and reopens it; nothing
// happens without a current file or that backup.
void MainFrame::undo_sorting() {
  std::filesystem::path undo = session_.working_folder() / "UndoSorting.bin";
  std::filesystem::path target = session_.current_file;
  if (target.empty() || !std::filesystem::exists(undo)) return;
  // The editor closes before the copy, and open_file below needs no editor open.
  editor()->close_without_asking();
  std::error_code error;
  std::filesystem::copy_file(undo, target, std::filesystem::copy_options::overwrite_existing,
                             error);
  if (error) {
    session_.messages().error(kFileAccessError);
    return;
  }
  open_file(target);
  // The flag clears after the reopen, so Undo Sorting is offered again only after the next sort.
  session_.undo_sorting_available = false;
}

// number is 0-based. An index past the list is ignored, and a missing file is reported before the
// open database is given up.
void MainFrame::open_recent(int number) {
  if (static_cast<std::size_t>(number) >= session_.recent.paths.size()) return;
  std::filesystem::path path = session_.recent.paths[static_cast<std::size_t>(number)];
  if (!std::filesystem::exists(path)) {
    session_.messages().warning("File Path (or) File does not exist");
    return;
  }
  if (!replace_editor()) return;
  open_file(path);
}

void MainFrame::import_list(int id) {
  // run_list_import is told whether a database is open; its result says whether the BIN file is
  // temporary.
  std::optional<ImportResult> result =
      run_list_import(this, session_, chooser_, id, editor() != nullptr);
  if (!result) return;
  std::error_code ignored;
  if (result->temporary) {
    // Only made while a database is open: the import takes its place as one edit, so
    // Undo brings it back, nothing is lost and nothing needs asking. The file on disk
    // keeps the old database (and the document its layout) until the user saves.
    if (editor()) editor()->load_as_edit(result->bin_file, "Import");
    // The temporary file is removed whether or not the load succeeded; a removal error is ignored.
    std::filesystem::remove(result->bin_file, ignored);
    update_states();
    return;
  }
  // Without a temporary file, the import replaces the open database after the usual
  // unsaved-changes question.
  if (!replace_editor()) return;
  open_file(result->bin_file);
}

void MainFrame::export_text() { run_text_export(this, session_, chooser_); }

void MainFrame::settings() {
  // The settings dialog is told whether an editor window is open.
  bool child_open = !mdi_->subWindowList().isEmpty();
  if (run_settings_dialog(this, session_, child_open) && editor()) editor()->redisplay_numbers();
  // The title is rebuilt whether or not the dialog was accepted.
  setWindowTitle(QString::fromStdString(session_.frame_title()));
}

}  // namespace ostra::ui
