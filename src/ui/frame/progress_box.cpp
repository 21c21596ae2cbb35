/*
 * Shows one QProgressDialog at a time, converting positions against the begun range into percent,
 * with the wait cursor held from begin until finish.
 */
#include "ui/frame/progress_box.h"

#include <QApplication>

namespace ostra::ui {

void ProgressBox::begin(const std::string& caption, std::uint64_t range) {
  // An unfinished earlier box is closed first, keeping the override cursor balanced.
  finish();
  range_ = range == 0 ? 1 : range;
  dialog_ = new QProgressDialog(parent_.data());
  dialog_->setWindowTitle(QString::fromStdString(caption));
  dialog_->setLabelText(QString::fromStdString(caption));
  dialog_->setCancelButton(nullptr);
  dialog_->setRange(0, 100);
  dialog_->setMinimumDuration(300);  // quick operations never flash a box
  dialog_->setWindowModality(Qt::ApplicationModal);
  QApplication::setOverrideCursor(Qt::WaitCursor);
}

void ProgressBox::set_position(std::uint64_t position) {
  if (!dialog_) return;
  // Positions past the range clamp to 100; with range 200, position 50 shows 25.
  dialog_->setValue(static_cast<int>(std::min<std::uint64_t>(position, range_) * 100 / range_));
}

void ProgressBox::finish() {
  if (!dialog_) return;
  delete dialog_;
  dialog_ = nullptr;
  QApplication::restoreOverrideCursor();
}

}  // namespace ostra::ui
