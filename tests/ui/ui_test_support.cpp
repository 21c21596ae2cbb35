/*
 * Implements the GUI test harness: message sinks, program runs, and answering modal dialogs.
 * SwitchingSink hands each message either to ScriptedMessageSink, which records it and answers
 * questions from a queue, or to real message boxes. A real box that no dialog wait expects fails
 * the test instead of blocking it. on_next_dialog counts a pending wait and polls the active modal
 * widget on timers until another dialog appears or it gives up. The counters pending_dialogs and
 * dialogs_never_opened are shared by every run. Run's destructor reports the faults of its script
 * and of its dialog waits through fail, and check_no_dialog_pending resets both counters.
 */
#include "ui_test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace ostra::ui::test {

namespace {
// Only used to name the buttons in the text of an unscripted-question fault.
const char* button_names(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::Ok:
      return "OK";
    case MessageButtons::YesNo:
      return "Yes/No";
    case MessageButtons::OkCancel:
      return "OK/Cancel";
    case MessageButtons::SaveDiscardCancel:
      return "Save/Discard/Cancel";
  }
  return "?";
}

// The teardown answers: Yes, Discard or OK, so that a closing window keeps no changes.
MessageAnswer keep_nothing(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::YesNo:
      return MessageAnswer::Yes;
    case MessageButtons::SaveDiscardCancel:
      return MessageAnswer::Discard;
    default:
      return MessageAnswer::Ok;
  }
}

// Yes/No questions get No, and every other question gets Cancel.
MessageAnswer negative(MessageButtons buttons) {
  return buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Cancel;
}

// These are file-wide counters, not members of a run. They are decremented when a waited-for
// dialog opens or the wait gives up, and reset by check_no_dialog_pending.
int pending_dialogs = 0;
int dialogs_never_opened = 0;
}  // namespace

void fail(const QString& why) {
  // Without a running test function (the screenshot program), nothing can record the failure, so
  // the process stops.
  if (!QTest::currentTestFunction()) qFatal("%s", qPrintable(why));  // outside a test (screenshots)
  // Only the first failure of a test is passed to qFail. Later failures of the same test are
  // written as warnings.
  if (!QTest::currentTestFailed())
    QTest::qFail(qPrintable(why), __FILE__, __LINE__);
  else
    qWarning("%s", qPrintable(why));
}

// Plain OK messages are recorded and answered OK, and they take nothing from the script. Each
// question takes the next queued answer. A question with an empty queue is noted as a fault and
// answered negatively.
MessageAnswer ScriptedMessageSink::show(const Message& message) {
  // During teardown, nothing is recorded and the script is left untouched.
  if (tearing_down) return keep_nothing(message.buttons);
  messages.push_back(message);
  if (message.buttons == MessageButtons::Ok) return MessageAnswer::Ok;
  if (answers_.empty()) {
    unscripted_ << QString("unscripted question (%1): \"%2\"")
                       .arg(button_names(message.buttons), QString::fromStdString(message.text));
    return negative(message.buttons);
  }
  MessageAnswer answer = answers_.front();
  answers_.pop_front();
  return answer;
}

// Leftover answers count as a fault too. Both lists are cleared, so a second call reports nothing.
QStringList ScriptedMessageSink::take_faults() {
  QStringList faults = unscripted_;
  if (!answers_.empty())
    faults << QString("%1 scripted answer(s) never asked for").arg(answers_.size());
  unscripted_.clear();
  answers_.clear();
  return faults;
}

Run::Run(const QString& start_folder, const QString& store_path, Boxes boxes) {
  // The SwitchingSink is what the session receives, so the target can be changed later, as the
  // destructor does.
  messages.target = boxes == Boxes::Real ? static_cast<MessageSink*>(&real_boxes) : &sink;
  SessionPaths paths{start_folder.toStdString(), store_path.toStdString()};
  session = std::make_unique<AppSession>(paths, messages, progress);
  // Replaced so that the session's request to open a text file just reports success.
  session->open_text_file = [](const std::filesystem::path&) { return true; };
  frame = std::make_unique<MainFrame>(*session);
  real_boxes.set_parent(frame.get());
  frame->show();
}

// Faults are reported first, while the test can still be failed. After that, tearing_down and the
// switch back to the scripted sink make any question raised by the closing frame be answered
// silently, with no real box opening.
Run::~Run() {
  for (const QString& fault : sink.take_faults()) fail(fault);
  check_no_dialog_pending();
  // Whatever the test left open goes without questions.
  sink.tearing_down = true;
  messages.target = &sink;
  if (frame) frame->close();
  // The frame is released before the session it was built on.
  frame.reset();
  session.reset();
}

std::unique_ptr<Run> Machine::start(Boxes boxes) const {
  QDir().mkpath(start_folder());
  return std::make_unique<Run>(start_folder(), store_path(), boxes);
}

