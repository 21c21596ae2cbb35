// The message layer: every message the program shows goes through here, titled with
// the application caption. The editor puts message boxes behind it, the command-line
// tool prints to stderr, and tests record the messages and script the answers.
#pragma once

#include <deque>
#include <string>
#include <vector>

namespace ostra {

enum class MessageIcon { Error, Warning, Information, Question };
enum class MessageButtons { Ok, YesNo, OkCancel, SaveDiscardCancel };
enum class MessageAnswer { Ok, Cancel, Yes, No, Save, Discard };

struct Message {
  std::string caption;
  std::string text;
  MessageIcon icon = MessageIcon::Information;
  MessageButtons buttons = MessageButtons::Ok;
  // Questions that would destroy data offer the negative answer as the default button.
  bool default_negative = false;
};

// What actually shows a message (a message box, stderr, a test recorder).
class MessageSink {
 public:
  virtual ~MessageSink() = default;
  virtual MessageAnswer show(const Message& message) = 0;
  // Diagnostic trace lines (the converters' "sdb_parser <line>> ..." texts).
  virtual void trace(const std::string& line);
};

// The caption-carrying front the rest of the program talks to.
class Messenger {
 public:
  explicit Messenger(MessageSink& sink, std::string caption = "Ostra Editor")
      : sink_(&sink), caption_(std::move(caption)) {}

  const std::string& caption() const { return caption_; }
  void set_caption(std::string caption) { caption_ = std::move(caption); }

  void error(const std::string& text) { show(text, MessageIcon::Error, MessageButtons::Ok); }
  void warning(const std::string& text) { show(text, MessageIcon::Warning, MessageButtons::Ok); }
  void information(const std::string& text) {
    show(text, MessageIcon::Information, MessageButtons::Ok);
  }
  // A box with its own caption (for example "SDB file information ").
  void information_titled(const std::string& caption, const std::string& text);
  // Yes/No or OK/Cancel question; true for Yes or OK.
  bool ask(const std::string& text, MessageButtons buttons = MessageButtons::YesNo,
           MessageIcon icon = MessageIcon::Question);
  // A Yes/No question whose default button is No; true for Yes.
  bool ask_default_no(const std::string& text);
  // "Save", "Discard" or "Cancel".
  MessageAnswer ask_save_discard_cancel(const std::string& text);
  MessageAnswer show(const std::string& text, MessageIcon icon, MessageButtons buttons);
  void trace(const std::string& line) { sink_->trace(line); }

 private:
  MessageSink* sink_;
  std::string caption_;
};

// Keeps every message; answers questions from a script (default: Yes/OK).
class RecordingMessageSink : public MessageSink {
 public:
  MessageAnswer show(const Message& message) override;
  void trace(const std::string& line) override { traces.push_back(line); }

  void script_answer(MessageAnswer answer) { answers_.push_back(answer); }
  std::vector<std::string> texts() const;
  bool empty() const { return messages.empty(); }

  std::vector<Message> messages;
  std::vector<std::string> traces;

 private:
  std::deque<MessageAnswer> answers_;
};

// Discards everything and answers questions positively.
class SilentMessageSink : public MessageSink {
 public:
  MessageAnswer show(const Message& message) override;
  void trace(const std::string&) override {}
};

}  // namespace ostra
