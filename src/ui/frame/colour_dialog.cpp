/*
 * Runs the modal list colour dialog over the session's six colours. Each swatch button and its
 * sample label are painted from session.colours. A click opens QColorDialog, writes the chosen
 * colour straight into the session and calls changed, so the lists repaint at once. OK writes all
 * six to the settings store. Close only rejects, so colours chosen before it stay in effect for
 * this run but are not stored.
 */
#include "ui/frame/colour_dialog.h"

#include <QColorDialog>
#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include "ui/frame/app_session.h"
#include "ui_colour_dialog.h"

namespace ostra::ui {

namespace {
// Red sits in the low byte: 0x0000FF unpacks to red 255, green 0, blue 0.
QColor to_qcolor(std::uint32_t v) {
  return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF));
}
std::uint32_t from_qcolor(const QColor& c) {
  return rgb_value(static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                   static_cast<std::uint8_t>(c.blue()));
}
}  // namespace

void run_colour_dialog(QWidget* parent, AppSession& session, const std::function<void()>& changed) {
  QDialog dialog(parent);
  Ui::ColourDialog ui;
  ui.setupUi(&dialog);
  ui.okButton->setToolTip("Click to set current color");
  // Both arrays follow the ListColour order, so index i names the same colour here, in values and
  // in kColourNames.
  QPushButton* swatches[] = {ui.actSatellite, ui.inactSatellite, ui.actCarrier, ui.inactCarrier, ui.tvService, ui.radioService};
  QLabel* labels[] = {ui.actSatelliteLabel, ui.inactSatelliteLabel, ui.actCarrierLabel, ui.inactCarrierLabel,
                      ui.tvServiceLabel, ui.radioServiceLabel};
  auto paint = [&](int i) {
    QString name = to_qcolor(session.colours.values[static_cast<std::size_t>(i)]).name();
    swatches[i]->setStyleSheet(QString("QPushButton { background: %1; min-width: 60px; }").arg(name));
    labels[i]->setStyleSheet(QString("QLabel { color: %1; background: white; padding: 1px 4px; }").arg(name));
  };
  for (int i = 0; i < 6; ++i) {
    paint(i);
    // The slot captures the local arrays by reference, which holds because it only fires inside
    // dialog.exec() and its connection ends with the dialog.
    QObject::connect(swatches[i], &QPushButton::clicked, &dialog, [&, i] {
      // The 16 custom colours of QColorDialog are kept while the program runs.
      QColor chosen = QColorDialog::getColor(to_qcolor(session.colours.values[static_cast<std::size_t>(i)]), &dialog);
      // A cancelled chooser returns an invalid colour, and the value stays untouched.
      if (!chosen.isValid()) return;
      session.colours.values[static_cast<std::size_t>(i)] = from_qcolor(chosen);
      paint(i);
      if (changed) changed();
    });
  }
  QObject::connect(ui.closeButton, &QPushButton::clicked, &dialog, &QDialog::reject);
  QObject::connect(ui.okButton, &QPushButton::clicked, &dialog, [&] {
    WriteColours(session.store(), session.colours);
    dialog.accept();
  });
  dialog.exec();
}

}  // namespace ostra::ui
