#include "ui/database/dialog_support.h"

#include <QEvent>
#include <QTimer>

namespace ostra::ui {

void fill_combo(QComboBox* box, const QStringList& items, int selected) {
  box->clear();
  box->addItems(items);
  box->setCurrentIndex(selected >= 0 && selected < items.size() ? selected : 0);
}

std::string text_of(const QLineEdit* edit) { return edit->text().toStdString(); }

void focus_field(QWidget* field, bool select_all) {
  if (!field) return;
  field->setFocus(Qt::OtherFocusReason);
  if (auto* edit = qobject_cast<QLineEdit*>(field); edit && select_all) edit->selectAll();
}

PidEntryFilter::PidEntryFilter(QLineEdit* edit, PidEntryMode mode) : QObject(edit), edit_(edit), mode_(mode) {
  state_.last_good = edit->text().toStdString();
  edit->installEventFilter(this);
  connect(edit, &QLineEdit::textEdited, this, [this](const QString& text) {
    std::string shown = FilterPidEntry(text.toStdString(), state_, mode_);
    if (shown != text.toStdString()) edit_->setText(QString::fromStdString(shown));
  });
}

bool PidEntryFilter::eventFilter(QObject*, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    PidFocusGained(edit_->text().toStdString(), state_);
    QTimer::singleShot(0, edit_, [e = edit_] { e->selectAll(); });
  } else if (event->type() == QEvent::FocusOut) {
    std::string shown = PidFocusLost(edit_->text().toStdString(), state_);
    if (shown != edit_->text().toStdString()) edit_->setText(QString::fromStdString(shown));
  }
  return false;
}

}  // namespace ostra::ui
