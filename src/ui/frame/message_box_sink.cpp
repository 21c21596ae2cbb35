/*
 * Turns each Message into a modal QMessageBox and turns the pressed button back into a
 * MessageAnswer. show maps the message's icon and button kind to Qt values, then builds the box
 * over the active window or else the set parent. It runs the box and translates the result through
 * answer_of_button.
 */
#include "ui/frame/message_box_sink.h"

#include <QApplication>
#include <QMessageBox>

namespace ostra::ui {

namespace {

QMessageBox::Icon box_icon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Error:
      return QMessageBox::Critical;
    case MessageIcon::Warning:
      return QMessageBox::Warning;
    case MessageIcon::Information:
      return QMessageBox::Information;
    case MessageIcon::Question:
      return QMessageBox::Question;
  }
  // Reached only for an icon value outside the four enumerators, which then shows as Information.
  return QMessageBox::Information;
}

struct ButtonSet {
  QMessageBox::StandardButtons buttons;
  QMessageBox::StandardButton default_button;
  QMessageBox::StandardButton escape_button;  // also what closing the box means
};

// The escape button is the negative one where there is one (No or Cancel), so closing a YesNo box
// answers No; default_negative moves the default from the positive button to that same negative
// button.
ButtonSet button_set(const Message& message) {
  switch (message.buttons) {
    case MessageButtons::Ok:
      return {QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok};
    case MessageButtons::YesNo:
      return {QMessageBox::Yes | QMessageBox::No,
              message.default_negative ? QMessageBox::No : QMessageBox::Yes, QMessageBox::No};
    case MessageButtons::OkCancel:
      return {QMessageBox::Ok | QMessageBox::Cancel,
              message.default_negative ? QMessageBox::Cancel : QMessageBox::Ok,
              QMessageBox::Cancel};
    case MessageButtons::SaveDiscardCancel:
      return {QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
              message.default_negative ? QMessageBox::Cancel : QMessageBox::Save,
              QMessageBox::Cancel};
  }
  return {QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok};
}

}  // namespace

// Cancel and every value not listed here answer Cancel, including results that are no standard
// button at all.
MessageAnswer answer_of_button(int button) {
  switch (button) {
    case QMessageBox::Ok:
      return MessageAnswer::Ok;
    case QMessageBox::Yes:
      return MessageAnswer::Yes;
    case QMessageBox::No:
      return MessageAnswer::No;
    case QMessageBox::Save:
      return MessageAnswer::Save;
    case QMessageBox::Discard:
      return MessageAnswer::Discard;
    default:
      return MessageAnswer::Cancel;
  }
}

MessageAnswer MessageBoxSink::show(const Message& message) {
  ButtonSet set = button_set(message);
  // The active window is preferred, so a box raised while a dialog is open sits over that dialog
  // instead of the frame.
  QWidget* owner = QApplication::activeWindow() ? QApplication::activeWindow() : parent_.data();
  QMessageBox box(box_icon(message.icon), QString::fromStdString(message.caption),
                  QString::fromStdString(message.text), set.buttons, owner);
  box.setDefaultButton(set.default_button);
  box.setEscapeButton(set.escape_button);
  int pressed = box.exec();
  // A box closed without a button press answers as its escape button does.
  if (!(set.buttons & QMessageBox::StandardButton(pressed))) pressed = set.escape_button;
  return answer_of_button(pressed);
}

}  // namespace ostra::ui
