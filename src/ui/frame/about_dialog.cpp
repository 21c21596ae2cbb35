/*
 * Shows the modal About box from its designer form. The labels are filled from the build identity,
 * the app icon is shown at 64 pixels, and the title is set in bold at 1.4 times its point size.
 * The close button rejects the dialog, which ends exec().
 */
#include "ui/frame/about_dialog.h"

#include <QDialog>

#include "ui/frame/build_identity.h"
#include "ui/frame/icons.h"
#include "ui_about_dialog.h"

namespace ostra::ui {

void run_about_dialog(QWidget* parent) {
  QDialog dialog(parent);
  Ui::AboutDialog ui;
  ui.setupUi(&dialog);
  BuildIdentity id = build_identity();
  ui.iconLabel->setPixmap(icon(IconId::App).pixmap(64));
  ui.versionLabel->setText(QString::fromStdString(id.version));
  ui.projectLabel->setText(QString::fromStdString(id.project_id));
  ui.dateLabel->setText(QString::fromStdString(id.date));
  ui.timeLabel->setText(QString::fromStdString(id.time));
  QFont title = ui.titleLabel->font();
  title.setBold(true);
  title.setPointSizeF(title.pointSizeF() * 1.4);
  ui.titleLabel->setFont(title);
  QObject::connect(ui.closeButton, &QPushButton::clicked, &dialog, &QDialog::reject);
  dialog.exec();
}

}  // namespace ostra::ui
