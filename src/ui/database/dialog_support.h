// Small helpers the dialogs share: filling value lists, reading texts, moving the focus
// to the field a check names, and the PID entry filter on a line edit.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QObject>
#include <optional>
#include <string>

#include "base/messages.h"
#include "database/field_checks.h"
#include "database/working_store.h"

namespace ostra::ui {

void fill_combo(QComboBox* box, const QStringList& items, int selected);
std::string text_of(const QLineEdit* edit);
// "LNB %d" for each LNB of the store ("LNB 1" alone when there is none).
QStringList lnb_entries(const WorkingStore& store);
// Name fields hold the receiver's single-byte Latin-1 names. A character Latin-1
// cannot hold is taken out again as it is typed or pasted, with a warning.
void make_name_field(QLineEdit* edit, Messenger& messages);
// The field's name as the bytes the record stores; empty (after the warning, with the
// focus on the field) when it holds a character Latin-1 cannot hold.
std::optional<std::string> name_bytes(QLineEdit* edit, Messenger& messages);

// Gives the field the focus (and selects its text when asked).
void focus_field(QWidget* field, bool select_all = false);

// Keeps a PID field to the characters it takes: remembers and selects its text on
// focus, puts the last good text back on a bad change, and, when the field is left
// empty, undoes the edit that emptied it (the text the user last had there, not the
// one it had when it got the focus).
class PidEntryFilter : public QObject {
  Q_OBJECT
 public:
  PidEntryFilter(QLineEdit* edit, PidEntryMode mode);
  void set_mode(PidEntryMode mode) { mode_ = mode; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLineEdit* edit_;
  PidEntryMode mode_;
  PidEntryState state_;
  QString before_emptied_;
};

// A PCR PID the receiver cannot hold (above 8192) asks, as the video and audio PIDs do.
bool pcr_pid_out_of_range(const std::string& text, NumberView view);

}  // namespace ostra::ui
