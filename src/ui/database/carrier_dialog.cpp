// "Carrier Information": name, frequency, polarization, symbol rate, FEC and the
// factory flag (new carriers take the skew of the default values; it is not edited here).
#include <QDialog>

#include "ui/database/dialog_support.h"
#include "ui/database/record_dialogs.h"
#include "ui/editor/record_texts.h"
#include "ui/frame/app_session.h"
#include "ui_carrier_dialog.h"

namespace ostra::ui {

// An index at or past the carrier count gives an error and no dialog; otherwise a copy of the
// record is edited, and the store is never written here.
std::optional<CarrierRecord> run_carrier_dialog(QWidget* parent, AppSession& session,
                                                std::uint32_t carrier) {
  DatabaseContext& context = session.context();
  if (carrier >= context.store.carrier_count()) {
    session.messages().error("Error No: -5 \n Cann't Read Carrier Info");
    return std::nullopt;
  }
  CarrierRecord record = context.store.get<CarrierRecord>(carrier);

  QDialog dialog(parent);
  Ui::CarrierDialog ui;
  ui.setupUi(&dialog);
  ui.carrierName->setText(name_text(record.name));
  // textEdited fires only on user edits, so the text set above is not filtered; name_bytes checks
  // the whole name again on OK.
  make_name_field(ui.carrierName, session.messages());
  ui.frequency->setText(QString::number(record.frequency));
  fill_combo(ui.polarization, polarization_list(), record.polarization);
  ui.symbolRate->setText(QString::number(record.symbol_rate));
  fill_combo(ui.fec, fec_list(), record.fec);
  ui.factoryDefault->setChecked(record.factory_default != 0);
  QObject::connect(ui.closeButton, &QPushButton::clicked, &dialog, &QDialog::reject);
  std::optional<CarrierRecord> result;
  QObject::connect(ui.okButton, &QPushButton::clicked, &dialog, [&] {
    std::optional<std::string> name = name_bytes(ui.carrierName, session.messages());
    if (!name) return;
    CarrierFields fields{*name, text_of(ui.frequency), text_of(ui.symbolRate)};
    // A failed check keeps the dialog open and focuses the named field: the frequency, the symbol
    // rate, or the name for any other field.
    CheckResult check = CheckCarrierFields(fields, session.messages());
    if (!check) {
      QWidget* field =
          check.focus == DialogField::CarrierFrequency ? static_cast<QWidget*>(ui.frequency)
          : check.focus == DialogField::SymbolRate     ? static_cast<QWidget*>(ui.symbolRate)
                                                       : static_cast<QWidget*>(ui.carrierName);
      focus_field(field, check.select_field);
      return;
    }
    // Starting from the stored record keeps the fields the form does not show at their stored
    // values.
    CarrierRecord next = record;
    next.name.assign(fields.name);
    // The texts have passed CheckCarrierFields, so they are read as decimal numbers.
    next.frequency = static_cast<std::uint32_t>(decimal_value(fields.frequency));
    next.polarization = static_cast<std::uint8_t>(ui.polarization->currentIndex());
    next.symbol_rate = static_cast<std::uint32_t>(decimal_value(fields.symbol_rate));
    next.fec = static_cast<std::uint8_t>(ui.fec->currentIndex());
    next.factory_default = ui.factoryDefault->isChecked() ? 1 : 0;
    result = next;
    dialog.accept();
  });
  // result stays empty unless OK passes every check, so Close returns nothing.
  dialog.exec();
  return result;
}

}  // namespace ostra::ui
