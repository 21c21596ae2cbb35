/*
 * Implements the message front and the two non-interactive sinks. Messenger adds the caption and
 * turns each of its calls into one Message. The recording and silent sinks fall back to
 * positive_answer, so an unscripted question goes ahead as if accepted.
 */
#include "base/messages.h"

#include <cstdio>

namespace ostra {

void MessageSink::trace(const std::string& line) { std::fprintf(stdout, "%s\n", line.c_str()); }

// Yes for Yes/No, Save for Save/Discard/Cancel, otherwise OK.
static MessageAnswer positive_answer(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::YesNo:
      return MessageAnswer::Yes;
    case MessageButtons::SaveDiscardCancel:
      return MessageAnswer::Save;
    case MessageButtons::Ok:
    case MessageButtons::OkCancel:
      break;
  }
  return MessageAnswer::Ok;
}

void Messenger::information_titled(const std::string& caption, const std::string& text) {
  sink_->show(Message{caption, text, MessageIcon::Information, MessageButtons::Ok});
}

bool Messenger::ask(const std::string& text, MessageButtons buttons, MessageIcon icon) {
  MessageAnswer answer = show(text, icon, buttons);
  return answer == MessageAnswer::Yes || answer == MessageAnswer::Ok;
}

bool Messenger::ask_default_no(const std::string& text) {
  // The Message is built here because show has no way to set default_negative.
  Message message{caption_, text, MessageIcon::Question, MessageButtons::YesNo};
  message.default_negative = true;
  return sink_->show(message) == MessageAnswer::Yes;
}

MessageAnswer Messenger::ask_save_discard_cancel(const std::string& text) {
  return show(text, MessageIcon::Warning, MessageButtons::SaveDiscardCancel);
}

MessageAnswer Messenger::show(const std::string& text, MessageIcon icon, MessageButtons buttons) {
  return sink_->show(Message{caption_, text, icon, buttons});
}

MessageAnswer RecordingMessageSink::show(const Message& message) {
  messages.push_back(message);
  // Plain OK boxes take no scripted answer, so a script lists only the answers to real questions;
  // an exhausted script answers positively.
  if (message.buttons == MessageButtons::Ok) return MessageAnswer::Ok;
  if (answers_.empty()) return positive_answer(message.buttons);
  MessageAnswer answer = answers_.front();
  answers_.pop_front();
  return answer;
}

std::vector<std::string> RecordingMessageSink::texts() const {
  std::vector<std::string> out;
  for (const Message& m : messages) out.push_back(m.text);
  return out;
}

MessageAnswer SilentMessageSink::show(const Message& message) {
  return positive_answer(message.buttons);
}

}  // namespace ostra
