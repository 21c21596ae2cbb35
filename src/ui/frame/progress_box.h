// The progress box of long file operations ("Please Wait... ( Opening BIN File )"):
// a QProgressDialog shown with the wait cursor while the operation runs.
#pragma once

#include <QPointer>
#include <QProgressDialog>

#include "base/progress.h"

namespace ostra::ui {

class ProgressBox : public Progress {
 public:
  void set_parent(QWidget* parent) { parent_ = parent; }
  void begin(const std::string& caption, std::uint64_t range) override;
  void set_position(std::uint64_t position) override;
  void finish() override;

 private:
  QPointer<QWidget> parent_;
  QProgressDialog* dialog_ = nullptr;
  std::uint64_t range_ = 0;
};

}  // namespace ostra::ui