// Any earlier copy is removed first, because QFile::copy does not overwrite an existing file.
// Owner read/write permissions are set so the test can change the copy.
QString Machine::sample_copy(const QString& name) const {
  QString path = dir.path() + "/" + name;
  QFile::remove(path);
  QFile::copy(OSTRA_SAMPLE_BIN, path);
  QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
  return path;
}

namespace {
// Waits for a modal dialog other than the one that was open when the wait began.
void wait_for_dialog(std::function<void(QDialog*)> action, QWidget* already_open, int tries_left) {
  // Starting from 50, the first 50 polls run at zero delay. Tries 0 down to -500 then poll every
  // 10 ms, about five seconds in all, before the wait gives up. A dialog that was already open
  // when the wait began is skipped, so a nested dialog is waited for.
  QTimer::singleShot(tries_left > 0 ? 0 : 10,
                     [action = std::move(action), already_open, tries_left] {
                       auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                       if (dialog && dialog != already_open) {
                         // The count drops before the action runs, so waits the action registers
                         // itself, and dialog_awaited, see the right number.
                         --pending_dialogs;
                         action(dialog);
                         return;
                       }
                       if (tries_left > -500) {
                         wait_for_dialog(action, already_open, tries_left - 1);
                         return;
                       }
                       // The wait gave up. It is counted as a dialog that never opened, for
                       // check_no_dialog_pending to report.
                       --pending_dialogs;
                       ++dialogs_never_opened;
                     });
}
}  // namespace

void on_next_dialog(std::function<void(QDialog*)> action) {
  ++pending_dialogs;
  wait_for_dialog(std::move(action), QApplication::activeModalWidget(), 50);
}

bool dialog_awaited() { return pending_dialogs > 0; }

// With real boxes and no dialog wait pending, a box would block the test. Instead it fails and
// gets a negative answer without being shown; a plain OK message is answered OK.
MessageAnswer SwitchingSink::show(const Message& message) {
  auto* scripted = dynamic_cast<ScriptedMessageSink*>(target);
  if (!scripted && !dialog_awaited()) {
    fail(QString("a message box nobody waits for: \"%1\"")
             .arg(QString::fromStdString(message.text)));
    return message.buttons == MessageButtons::YesNo ? MessageAnswer::No
           : message.buttons == MessageButtons::Ok  ? MessageAnswer::Ok
                                                    : MessageAnswer::Cancel;
  }
  return target->show(message);
}

// next runs before the click because the answer may open another dialog, whose wait has to be
// registered already.
void press_on_next_box(QMessageBox::StandardButton button, QString* text,
                       std::function<void()> next) {
  on_next_dialog([button, text, next](QDialog* dialog) {
    auto* box = qobject_cast<QMessageBox*>(dialog);
    // A dialog that is not a message box is rejected, so the test does not hang on it.
    if (!box) {
      fail(QString("expected a message box, \"%1\" opened").arg(dialog->windowTitle()));
      dialog->reject();
      return;
    }
    if (text) *text = box->text();
    QAbstractButton* b = box->button(button);
    if (!b) {
      fail(QString("the message box \"%1\" has no such button").arg(box->text()));
      box->reject();
      return;
    }
    if (next) next();
    QTest::mouseClick(b, Qt::LeftButton);
  });
}

// The counters are reset after the check, so the next run starts from zero.
void check_no_dialog_pending() {
  if (pending_dialogs > 0 || dialogs_never_opened > 0)
    fail(QString("%1 dialog(s) the test waited for never opened")
             .arg(pending_dialogs + dialogs_never_opened));
  pending_dialogs = 0;
  dialogs_never_opened = 0;
}

void click(QDialog* dialog, const char* button) {
  auto* b = dialog->findChild<QPushButton*>(button);
  if (!b) return fail(QString("no button \"%1\" in \"%2\"").arg(button, dialog->windowTitle()));
  b->click();
}

void set_text(QDialog* dialog, const char* edit, const QString& text) {
  auto* e = dialog->findChild<QLineEdit*>(edit);
  if (!e) return fail(QString("no field \"%1\" in \"%2\"").arg(edit, dialog->windowTitle()));
  e->setText(text);
}

void choose(QDialog* dialog, const char* combo, int index) {
  auto* c = dialog->findChild<QComboBox*>(combo);
  if (!c) return fail(QString("no list \"%1\" in \"%2\"").arg(combo, dialog->windowTitle()));
  c->setCurrentIndex(index);
  // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so it is
  // emitted by hand for code that reacts to the choice.
  emit c->activated(index);
}

QStringList texts(const ScriptedMessageSink& sink) {
  QStringList out;
  for (const Message& m : sink.messages) out << QString::fromStdString(m.text);
  return out;
}

// If the file fails to open, ed and tree stay null.
OpenedSample::OpenedSample() {
  run = machine.start();
  if (run->frame->open_file(machine.sample_copy().toStdString())) ed = run->frame->editor();
  if (ed) tree = ed->tree_model();
}

}  // namespace ostra::ui::test
