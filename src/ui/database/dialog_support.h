// Small helpers the dialogs share: filling value lists, reading texts, moving the focus
// to the field a check names, and the PID entry filter on a line edit.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QObject>
#include <string>

#include "database/field_checks.h"
#include "database/working_store.h"

namespace ostra::ui {

void fill_combo(QComboBox* box, const QStringList& items, int selected);
std::string text_of(const QLineEdit* edit);
// "LNB %d" for each LNB of the store ("LNB 1" alone when there is none).
QStringList lnb_entries(const WorkingStore& store);
// Gives the field the focus (and selects its text when asked).
void focus_field(QWidget* field, bool select_all = false);

// Keeps a PID field to the characters it takes: remembers and selects its text on
// focus, puts the last good text back on a bad change, undoes emptying on leaving.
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
};

}  // namespace ostra::ui
