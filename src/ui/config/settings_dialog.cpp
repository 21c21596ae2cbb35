/*
 * Shows the Settings dialog modally and writes back to the AppSession only when OK is pressed.
 * run_settings_dialog fills every widget from the session and wires the browse buttons, the
 * compression check box and the OK and Close buttons through lambdas. Those lambdas capture its
 * locals by reference and use the dialog as their context, so the connections end with it. The OK
 * handler copies each field into the session, writes the port values into the store and saves the
 * store. The return value reports whether the PID number view changed.
 */
#include "ui/config/settings_dialog.h"

#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>

#include "config/serial_devices.h"
#include "image/ecf_file.h"
#include "ui/database/dialog_support.h"
#include "ui/frame/app_session.h"
#include "ui_settings_dialog.h"

namespace ostra::ui {

namespace {
// Shows the error through the session's messages and returns true for a path containing a space,
// so the browse handlers leave both path fields as they were; a path without a space returns false
// silently.
bool has_space(AppSession& session, const QString& path) {
  if (!path.contains(' ')) return false;
  session.messages().error(path.toStdString() +
                           "\nFolder or Filename is having SPACE. Rename it and try");
  return true;
}
}  // namespace

bool run_settings_dialog(QWidget* parent, AppSession& session, bool child_open) {
  QDialog dialog(parent);
  Ui::SettingsDialog ui;
  ui.setupUi(&dialog);
  PortSettings& port = session.port;
  // The serial devices of this machine; any other path may be typed. Device paths do
  // not fit the five characters of a COM port name, so the name is not cut.
  for (const std::string& device : ListSerialDevices())
    ui.port->addItem(QString::fromStdString(device));
  ui.port->setEditable(true);
  ui.port->setInsertPolicy(QComboBox::NoInsert);
  ui.port->lineEdit()->setPlaceholderText("no serial device found: type its path");
  ui.port->setCurrentText(QString::fromStdString(port.port_name));
  QStringList bauds;
  for (std::size_t i = 0; i < 13; ++i) bauds << QString::number(kBaudRates[i]);
  fill_combo(ui.baudRate, bauds, port.baud_index);
  fill_combo(ui.parity, {"None", "Even", "Odd", "Mark", "Space"}, port.parity_index);
  fill_combo(ui.dataBits, {"4", "5", "6", "7", "8"}, port.data_bits_index);
  fill_combo(ui.stopBits, {"1", "1.5", "2"}, port.stop_bits_index);
  // The product type is 1-based and the list position 0-based: type 2 selects "Type 2" at position
  // 1, and fill_combo falls back to position 0 for a type outside 1 to 3.
  fill_combo(ui.productType, {"Type 1", "Type 2", "Type 3"}, session.product_type() - 1);
  fill_combo(ui.pidBase, {"Decimal", "Hex"},
             session.number_view == NumberView::Hexadecimal ? 1 : 0);
  // compression_type and compression_level are used as list positions and OK stores the positions
  // back, so a stored level of 0 shows as "1".
  fill_combo(ui.compressionType, {"Zlib", "Bin2Cod"}, session.compression_type);
  fill_combo(ui.compressionLevel, {"1", "2", "3", "4", "5", "6", "7", "8", "9"},
             session.compression_level);
  ui.compressedImage->setChecked(session.compressed_image);
  ui.swMajor->setText(QString::number(session.software_major));
  ui.swMinor->setText(QString::number(session.software_minor));
  ui.configurationPath->setText(QString::fromStdString(session.configuration_path));
  ui.parserPath->setText(QString::fromStdString(session.parser_path));
  auto load_configurations = [&](const QString& path) {
    ui.configurationList->clear();
    for (const std::string& name : image::configuration_names(path.toStdString()))
      ui.configurationList->addItem(QString::fromStdString(name));
  };
  // Names are read only when a path is already stored; the browse handler clears and reloads the
  // list for a newly chosen file.
  if (!session.configuration_path.empty()) load_configurations(ui.configurationPath->text());
  ui.productType->setEnabled(!child_open);
  auto compression_states = [&] {
    ui.compressionType->setEnabled(ui.compressedImage->isChecked());
    ui.compressionLevel->setEnabled(ui.compressedImage->isChecked());
  };
  compression_states();
  QObject::connect(ui.compressedImage, &QCheckBox::toggled, &dialog, compression_states);
  QObject::connect(ui.browseConfiguration, &QPushButton::clicked, &dialog, [&] {
    QString path = QFileDialog::getOpenFileName(&dialog, "Open a Configuration File", QString(),
                                                "Ostra Editor Configuration File ( *.ECF *.ecf )");
    if (path.isEmpty() || has_space(session, path)) return;
    ui.configurationPath->setText(path);
    load_configurations(path);
  });
  QObject::connect(ui.browseParser, &QPushButton::clicked, &dialog, [&] {
    QString path = QFileDialog::getOpenFileName(&dialog, "Open a Parser Executable File", QString(),
                                                "Parser Executable File ( *.exe )");
    if (path.isEmpty() || has_space(session, path)) return;
    ui.parserPath->setText(path);
  });
  QObject::connect(ui.closeButton, &QPushButton::clicked, &dialog, &QDialog::reject);
  // Only the OK handler sets this; Close leaves it false and the session untouched.
  bool view_changed = false;
  QObject::connect(ui.okButton, &QPushButton::clicked, &dialog, [&] {
    port.port_name = ui.port->currentText().trimmed().toStdString();
    port.baud_index = static_cast<std::uint8_t>(ui.baudRate->currentIndex());
    port.parity_index = static_cast<std::uint8_t>(ui.parity->currentIndex());
    port.data_bits_index = static_cast<std::uint8_t>(ui.dataBits->currentIndex());
    port.stop_bits_index = static_cast<std::uint8_t>(ui.stopBits->currentIndex());
    // While a child window is open the box stays disabled, and change_product_type is not called
    // at all.
    if (ui.productType->isEnabled())
      session.change_product_type(ui.productType->currentIndex() + 1);
    NumberView view =
        ui.pidBase->currentIndex() == 1 ? NumberView::Hexadecimal : NumberView::Decimal;
    // Compared before the assignment below, so it tells whether the user switched between decimal
    // and hexadecimal.
    view_changed = view != session.number_view;
    session.number_view = view;
    session.compressed_image = ui.compressedImage->isChecked();
    session.compression_type = ui.compressionType->currentIndex();
    session.compression_level = ui.compressionLevel->currentIndex();
    session.software_major = static_cast<int>(decimal_value(text_of(ui.swMajor)));
    session.software_minor = static_cast<int>(decimal_value(text_of(ui.swMinor)));
    session.configuration_path = ui.configurationPath->text().toStdString();
    session.parser_path = ui.parserPath->text().toStdString();
    // The port values go into the store before save(), so the saved copy includes them.
    ReadWriteCOMPortValuesToReg(session.store(), port, RegistryMode::Write);
    session.store().save();
    dialog.accept();
  });
  dialog.exec();
  return view_changed;
}

}  // namespace ostra::ui
