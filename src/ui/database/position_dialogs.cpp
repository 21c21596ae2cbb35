// The small position dialogs: move or swap a satellite or carrier by position, and
// move the selected run of services to a row.
#include <QDialog>

#include "base/text_format.h"
#include "database/service_order.h"
#include "ui/database/dialog_support.h"
#include "ui/database/record_dialogs.h"
#include "ui/frame/app_session.h"
#include "ui_move_service_dialog.h"
#include "ui_position_dialog.h"

namespace ostra::ui {

namespace {
struct PositionTexts {
  const char* title;
  const char* prompt;
  const char* tip;
};
// Each prompt carries a %d that run_position_dialog fills with the source position; the tip goes
// on the OK button.
PositionTexts texts_of(PositionOperation op) {
  switch (op) {
    case PositionOperation::MoveSatellite:
      return {"Move Satellite Information", "Move Satellite Information from \"%d\" to ", "Click to move satellite record."};
    case PositionOperation::SwapSatellite:
      return {"Swap Satellite Information", "Swap Satellite Information \"%d\" with ", "Click to swap satellite record."};
    case PositionOperation::MoveCarrier:
      return {"Move Carrier Information", "Move Carrier Information from \"%d\" to ", "Click to move carrier record."};
    case PositionOperation::SwapCarrier:
      return {"Swap Carrier Information", "Swap Carrier Information \"%d\" with ", "Click to swap carrier record."};
  }
  return {};
}
}  // namespace

// The limit is checked first, then zero, negative or equal-to-source targets; each warns and keeps
// the dialog open with the text selected. With source 3 and limit 10, "12" gets the limit warning,
// "3" the invalid one, and "7" returns 7.
std::optional<std::uint32_t> run_position_dialog(QWidget* parent, AppSession& session, PositionOperation op,
                                                 std::uint32_t source, std::uint32_t limit) {
  PositionTexts texts = texts_of(op);
  QDialog dialog(parent);
  Ui::PositionDialog ui;
  ui.setupUi(&dialog);
  dialog.setWindowTitle(texts.title);
  ui.prompt->setText(QString::fromStdString(format_text(texts.prompt, static_cast<int>(source))));
  ui.okButton->setToolTip(texts.tip);
  // Removes any validator the form set, so the checks on OK alone decide what is accepted.
  ui.targetIndex->setValidator(nullptr);
  std::optional<std::uint32_t> result;
  QObject::connect(ui.closeButton, &QPushButton::clicked, &dialog, &QDialog::reject);
  QObject::connect(ui.okButton, &QPushButton::clicked, &dialog, [&] {
    long target = decimal_value(text_of(ui.targetIndex));
    if (target > static_cast<long>(limit)) {
      session.messages().warning(format_text("Record Index should not exceed %d", static_cast<int>(limit)));
      focus_field(ui.targetIndex, true);
      return;
    }
    if (target <= 0 || target == static_cast<long>(source)) {
      session.messages().warning("Invalid Index for current process");
      focus_field(ui.targetIndex, true);
      return;
    }
    result = static_cast<std::uint32_t>(target);
    dialog.accept();
  });
  dialog.exec();
  return result;
}

// CheckMoveIndex checks the typed row and gives its own messages. An empty result keeps the dialog
// open with the text selected; a row closes it and is returned.
std::optional<std::size_t> run_move_service_dialog(QWidget* parent, AppSession& session, std::size_t first_row,
                                                   std::size_t row_count) {
  QDialog dialog(parent);
  Ui::MoveServiceDialog ui;
  ui.setupUi(&dialog);
  ui.okButton->setToolTip("Click to move service record.");
  std::optional<std::size_t> result;
  QObject::connect(ui.closeButton, &QPushButton::clicked, &dialog, &QDialog::reject);
  QObject::connect(ui.okButton, &QPushButton::clicked, &dialog, [&] {
    // result is replaced on each OK press, so an earlier failed attempt leaves nothing behind, and
    // Close returns it empty.
    result = CheckMoveIndex(text_of(ui.targetIndex), first_row, row_count, session.messages());
    if (!result) {
      focus_field(ui.targetIndex, true);
      return;
    }
    dialog.accept();
  });
  dialog.exec();
  return result;
}

}  // namespace ostra::ui
