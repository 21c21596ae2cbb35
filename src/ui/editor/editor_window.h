// The editor window: the one open database as a tree of categories and records beside
// a record list, with the information panel, the summary lines and the view buttons.
// Keys, popup menus and the frame's menu commands become the editing operations of the
// core; after each the tree, list and summary are re-read from the working store.
#pragma once

#include <QPointer>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "database/record_operations.h"
#include "ui/editor/record_list_model.h"
#include "ui/editor/tree_model.h"

class QTreeView;
class QTableView;
class QTableWidget;
class QGroupBox;
class QLabel;
class QRadioButton;
class QSplitter;

namespace ostra::ui {

class AppSession;

enum class Pane { Tree, List };
enum class SatelliteView { Carriers, Services };

class EditorWindow : public QWidget {
  Q_OBJECT
 public:
  EditorWindow(AppSession& session, QWidget* parent = nullptr);

  // Loads a database file into the (freshly reset) store; false after the message.
  bool load(const std::filesystem::path& path);
  // Reads a database file into the open store as one undoable edit (a sort or an import
  // over the open database); false after the message, with the store as it was.
  bool load_as_edit(const std::filesystem::path& path, const std::string& edit_name);
  // Runs an editor command from the frame, a key or a popup; ignored when not enabled.
  void command(int id);
  bool command_enabled(int id) const;
  // Edit > Undo and Redo: the last edit taken back or done again, the views re-read.
  void undo_edit();
  void redo_edit();
  // Closes without asking (Undo Sorting, sorting).
  void close_without_asking();
  // The number view changed in the session.
  void redisplay_numbers();
  // Re-reads tree, list and summary from the store (after a change made outside the
  // window's own commands).
  void refresh_views() { refresh_after_edit(); }
  // The colours changed.
  void repaint_lists();
  void set_title(const QString& file_name);
  // A leading "*" in the title while the database has unsaved changes.
  void show_modified(bool modified);
  // Asked before the window closes on the user's request; without it the window asks
  // the program's own close question.
  std::function<bool()> close_guard;

  // For the frame's SDB information and the tests.
  QTreeView* tree() const { return tree_; }
  QTableView* list() const { return list_; }
  TreeModel* tree_model() const { return tree_model_; }
  RecordListModel* list_model() const { return list_model_; }
  QTableWidget* info_panel() const { return info_; }
  QGroupBox* info_group() const { return info_group_; }
  QString summary_text(int line) const;
  Pane focus_pane() const { return pane_; }
  // Gives a pane the focus, as a click or the Tab key does.
  void set_focus_pane(Pane pane);
  TreeNode selected_node() const;
  ServiceFilter filter() const { return editor_.filter; }
  SatelliteView satellite_view() const { return satellite_view_; }
  void select_node(const QModelIndex& index);
  // The selected list rows, ascending.
  std::vector<int> selected_rows() const;
  int focused_row() const;
  RecordEditor& record_editor() { return editor_; }
  AppSession& session() { return session_; }

  // Drops, as the views deliver them (also driven by the tests).
  void drop_services(int target_row);
  void drop_tree_node(const QModelIndex& source, const QModelIndex& target);
  // Starting a drag of the list selection: refused unless it is one contiguous run.
  bool may_drag_services();

 signals:
  void stateChanged();
  // The window agreed to close (or was closed without asking).
  void closed();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void build_controls();
  void fit_info_panel();
  void on_node_selected();
  void on_list_row_changed();
  void show_node_list(const TreeNode& node);
  void show_info_for_node(const TreeNode& node);
  void show_service_info(int row);
  void set_info(const QString& title, const QStringList& headers, const QStringList& values);
  void update_summary();
  void update_filter_buttons();
  // Re-reads everything after an edit, keeping the selected node, the expanded
  // satellites and the focused row where they still exist.
  void refresh_after_edit(std::optional<TreeNode> select = std::nullopt, int list_row = -1);
  // What tells a satellite apart when its index changes (name, angle, side, position).
  std::string satellite_key(std::uint32_t satellite) const;
  std::multiset<std::string> expanded_satellites() const;
  // Called before the store changes: the next refresh reopens the satellites that were
  // open, wherever the change moved them.
  void remember_view_before_edit();
  bool handle_key(QKeyEvent* key, Pane pane);
  void popup_tree(const QPoint& pos);
  void popup_list(const QPoint& pos);

  // Commands (editor_commands.cpp)
  void do_edit();
  void do_add();
  void do_insert();
  void do_delete();
  // Asks before an LNB with satellites goes; true when it may be deleted.
  bool confirm_lnb_delete(std::uint32_t lnb);
  void do_move();
  void do_move_step(bool up);
  void do_swap();
  void do_factory_default();
  void do_expand_collapse();
  void do_detailed();
  void do_change_carrier();
  void set_filter(ServiceFilter filter);
  void set_satellite_view(SatelliteView view);
  bool need_lnb();
  // The name of the edit a command makes, for Edit > Undo ("Delete 3 Services").
  std::string edit_name(int id) const;
  // Tells the user once when the oldest edits dropped out of the undo history.
  void tell_history_cut();
  void run_command(int id);
  std::uint32_t service_carrier_of_list() const;

  // Popup commands (editor_popups.cpp)
  void mark_as(int kind, unsigned value);
  void select_where(int kind, unsigned value);
  void select_all_rows(bool invert);

  AppSession& session_;
  RecordEditor editor_;
  TreeModel* tree_model_ = nullptr;
  RecordListModel* list_model_ = nullptr;
  QTreeView* tree_ = nullptr;
  QTableView* list_ = nullptr;
  QTableWidget* info_ = nullptr;
  QGroupBox* info_group_ = nullptr;
  QLabel* summary_[3] = {};
  QRadioButton* tv_ = nullptr;
  QRadioButton* radio_ = nullptr;
  QRadioButton* tv_radio_ = nullptr;
  QRadioButton* carrier_button_ = nullptr;
  QRadioButton* service_button_ = nullptr;
  Pane pane_ = Pane::Tree;
  SatelliteView satellite_view_ = SatelliteView::Carriers;
  bool force_close_ = false;
  std::optional<std::multiset<std::string>> expanded_before_edit_;
  QString title_;
  bool shown_modified_ = false;
  bool restoring_ = false;
};

}  // namespace ostra::ui
