/*
 * Runs the modal SDB version dialog, filled in from the session's SdbIdentity. When OK is pressed
 * and both version numbers are in range, it writes the edited initial and versions back into that
 * identity. Close rejects the dialog and leaves the identity as it was.
 */
#include "ui/sdb/sdb_version_dialog.h"

#include <QDialog>
#include <QRegularExpressionValidator>

#include "ui/database/dialog_support.h"
#include "ui/frame/app_session.h"
#include "ui_sdb_version_dialog.h"

namespace ostra::ui {

bool run_sdb_version_dialog(QWidget* parent, AppSession& session) {
  SdbIdentity& sdb = session.context().sdb;
  QDialog dialog(parent);
  Ui::SdbVersionDialog ui;
  ui.setupUi(&dialog);
  ui.userInitial->setText(QString::fromStdString(sdb.user_initial));
  ui.majorVersion->setText(QString::number(sdb.major));
  ui.minorVersion->setText(QString::number(sdb.minor));
  // One validator, owned by the dialog, serves both fields; it lets through zero to three digits,
  // so values up to 999 still reach the range checks below.
  auto* digits = new QRegularExpressionValidator(QRegularExpression("[0-9]{0,3}"), &dialog);
  ui.majorVersion->setValidator(digits);
  ui.minorVersion->setValidator(digits);
  QObject::connect(ui.closeButton, &QPushButton::clicked, &dialog, &QDialog::reject);
  QObject::connect(ui.okButton, &QPushButton::clicked, &dialog, [&] {
    long major = decimal_value(text_of(ui.majorVersion));
    long minor = decimal_value(text_of(ui.minorVersion));
    // A version is one byte in the file header.
    if (major > 255) {
      focus_field(ui.majorVersion, true);
      return;
    }
    if (minor > 255) {
      focus_field(ui.minorVersion, true);
      return;
    }
    sdb.user_initial = ui.userInitial->text().left(3).toStdString();
    sdb.major = static_cast<std::uint8_t>(major);
    sdb.minor = static_cast<std::uint8_t>(minor);
    dialog.accept();
  });
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace ostra::ui
