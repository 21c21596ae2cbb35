// The frame window: menus, accelerators and toolbar, the MDI area with the one editor
// window, command routing (the frame's own commands here, the rest to the active
// editor), file open/save/close, recent files and the exit sequence.
#pragma once

#include <QMainWindow>
#include <QPointer>

#include "sdb/bin_file.h"
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

class QMdiArea;
class QMenu;
class QToolBar;
class QAction;

namespace ostra::ui {

class AppSession;
class EditorWindow;

// The file dialogs of the frame, replaceable so that tests can answer them.
struct FileChooser {
  // Returns the chosen path, or empty when cancelled.
  std::function<QString(QWidget* parent, const QString& title, const QString& filter, const QString& suffix)> open;
  std::function<QString(QWidget* parent, const QString& title, const QString& filter, const QString& suffix)> save;
  // Where a filter offers several file types (separated by ";;"), the save dialog
  // leaves the index of the chosen one here; -1 when the dialog did not say.
  std::shared_ptr<int> chosen_type = std::make_shared<int>(-1);
  static FileChooser dialogs();
};

class MainFrame : public QMainWindow {
  Q_OBJECT
 public:
  explicit MainFrame(AppSession& session);
  ~MainFrame() override;

  AppSession& session() { return session_; }
  FileChooser& file_chooser() { return chooser_; }
  // Routes a command as a menu entry, toolbar button or key does.
  void command(int id);
  bool command_enabled(int id) const;
  QAction* action(int id) const;
  QToolBar* tool_bar() const { return tool_bar_; }
  QMenu* file_menu() const { return file_menu_; }

  // The editor window, when one is open.
  EditorWindow* editor() const;
  // New editor window on a reset store.
  EditorWindow* new_editor(const QString& title_name = {});
  // Opens a database file into a new editor window; false when one is open or it fails.
  bool open_file(const std::filesystem::path& path, bool add_to_recent = true);
  // Closes the editor window as the Close command does (asking first).
  bool close_editor();
  void update_states();
  void rebuild_recent_menu();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void build_actions();
  void build_menus();
  void build_tool_bar();
  // Saves the open database; false when it was not saved (cancelled or failed).
  bool save(bool save_as);
  // Before the open database is given up: unsaved changes get "Save / Discard / Cancel";
  // an unchanged database gets the program's own close question when asked for. True
  // when the database may go.
  bool may_give_up_database(bool ask_when_unchanged);
  // Closes the editor window for New, Open or a recent file, asking first when the
  // database has unsaved changes; false when the user kept it.
  bool replace_editor();
  // The layout a save writes: the document's own, unless an old-layout save would
  // change program numbers and the user takes the new layout instead (asked once per
  // document).
  sdb::SdbLayout layout_to_save(sdb::SdbLayout wanted);
  void sdb_information();
  void sort();
  void undo_sorting();
  void open_recent(int number);
  void import_list(int id);
  void export_text();
  void settings();

  AppSession& session_;
  FileChooser chooser_;
  QMdiArea* mdi_ = nullptr;
  QToolBar* tool_bar_ = nullptr;
  QMenu* file_menu_ = nullptr;
  QMenu* edit_menu_ = nullptr;
  QMenu* view_menu_ = nullptr;
  QAction* exit_action_ = nullptr;
  std::vector<QAction*> recent_actions_;
  std::map<int, QAction*> actions_;
  QPointer<EditorWindow> editor_;
};

}  // namespace ostra::ui
