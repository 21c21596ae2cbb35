// The editor's two views: the tree as it is, and a record list that starts a drag only
// when the editor agrees (one contiguous run of services).
#pragma once

#include <QTableView>
#include <QTreeView>
#include <functional>

namespace ostra::ui {

using NodeTreeView = QTreeView;

class ServiceListView : public QTableView {
 public:
  using QTableView::QTableView;
  void set_drag_guard(std::function<bool()> guard) { guard_ = std::move(guard); }

 protected:
  void startDrag(Qt::DropActions actions) override {
    if (guard_ && !guard_()) return;
    QTableView::startDrag(actions);
  }

 private:
  std::function<bool()> guard_;
};

}  // namespace ostra::ui
