/*
 * Runs the modal sort dialog. The user picks one key and one direction for each of three levels:
 * satellites, carriers and services. Sort or Save As reads those widgets into SortOptions at the
 * moment of the click and passes them, with a target path, to sdb::SortDatabase. The update lambda
 * enables a key only under a checked level, and a direction group only under the chosen key. A
 * successful sort closes the dialog and returns the path written. A cancelled file choice or a
 * failed sort keeps the dialog open.
 */
#include "ui/database/sorting_dialog.h"

#include <QApplication>
#include <QDialog>

#include "sdb/sorted_save.h"
#include "ui/frame/app_session.h"
#include "ui/frame/main_frame.h"
#include "ui_sorting_dialog.h"

namespace ostra::ui {

std::optional<std::filesystem::path> run_sorting_dialog(QWidget* parent, AppSession& session, FileChooser& chooser) {
  QDialog dialog(parent);
  Ui::SortingDialog ui;
  ui.setupUi(&dialog);
  ui.progress->setRange(0, 100);
  ui.progress->setValue(0);
  // Defaults: the first key and the first direction of each level.
  for (QRadioButton* b : {ui.satByName, ui.satNameAZ, ui.satEast, ui.satAngleAsc, ui.carByName, ui.carNameAZ,
                          ui.carFrequencyAsc, ui.carSymbolRateAsc, ui.svcByName, ui.svcNameAZ, ui.svcFtaFirst,
                          ui.svcTvFirst})
    b->setChecked(true);
  // Each row ties a key radio to its level checkbox and to the widget holding that key's direction
  // radios.
  struct KeyRow { QCheckBox* level; QRadioButton* key; QWidget* directions; };
  const KeyRow rows[] = {
      {ui.satelliteSort, ui.satByName, ui.satNameDirection}, {ui.satelliteSort, ui.satByEastWest, ui.satEastWestDirection},
      {ui.satelliteSort, ui.satByAngle, ui.satAngleDirection}, {ui.carrierSort, ui.carByName, ui.carNameDirection},
      {ui.carrierSort, ui.carByFrequency, ui.carFrequencyDirection}, {ui.carrierSort, ui.carBySymbolRate, ui.carSymbolRateDirection},
      {ui.serviceSort, ui.svcByName, ui.svcNameDirection}, {ui.serviceSort, ui.svcByScramble, ui.svcScrambleDirection},
      {ui.serviceSort, ui.svcByType, ui.svcTypeDirection}};
  // A level's keys only while its box is set; a key's directions only while it is chosen.
  auto update = [&] {
    for (const KeyRow& r : rows) {
      r.key->setEnabled(r.level->isChecked());
      r.directions->setEnabled(r.level->isChecked() && r.key->isChecked());
    }
  };
  // Both signals of every row call update, and update re-checks all rows, so toggling any level or
  // key refreshes the whole dialog.
  for (const KeyRow& r : rows) {
    QObject::connect(r.level, &QCheckBox::toggled, &dialog, update);
    QObject::connect(r.key, &QRadioButton::toggled, &dialog, update);
  }
  // Called once so the enabled states match the defaults before any toggle happens.
  update();

  auto options = [&] {
    SortOptions o;
    o.satellites.enabled = ui.satelliteSort->isChecked();
    o.satellites.key = ui.satByName->isChecked() ? SatelliteSortKey::Name
                       : ui.satByEastWest->isChecked() ? SatelliteSortKey::EastWest : SatelliteSortKey::Angle;
    // The direction is 2 when the second radio of the chosen key's pair is checked, and 1
    // otherwise. Only the chosen key's pair is read; the other keys' radios are ignored.
    o.satellites.direction = (o.satellites.key == SatelliteSortKey::Name ? ui.satNameZA
                              : o.satellites.key == SatelliteSortKey::EastWest ? ui.satWest : ui.satAngleDesc)->isChecked() ? 2 : 1;
    o.carriers.enabled = ui.carrierSort->isChecked();
    o.carriers.key = ui.carByName->isChecked() ? CarrierSortKey::Name
                     : ui.carByFrequency->isChecked() ? CarrierSortKey::Frequency : CarrierSortKey::SymbolRate;
    o.carriers.direction = (o.carriers.key == CarrierSortKey::Name ? ui.carNameZA
                            : o.carriers.key == CarrierSortKey::Frequency ? ui.carFrequencyDesc : ui.carSymbolRateDesc)->isChecked() ? 2 : 1;
    o.services.enabled = ui.serviceSort->isChecked();
    o.services.key = ui.svcByName->isChecked() ? ServiceSortKey::Name
                     : ui.svcByScramble->isChecked() ? ServiceSortKey::Scramble : ServiceSortKey::Type;
    o.services.direction = (o.services.key == ServiceSortKey::Name ? ui.svcNameZA
                            : o.services.key == ServiceSortKey::Scramble ? ui.svcScrambledFirst : ui.svcRadioFirst)->isChecked() ? 2 : 1;
    return o;
  };

  std::optional<std::filesystem::path> result;
  // Sort writes to the session's current file and asks for a path only when there is none; Save As
  // always asks. An empty choice returns without sorting.
  auto run = [&](bool save_as) {
    std::filesystem::path target = session.current_file;
    if (save_as || target.empty()) {
      QString chosen = chooser.save(&dialog, save_as ? "Save As" : "Save", "StaticDatabase BIN Files ( *.BIN *.bin )", "bin");
      if (chosen.isEmpty()) return;
      target = chosen.toStdString();
    }
    ui.progress->setValue(10);
    // The wait cursor is pushed before the blocking sort and popped after it. The bar is set to 10
    // before the call and 100 after it, with no steps in between.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool sorted = sdb::SortDatabase(session.context(), options(), target);
    QApplication::restoreOverrideCursor();
    ui.progress->setValue(100);
    // On failure the bar is left at 100 and the dialog stays open; result is set only after a
    // successful sort.
    if (!sorted) return;
    result = target;
    dialog.accept();
  };
  ui.sortButton->setToolTip("Sort SDB information ");
  ui.saveAsButton->setToolTip("Sort to save as separate SDB file");
  QObject::connect(ui.sortButton, &QPushButton::clicked, &dialog, [&] { run(false); });
  QObject::connect(ui.saveAsButton, &QPushButton::clicked, &dialog, [&] { run(true); });
  QObject::connect(ui.closeButton, &QPushButton::clicked, &dialog, &QDialog::reject);
  dialog.exec();
  return result;
}

}  // namespace ostra::ui
