// "LNB Information": the full form for product type 2, the short one (type, the
// frequencies, power and DiSEqC 1.0) for product types 1 and 3.
#include <QDialog>

#include "ui/database/dialog_support.h"
#include "ui/database/record_dialogs.h"
#include "ui/editor/record_texts.h"
#include "ui/frame/app_session.h"
#include "ui_lnb_dialog.h"

namespace ostra::ui {

// An index at or past the LNB count gives an error and no dialog; otherwise a copy of the record
// is edited and returned only on OK.
std::optional<LnbRecord> run_lnb_dialog(QWidget* parent, AppSession& session, std::uint32_t lnb) {
  DatabaseContext& context = session.context();
  const int type = context.product_type;
  if (lnb >= context.store.lnb_count()) {
    session.messages().error("Error No: -5 \n Cann't Read LNB Info");
    return std::nullopt;
  }
  LnbRecord record = context.store.get<LnbRecord>(lnb);

  QDialog dialog(parent);
  Ui::LnbDialog ui;
  ui.setupUi(&dialog);
  fill_combo(ui.lnbType, lnb_type_list(type), record.lnb_type);
  ui.lowFrequency->setText(QString::number(record.low_frequency));
  ui.highFrequency->setText(QString::number(record.high_frequency));
  fill_combo(ui.lnbPower, power_list(), record.power ? 1 : 0);
  fill_combo(ui.diseqc10, diseqc10_list(type), record.switches.diseqc10);
  fill_combo(ui.diseqc11, diseqc11_list(), record.switches.diseqc11);
  fill_combo(ui.toneBurst, tone_burst_list(), record.switches.tone_burst);
  fill_combo(ui.repeat, repeat_list(), record.switches.repeat);
  fill_combo(ui.tone22k, tone_22k_list(), record.switches.tone_22k);
  // Only product type 2 shows the diseqc11, toneBurst, repeat and tone22k rows; on the short form
  // they are hidden and OK does not read them.
  const bool full = type == 2;
  for (QWidget* w : {static_cast<QWidget*>(ui.diseqc11), static_cast<QWidget*>(ui.diseqc11Label),
                     static_cast<QWidget*>(ui.toneBurst), static_cast<QWidget*>(ui.toneBurstLabel),
                     static_cast<QWidget*>(ui.repeat), static_cast<QWidget*>(ui.repeatLabel),
                     static_cast<QWidget*>(ui.tone22k), static_cast<QWidget*>(ui.tone22kLabel)})
    w->setVisible(full);
  // On the full form tone22k starts enabled unless the stored LNB type is 3; a type chosen later
  // uses the preset's tone_22k_enabled instead.
  if (full) ui.tone22k->setEnabled(record.lnb_type != 3);
  ui.okButton->setToolTip("Click to update LNB record.");

  // activated comes only from the user, so filling the list keeps the stored frequencies; choosing
  // a type overwrites both frequency fields with the preset.
  QObject::connect(ui.lnbType, &QComboBox::activated, &dialog, [&](int position) {
    LnbPreset preset = ApplyLnbTypePreset(type, static_cast<unsigned>(position));
    ui.lowFrequency->setText(QString::number(preset.low_frequency));
    ui.highFrequency->setText(QString::number(preset.high_frequency));
    if (full) ui.tone22k->setEnabled(preset.tone_22k_enabled);
  });
  QObject::connect(ui.closeButton, &QPushButton::clicked, &dialog, &QDialog::reject);
  std::optional<LnbRecord> result;
  QObject::connect(ui.okButton, &QPushButton::clicked, &dialog, [&] {
    // Only the two frequencies are checked, for this product type; a failure focuses the high
    // frequency when the check names it, otherwise the low one.
    CheckResult check = CheckLnbFields({text_of(ui.lowFrequency), text_of(ui.highFrequency)}, type,
                                       session.messages());
    if (!check) {
      focus_field(check.focus == DialogField::HighFrequency ? ui.highFrequency : ui.lowFrequency,
                  check.select_field);
      return;
    }
    // Starting from the stored record keeps every field the form does not set.
    LnbRecord next = record;
    next.lnb_type = static_cast<std::uint8_t>(ui.lnbType->currentIndex());
    next.low_frequency = static_cast<std::uint16_t>(decimal_value(text_of(ui.lowFrequency)));
    next.high_frequency = static_cast<std::uint16_t>(decimal_value(text_of(ui.highFrequency)));
    next.power = ui.lnbPower->currentIndex() == 1;
    next.switches.diseqc10 = static_cast<std::uint8_t>(ui.diseqc10->currentIndex());
    if (full) {
      next.switches.diseqc11 = static_cast<std::uint8_t>(ui.diseqc11->currentIndex());
      next.switches.tone_burst = static_cast<std::uint8_t>(ui.toneBurst->currentIndex());
      next.switches.repeat = static_cast<std::uint8_t>(ui.repeat->currentIndex());
      next.switches.tone_22k = static_cast<std::uint8_t>(ui.tone22k->currentIndex());
    } else {
      // On the short form the switch values not on the form are set by complete_lnb_switches for
      // the product type.
      complete_lnb_switches(next, type);
    }
    result = next;
    dialog.accept();
  });
  dialog.exec();
  return result;
}

}  // namespace ostra::ui
