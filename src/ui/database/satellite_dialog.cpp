// "Satellite Information": name, LNB, side, position, angle and the factory flag.
#include <QDialog>

#include "ui/database/dialog_support.h"
#include "ui/database/record_dialogs.h"
#include "ui/editor/record_texts.h"
#include "ui/frame/app_session.h"
#include "ui_satellite_dialog.h"

namespace ostra::ui {

// Builds the LNB combo labels, numbered from 1. The max call makes at least one entry even when
// the store has no LNBs. Three LNBs give "LNB 1", "LNB 2", "LNB 3"; zero LNBs give just "LNB 1".
QStringList lnb_entries(const WorkingStore& store) {
  QStringList entries;
  for (std::uint32_t i = 0; i < std::max<std::uint32_t>(1, store.lnb_count()); ++i)
    entries << QString("LNB %1").arg(i + 1);
  return entries;
}

// Shows a modal editor for one satellite record. It returns an edited copy when OK passes the
// checks, and nullopt for an out-of-range index or Close. The store is only read here; the caller
// writes the result.
std::optional<SatelliteRecord> run_satellite_dialog(QWidget* parent, AppSession& session,
                                                    std::uint32_t satellite) {
  DatabaseContext& context = session.context();
  if (satellite >= context.store.satellite_count()) {
    session.messages().error("Invalid Record Index");
    return std::nullopt;
  }
  SatelliteRecord record = context.store.get<SatelliteRecord>(satellite);

  QDialog dialog(parent);
  Ui::SatelliteDialog ui;
  ui.setupUi(&dialog);
  ui.satelliteName->setText(name_text(record.name));
  make_name_field(ui.satelliteName, session.messages());
  fill_combo(ui.lnbIndex, lnb_entries(context.store), record.lnb_index);
  fill_combo(ui.eastWest, east_west_list(), record.east_west);
  // A zero position shows as an empty field instead of "0".
  ui.satellitePosition->setText(record.position ? QString::number(record.position) : QString());
  // The stored angle is in tenths of a degree, so 195 is shown as "19.5".
  ui.satelliteAngle->setText(QString::number(record.angle / 10.0, 'f', 1));
  ui.factoryDefault->setChecked(record.factory_default != 0);
  ui.okButton->setToolTip("Click to update satellite record.");
  // Every edit runs through FilterAngleEntry. The text is replaced only when the filter changed
  // it, so accepted keystrokes are left as typed.
  QObject::connect(ui.satelliteAngle, &QLineEdit::textEdited, &dialog, [&](const QString& text) {
    QString filtered = QString::fromStdString(FilterAngleEntry(text.toStdString()));
    if (filtered != text) ui.satelliteAngle->setText(filtered);
  });
  QObject::connect(ui.closeButton, &QPushButton::clicked, &dialog, &QDialog::reject);
  std::optional<SatelliteRecord> result;
  // A failed name read or field check leaves the dialog open, and a failed check puts focus on the
  // field it names. Otherwise the values are copied onto a copy of the loaded record, so record
  // fields the dialog does not show keep their stored values.
  QObject::connect(ui.okButton, &QPushButton::clicked, &dialog, [&] {
    std::optional<std::string> name = name_bytes(ui.satelliteName, session.messages());
    if (!name) return;
    SatelliteFields fields{*name, text_of(ui.satellitePosition), text_of(ui.satelliteAngle)};
    CheckResult check = CheckSatelliteFields(fields, session.messages());
    if (!check) {
      QWidget* field = check.focus == DialogField::SatellitePosition
                           ? static_cast<QWidget*>(ui.satellitePosition)
                       : check.focus == DialogField::SatelliteAngle
                           ? static_cast<QWidget*>(ui.satelliteAngle)
                           : static_cast<QWidget*>(ui.satelliteName);
      focus_field(field, check.select_field);
      return;
    }
    SatelliteRecord next = record;
    next.name.assign(fields.name);
    // Combo positions are stored as-is: the LNB combo row is the LNB index, and the east/west row
    // is the stored code.
    next.lnb_index = static_cast<std::uint8_t>(ui.lnbIndex->currentIndex());
    next.east_west = static_cast<std::uint8_t>(ui.eastWest->currentIndex());
    next.position = static_cast<std::uint8_t>(decimal_value(fields.position));
    next.angle = StoreSatelliteAngle(fields.angle, session.messages());
    next.factory_default = ui.factoryDefault->isChecked() ? 1 : 0;
    result = next;
    dialog.accept();
  });
  dialog.exec();
  return result;
}

}  // namespace ostra::ui
