#include "ui/frame/message_box_sink.h"

#include <QApplication>
#include <QMessageBox>

namespace ostra::ui {

MessageAnswer MessageBoxSink::show(const Message& message) {
  QMessageBox::Icon icon = QMessageBox::Information;
  switch (message.icon) {
    case MessageIcon::Error: icon = QMessageBox::Critical; break;
    case MessageIcon::Warning: icon = QMessageBox::Warning; break;
    case MessageIcon::Information: icon = QMessageBox::Information; break;
    case MessageIcon::Question: icon = QMessageBox::Question; break;
  }
  QMessageBox::StandardButtons buttons = QMessageBox::Ok;
  if (message.buttons == MessageButtons::YesNo) buttons = QMessageBox::Yes | QMessageBox::No;
  if (message.buttons == MessageButtons::OkCancel) buttons = QMessageBox::Ok | QMessageBox::Cancel;
  QWidget* owner = QApplication::activeWindow() ? QApplication::activeWindow() : parent_.data();
  QMessageBox box(icon, QString::fromStdString(message.caption), QString::fromStdString(message.text),
                  buttons, owner);
  switch (box.exec()) {
    case QMessageBox::Yes: return MessageAnswer::Yes;
    case QMessageBox::No: return MessageAnswer::No;
    case QMessageBox::Cancel: return MessageAnswer::Cancel;
    default: return message.buttons == MessageButtons::OkCancel ? MessageAnswer::Cancel : MessageAnswer::Ok;
  }
}

}  // namespace ostra::ui
