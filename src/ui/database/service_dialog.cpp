// "Service Information": name, type, PIDs in the current number view, program number,
// favourite groups, scrambling and the factory flag.
#include <QDialog>

#include "config/user_settings.h"
#include "ui/database/dialog_support.h"
#include "ui/database/record_dialogs.h"
#include "ui/editor/record_texts.h"
#include "ui/frame/app_session.h"
#include "ui_service_dialog.h"

namespace ostra::ui {

// Shows a modal editor for one service. It returns the edited copy, or nullopt for a bad index,
// Close, or a PID question answered No. The carrier and service indexes go to CheckServiceFields,
// which checks the entries against the store.
std::optional<ServiceRecord> run_service_dialog(QWidget* parent, AppSession& session,
                                                std::uint32_t service, std::uint32_t carrier) {
  DatabaseContext& context = session.context();
  if (service >= context.store.service_count()) {
    session.messages().error("Error No: -5 \n Cann't Read Service Info");
    return std::nullopt;
  }
  ServiceRecord record = context.store.get<ServiceRecord>(service);
  // The view is read once, so the labels, the PID texts shown and the parsing on OK all use the
  // same base.
  const NumberView view = session.number_view;

  QDialog dialog(parent);
  Ui::ServiceDialog ui;
  ui.setupUi(&dialog);
  const QString base = view == NumberView::Hexadecimal ? "[Hex]" : "[Dec]";
  ui.videoPidLabel->setText("Video PID " + base);
  ui.audioPidLabel->setText("Audio PID " + base);
  ui.pcrPidLabel->setText("PCR PID " + base);
  ui.serviceName->setText(name_text(record.name));
  make_name_field(ui.serviceName, session.messages());
  // The combo has two positions: stored type 2 opens at position 1, and any other type at position
  // 0. On OK the position plus one is written back, so a stored type other than 1 or 2 is saved as
  // 1.
  fill_combo(ui.serviceType, service_type_list(), record.service_type == 2 ? 1 : 0);
  ui.videoPid->setText(pid_text(record.video_pid, view));
  ui.audioPid->setText(pid_text(record.audio_pid, view));
  ui.pcrPid->setText(pid_text(record.pcr_pid, view));
  ui.programNumber->setText(QString::number(record.program_number));
  QCheckBox* groups[] = {ui.favouriteGroup1, ui.favouriteGroup2, ui.favouriteGroup3,
                         ui.favouriteGroup4};
  // The group names of the receiver's user settings: on product type 3 a radio service
  // shows the radio groups (names 5 to 8).
  std::vector<std::string> names =
      favourite_group_names(context.user_settings(), context.product_type);
  // The offset of four is used only when at least eight names exist, so indexes 4 to 7 stay in
  // range.
  const std::size_t first_name =
      context.product_type == 3 && record.service_type == 2 && names.size() >= 8 ? 4 : 0;
  for (int g = 0; g < 4; ++g) {
    std::size_t n = first_name + static_cast<std::size_t>(g);
    // A missing or empty configured name falls back to the built-in default name for that
    // checkbox.
    groups[g]->setText(n < names.size() && !names[n].empty()
                           ? latin1_text(names[n])
                           : QString(kDefaultFavouriteGroupNames[g]));
    // Bits 0 to 3 of favourite_groups drive the four checkboxes, bit g for box g.
    groups[g]->setChecked(record.favourite_groups & (1u << g));
  }
  ui.scramble->setChecked(record.scrambled != 0);
  ui.factoryDefault->setChecked(record.factory_default != 0);
  ui.okButton->setToolTip("Click to update service record");
  // Each PID field gets its own entry filter in record-dialog mode. The pointers are not kept
  // here.
  for (QLineEdit* pid : {ui.videoPid, ui.audioPid, ui.pcrPid})
    new PidEntryFilter(pid, PidEntryMode::RecordDialog);
  // Position 1 puts "8192" in the video PID field and disables it. Position 0 enables the field
  // but leaves its text alone. The call before connect makes the first state match the stored
  // type.
  auto apply_type = [&](int position) {
    if (position == 1) ui.videoPid->setText("8192");
    ui.videoPid->setEnabled(position == 0);
  };
  apply_type(ui.serviceType->currentIndex());
  QObject::connect(ui.serviceType, &QComboBox::activated, &dialog, apply_type);
  QObject::connect(ui.closeButton, &QPushButton::clicked, &dialog, &QDialog::reject);
  std::optional<ServiceRecord> result;
  QObject::connect(ui.okButton, &QPushButton::clicked, &dialog, [&] {
    std::optional<std::string> name = name_bytes(ui.serviceName, session.messages());
    if (!name) return;
    ServiceFields fields{*name,
                         text_of(ui.programNumber),
                         static_cast<std::uint8_t>(ui.serviceType->currentIndex() + 1),
                         text_of(ui.videoPid),
                         text_of(ui.audioPid),
                         text_of(ui.pcrPid)};
    // On a failed check, focus goes to the program number or to the name, as the check reports,
    // and the dialog stays open.
    CheckResult check =
        CheckServiceFields(fields, context.store, carrier, service, session.messages());
    if (!check) {
      focus_field(check.focus == DialogField::ProgramNumber ? ui.programNumber : ui.serviceName,
                  check.select_field);
      return;
    }
    // An empty result from ReadServicePids, or a No to the PCR question, ends in reject. In both
    // cases result stays empty and the caller sees no change.
    std::optional<ServicePids> pids = ReadServicePids(fields, view, session.messages());
    if (pids && pcr_pid_out_of_range(fields.pcr_pid, view) &&
        !session.messages().ask("Invalid PCR PID.\nDo you want to update default PID ?",
                                MessageButtons::YesNo, MessageIcon::Warning))
      pids.reset();
    if (!pids) {  // a PID question answered No abandons the update
      dialog.reject();
      return;
    }
    ServiceRecord next = record;
    next.name.assign(fields.name);
    next.service_type = fields.service_type;
    next.video_pid = pids->video;
    next.audio_pid = pids->audio;
    next.pcr_pid = pids->pcr;
    // The program number text has already passed the field check and is narrowed to 16 bits.
    next.program_number = static_cast<std::uint16_t>(decimal_value(fields.program_number));
    std::uint8_t chosen = 0;
    for (int g = 0; g < 4; ++g)
      if (groups[g]->isChecked()) chosen = static_cast<std::uint8_t>(chosen | (1u << g));
    // Only the low four bits come from the checkboxes; the high four bits keep their stored value.
    // For example, stored 0x35 with groups 1 and 4 checked gives 0x30 | 0x09 = 0x39.
    next.favourite_groups = static_cast<std::uint8_t>((record.favourite_groups & 0xF0) | chosen);
    next.scrambled = ui.scramble->isChecked() ? 1 : 0;
    next.factory_default = ui.factoryDefault->isChecked() ? 1 : 0;
    result = next;
    dialog.accept();
  });
  dialog.exec();
  return result;
}

}  // namespace ostra::ui
