// What the GUI tests share: a session over a scratch start folder with a scripted
// message sink (or the real message boxes), the frame on it, and helpers that answer
// modal dialogs as a user would. The harness fails a test instead of letting it pass
// quietly: a question the test did not script, an answer it scripted but nobody asked
// for, a dialog it waited for that never opened and a button or field it named that
// the dialog does not have are all failures.
#pragma once

#include <QDialog>
#include <QMessageBox>
#include <QString>
#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <memory>

#include "base/messages.h"
#include "base/progress.h"
#include "ui/editor/editor_window.h"
#include "ui/frame/app_session.h"
#include "ui/frame/main_frame.h"
#include "ui/frame/message_box_sink.h"

namespace ostra::ui::test {

// Records every message; each question takes the next scripted answer. An unscripted
// question is answered negatively (Cancel, No) and fails the test when the run ends.
class ScriptedMessageSink : public MessageSink {
 public:
  MessageAnswer show(const Message& message) override;
  void trace(const std::string& line) override { traces.push_back(line); }
  void script_answer(MessageAnswer answer) { answers_.push_back(answer); }
  bool empty() const { return messages.empty(); }
  // What went wrong with the script so far; clears it.
  QStringList take_faults();
  // While the harness tears a run down, questions are answered so that nothing is
  // kept (OK, Yes, Discard) and nothing is recorded.
  bool tearing_down = false;

  std::vector<Message> messages;
  std::vector<std::string> traces;

 private:
  std::deque<MessageAnswer> answers_;
  QStringList unscripted_;
};

// Hands the program's messages to the scripted sink or to real message boxes.
class SwitchingSink : public MessageSink {
 public:
  MessageAnswer show(const Message& message) override;
  void trace(const std::string& line) override { target->trace(line); }
  MessageSink* target = nullptr;
};

enum class Boxes { Scripted, Real };

// A program run: its own start folder and settings store, messages recorded (or shown
// in real message boxes that the test answers with press_on_next_box).
struct Run {
  explicit Run(const QString& start_folder, const QString& store_path,
               Boxes boxes = Boxes::Scripted);
  ~Run();
  ScriptedMessageSink sink;
  MessageBoxSink real_boxes;
  SwitchingSink messages;
  NullProgress progress;
  std::unique_ptr<AppSession> session;
  std::unique_ptr<MainFrame> frame;
};

// A start folder and settings store that outlive several runs (restarts).
struct Machine {
  QTemporaryDir dir;
  QString start_folder() const { return dir.path() + "/start"; }
  QString store_path() const { return dir.path() + "/config/settings.ini"; }
  std::unique_ptr<Run> start(Boxes boxes = Boxes::Scripted) const;
  // A copy of the sample database the test may change.
  QString sample_copy(const QString& name = "small.bin") const;
};

// A fresh run with a copy of the sample database open in its editor window.
struct OpenedSample {
  OpenedSample();
  Machine machine;
  std::unique_ptr<Run> run;
  EditorWindow* ed = nullptr;
  TreeModel* tree = nullptr;
};

// Runs action on the next modal dialog that opens (after the current event), e.g. to
// fill its fields and press a button; the test then triggers what opens it.
void on_next_dialog(std::function<void(QDialog*)> action);
// Presses a standard button of the next real QMessageBox that opens; its text is kept
// in *text when given. next runs just before the press: there a test waits for the
// dialog that the answer opens.
void press_on_next_box(QMessageBox::StandardButton button, QString* text = nullptr,
                       std::function<void()> next = {});
// True while the test waits for a dialog; a real message box that nobody waits for
// fails the test instead of blocking it.
bool dialog_awaited();
// Presses the named button of a dialog; fail the test when there is none.
void click(QDialog* dialog, const char* button);
void set_text(QDialog* dialog, const char* edit, const QString& text);
void choose(QDialog* dialog, const char* combo, int index);
// Fails the current test (from inside a dialog callback too).
void fail(const QString& why);
// Dialogs waited for that have not opened yet, and fails the test for each; called
// when a run ends.
void check_no_dialog_pending();

// The texts recorded, newest last.
QStringList texts(const ScriptedMessageSink& sink);

}  // namespace ostra::ui::test
