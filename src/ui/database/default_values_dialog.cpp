/*
 * Shows the Default Values dialog as four tab pages (LNB, satellite, carrier and service). Each
 * page is filled from the DefaultValueFields texts built from context.defaults in the session's
 * number view. Product type 2 gets the full LNB form. On OK, a copy of the starting fields is
 * filled from the widgets and passed to CheckDefaultValues with context.defaults. A failure
 * switches to the tab holding the named field and focuses it. run_default_values_dialog returns
 * true only when OK passes the check.
 */
#include "ui/database/default_values_dialog.h"

#include <QDialog>
#include <QLayout>
#include <QTabBar>

#include "ui/database/dialog_support.h"
#include "ui/editor/record_texts.h"
#include "ui/frame/app_session.h"
#include "ui_default_values_dialog.h"

namespace ostra::ui {

bool run_default_values_dialog(QWidget* parent, AppSession& session) {
  DatabaseContext& context = session.context();
  // Product type 2 shows the full LNB form; other types hide the tone22k, diseqc11, toneBurst and
  // repeat rows. The type also picks the LNB type and DiSEqC 1.0 lists and the presets.
  const int type = context.product_type;
  const NumberView view = session.number_view;
  const DefaultValueFields start = default_value_fields(context.defaults, view);

  QDialog dialog(parent);
  Ui::DefaultValuesDialog ui;
  ui.setupUi(&dialog);
  // Wide enough for every tab title: a tab behind scroll arrows is easily missed.
  const QMargins margins = dialog.layout() ? dialog.layout()->contentsMargins() : QMargins();
  dialog.setMinimumWidth(std::max(
      520, ui.pages->tabBar()->sizeHint().width() + margins.left() + margins.right() + 16));
  // LNB page
  fill_combo(ui.lnbType, lnb_type_list(type), static_cast<int>(start.lnb_type));
  ui.lowFrequency->setText(QString::fromStdString(start.frequencies.low_frequency));
  ui.highFrequency->setText(QString::fromStdString(start.frequencies.high_frequency));
  fill_combo(ui.lnbPower, power_list(), start.lnb_power ? 1 : 0);
  fill_combo(ui.tone22k, tone_22k_list(), static_cast<int>(start.tone_22k));
  fill_combo(ui.diseqc10, diseqc10_list(type), static_cast<int>(start.diseqc10));
  fill_combo(ui.diseqc11, diseqc11_list(), static_cast<int>(start.diseqc11));
  fill_combo(ui.toneBurst, tone_burst_list(), static_cast<int>(start.tone_burst));
  fill_combo(ui.repeat, repeat_list(), static_cast<int>(start.repeat));
  const bool full = type == 2;
  for (QWidget* w : {static_cast<QWidget*>(ui.tone22k), static_cast<QWidget*>(ui.tone22kLabel),
                     static_cast<QWidget*>(ui.diseqc11), static_cast<QWidget*>(ui.diseqc11Label),
                     static_cast<QWidget*>(ui.toneBurst), static_cast<QWidget*>(ui.toneBurstLabel),
                     static_cast<QWidget*>(ui.repeat), static_cast<QWidget*>(ui.repeatLabel)})
    w->setVisible(full);
  // activated comes only from the user, so filling the list above does not replace the stored
  // frequencies with a preset.
  QObject::connect(ui.lnbType, &QComboBox::activated, &dialog, [&](int position) {
    LnbPreset preset = ApplyLnbTypePreset(type, static_cast<unsigned>(position));
    ui.lowFrequency->setText(QString::number(preset.low_frequency));
    ui.highFrequency->setText(QString::number(preset.high_frequency));
    if (full) ui.tone22k->setEnabled(preset.tone_22k_enabled);
  });
  // Satellite page
  fill_combo(ui.lnbIndex, lnb_entries(context.store), static_cast<int>(start.lnb_index));
  fill_combo(ui.eastWest, east_west_list(), static_cast<int>(start.east_west));
  ui.satellitePosition->setText(QString::fromStdString(start.position));
  ui.satelliteAngle->setText(QString::fromStdString(start.angle));
  ui.satelliteFactoryDefault->setChecked(start.satellite_factory_default);
  // Carrier page
  ui.carrierFrequency->setText(QString::fromStdString(start.frequency));
  fill_combo(ui.polarization, polarization_list(), static_cast<int>(start.polarization));
  ui.symbolRate->setText(QString::fromStdString(start.symbol_rate));
  fill_combo(ui.fec, fec_list(), static_cast<int>(start.fec));
  fill_combo(ui.skewSign, {"-", "+"}, static_cast<int>(start.skew_sign));
  ui.skewMagnitude->setText(QString::fromStdString(start.skew_magnitude));
  ui.carrierFactoryDefault->setChecked(start.carrier_factory_default);
  // Service page
  fill_combo(ui.serviceType, service_type_list(), start.service_type == 2 ? 1 : 0);
  const QString base = view == NumberView::Hexadecimal ? "[Hex]" : "[Dec]";
  ui.videoPidLabel->setText("Video PID " + base);
  ui.audioPidLabel->setText("Audio PID " + base);
  ui.pcrPidLabel->setText("PCR PID " + base);
  ui.videoPid->setText(QString::fromStdString(start.video_pid));
  ui.audioPid->setText(QString::fromStdString(start.audio_pid));
  ui.pcrPid->setText(QString::fromStdString(start.pcr_pid));
  const PidEntryMode mode = view == NumberView::Hexadecimal ? PidEntryMode::DefaultsHexadecimal
                                                            : PidEntryMode::DefaultsDecimal;
  // Each filter is a child of its line edit and is deleted with it; the mode follows the view the
  // dialog opened with.
  for (QLineEdit* pid : {ui.videoPid, ui.audioPid, ui.pcrPid}) new PidEntryFilter(pid, mode);
  QCheckBox* groups[] = {ui.favouriteGroup1, ui.favouriteGroup2, ui.favouriteGroup3,
                         ui.favouriteGroup4};
  // Bit g holds group g + 1: a value of 5 (bits 0 and 2) checks groups 1 and 3. OK rebuilds the
  // byte the same way.
  for (int g = 0; g < 4; ++g) groups[g]->setChecked(start.favourite_groups & (1u << g));
  ui.scramble->setChecked(start.scramble);
  ui.serviceFactoryDefault->setChecked(start.service_factory_default);
  // Position 1 writes the kPidNone text in the current view into the video PID and disables the
  // field. Position 0 only enables it and keeps whatever text is there.
  auto apply_type = [&](int position) {
    if (position == 1)
      ui.videoPid->setText(QString::fromStdString(pid_text(kPidNone, view).toStdString()));
    ui.videoPid->setEnabled(position == 0);
  };
  // Run once for the starting position, then again on each user choice.
  apply_type(ui.serviceType->currentIndex());
  QObject::connect(ui.serviceType, &QComboBox::activated, &dialog, apply_type);

  QObject::connect(ui.closeButton, &QPushButton::clicked, &dialog, &QDialog::reject);
  bool replaced = false;
  QObject::connect(ui.okButton, &QPushButton::clicked, &dialog, [&] {
    // Starting from the copy keeps the start values of the fields the short form hides, because
    // they are read back only when the form is full.
    DefaultValueFields f = start;
    f.lnb_type = static_cast<unsigned>(ui.lnbType->currentIndex());
    f.frequencies = {text_of(ui.lowFrequency), text_of(ui.highFrequency)};
    f.lnb_power = ui.lnbPower->currentIndex() == 1;
    if (full) {
      f.tone_22k = static_cast<unsigned>(ui.tone22k->currentIndex());
      f.diseqc11 = static_cast<unsigned>(ui.diseqc11->currentIndex());
      f.tone_burst = static_cast<unsigned>(ui.toneBurst->currentIndex());
      f.repeat = static_cast<unsigned>(ui.repeat->currentIndex());
    }
    f.diseqc10 = static_cast<unsigned>(ui.diseqc10->currentIndex());
    f.lnb_index = static_cast<unsigned>(ui.lnbIndex->currentIndex());
    f.east_west = static_cast<unsigned>(ui.eastWest->currentIndex());
    f.position = text_of(ui.satellitePosition);
    f.angle = text_of(ui.satelliteAngle);
    f.satellite_factory_default = ui.satelliteFactoryDefault->isChecked();
    f.frequency = text_of(ui.carrierFrequency);
    f.polarization = static_cast<unsigned>(ui.polarization->currentIndex());
    f.symbol_rate = text_of(ui.symbolRate);
    f.fec = static_cast<unsigned>(ui.fec->currentIndex());
    f.skew_sign = static_cast<unsigned>(ui.skewSign->currentIndex());
    f.skew_magnitude = text_of(ui.skewMagnitude);
    f.carrier_factory_default = ui.carrierFactoryDefault->isChecked();
    f.service_type = static_cast<std::uint8_t>(ui.serviceType->currentIndex() + 1);
    f.video_pid = text_of(ui.videoPid);
    f.audio_pid = text_of(ui.audioPid);
    f.pcr_pid = text_of(ui.pcrPid);
    std::uint8_t chosen = 0;
    for (int g = 0; g < 4; ++g)
      if (groups[g]->isChecked()) chosen = static_cast<std::uint8_t>(chosen | (1u << g));
    f.favourite_groups = chosen;
    f.scramble = ui.scramble->isChecked();
    f.service_factory_default = ui.serviceFactoryDefault->isChecked();
    // A failed check keeps the dialog open. The table below first shows the page holding the named
    // field and then focuses it, so the user sees the field the message is about. A field missing
    // from the table is not focused.
    CheckResult check = CheckDefaultValues(f, type, view, session.messages(), context.defaults);
    if (!check) {
      struct Place {
        DialogField field;
        QWidget* page;
        QWidget* widget;
      };
      const Place places[] = {
          {DialogField::LowFrequency, ui.lnbPage, ui.lowFrequency},
          {DialogField::HighFrequency, ui.lnbPage, ui.highFrequency},
          {DialogField::SatellitePosition, ui.satellitePage, ui.satellitePosition},
          {DialogField::SatelliteAngle, ui.satellitePage, ui.satelliteAngle},
          {DialogField::CarrierFrequency, ui.carrierPage, ui.carrierFrequency},
          {DialogField::SymbolRate, ui.carrierPage, ui.symbolRate},
          {DialogField::SkewMagnitude, ui.carrierPage, ui.skewMagnitude},
          {DialogField::VideoPid, ui.servicePage, ui.videoPid},
          {DialogField::AudioPid, ui.servicePage, ui.audioPid},
          {DialogField::PcrPid, ui.servicePage, ui.pcrPid}};
      for (const Place& p : places)
        if (p.field == check.focus) {
          ui.pages->setCurrentWidget(p.page);
          focus_field(p.widget, check.select_field);
        }
      return;
    }
    // The PCR PID asks as the video and audio PIDs do; No stores 0 as theirs does.
    if (pcr_pid_out_of_range(f.pcr_pid, view) &&
        !session.messages().ask("Invalid PCR PID.\nDo you want to update?", MessageButtons::YesNo,
                                MessageIcon::Warning))
      context.defaults.service.pcr_pid = 0;
    // replaced becomes true once the check passes, whatever the PCR answer; Close leaves it false.
    replaced = true;
    dialog.accept();
  });
  dialog.exec();
  return replaced;
}

}  // namespace ostra::ui
