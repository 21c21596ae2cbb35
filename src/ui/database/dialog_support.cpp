/*
 * Shared widget helpers for the record dialogs. Name fields are held to Latin-1 twice: a
 * textEdited handler strips other characters while typing, and name_bytes refuses them on OK, both
 * with the same warning. PidEntryFilter is a child object of its PID line edit. It passes each
 * typed text through FilterPidEntry with its own state and uses focus events to select the text
 * and to restore an emptied field.
 */
#include "ui/database/dialog_support.h"

#include <QEvent>
#include <QTimer>

namespace ostra::ui {

void fill_combo(QComboBox* box, const QStringList& items, int selected) {
  box->clear();
  box->addItems(items);
  // An out-of-range selection falls back to the first item: 7 or -1 with three items selects
  // position 0.
  box->setCurrentIndex(selected >= 0 && selected < items.size() ? selected : 0);
}

std::string text_of(const QLineEdit* edit) { return edit->text().toStdString(); }

namespace {
QString beyond_latin1(const QString& text) {
  QString refused;
  for (QChar c : text)
    if (c.unicode() > 0xFF) refused += c;
  return refused;
}

void warn_refused(const QString& refused, Messenger& messages) {
  messages.warning(QString("\"%1\" cannot be stored in a name.\nNames hold Latin-1 (Western "
                           "European) characters only.")
                       .arg(refused)
                       .toStdString());
}
}  // namespace

void make_name_field(QLineEdit* edit, Messenger& messages) {
  QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, &messages](const QString& text) {
    QString refused = beyond_latin1(text);
    if (refused.isEmpty()) return;
    QString kept;
    for (QChar c : text)
      if (c.unicode() <= 0xFF) kept += c;
    // The cursor moves back by the number of removed characters: a cursor at 5 in a 6-character
    // text that keeps 4 goes to 3, never below 0.
    int cursor = edit->cursorPosition() - static_cast<int>(text.size() - kept.size());
    edit->setText(kept);
    edit->setCursorPosition(std::max(0, cursor));
    warn_refused(refused, messages);
  });
}

std::optional<std::string> name_bytes(QLineEdit* edit, Messenger& messages) {
  QString text = edit->text();
  if (QString refused = beyond_latin1(text); !refused.isEmpty()) {
    warn_refused(refused, messages);
    focus_field(edit);
    return std::nullopt;
  }
  // Every character is at or below 0xFF here, so toLatin1 keeps each one as a single byte.
  QByteArray bytes = text.toLatin1();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void focus_field(QWidget* field, bool select_all) {
  if (!field) return;
  field->setFocus(Qt::OtherFocusReason);
  if (auto* edit = qobject_cast<QLineEdit*>(field); edit && select_all) edit->selectAll();
}

PidEntryFilter::PidEntryFilter(QLineEdit* edit, PidEntryMode mode)
    : QObject(edit), edit_(edit), mode_(mode) {
  state_.last_good = edit->text().toStdString();
  before_emptied_ = edit->text();
  edit->installEventFilter(this);
  connect(edit, &QLineEdit::textEdited, this, [this](const QString& text) {
    std::string shown = FilterPidEntry(text.toStdString(), state_, mode_);
    if (shown != text.toStdString()) edit_->setText(QString::fromStdString(shown));
    // Only non-empty texts are remembered, so a later focus-out can put back the text the user had
    // before emptying the field.
    if (!shown.empty()) before_emptied_ = QString::fromStdString(shown);
  });
}

bool PidEntryFilter::eventFilter(QObject*, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    PidFocusGained(edit_->text().toStdString(), state_);
    if (!edit_->text().isEmpty()) before_emptied_ = edit_->text();
    // Deferred to the event loop so the selection is made after the line edit has finished
    // handling the focus change.
    QTimer::singleShot(0, edit_, [e = edit_] { e->selectAll(); });
  } else if (event->type() == QEvent::FocusOut) {
    if (edit_->text().isEmpty()) edit_->setText(before_emptied_);
  }
  // Returning false lets the line edit handle every event as usual.
  return false;
}

bool pcr_pid_out_of_range(const std::string& text, NumberView view) {
  if (text.empty() || text == "0") return false;
  long value = pid_value(text, view);
  return value < 0 || value > static_cast<long>(kPidNone);
}

}  // namespace ostra::ui
