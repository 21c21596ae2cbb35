// The editor's message sink: every message of the program becomes a modal QMessageBox
// titled with the caption the message carries, with the message's icon and buttons.
#pragma once

#include <QPointer>
#include <QWidget>

#include "base/messages.h"

namespace ostra::ui {

// The answer a pressed standard button of a QMessageBox gives; anything that is not a
// positive or a Save/Discard button is Cancel.
MessageAnswer answer_of_button(int button);

class MessageBoxSink : public MessageSink {
 public:
  // The boxes are centred over the active window, else over parent.
  void set_parent(QWidget* parent) { parent_ = parent; }
  MessageAnswer show(const Message& message) override;
  void trace(const std::string&) override {}

 private:
  QPointer<QWidget> parent_;
};

}  // namespace ostra::ui
