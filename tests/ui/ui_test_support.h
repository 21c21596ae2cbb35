// What the GUI tests share: a session over a scratch start folder with a recording
// message sink, the frame on it, and helpers that answer modal dialogs as a user would.
#pragma once

#include <QDialog>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "base/messages.h"
#include "base/progress.h"
#include "ui/frame/app_session.h"
#include "ui/editor/editor_window.h"
#include "ui/frame/main_frame.h"

namespace ostra::ui::test {

// A program run: its own start folder and settings store, messages recorded.
struct Run {
  explicit Run(const QString& start_folder, const QString& store_path);
  ~Run();
  RecordingMessageSink sink;
  NullProgress progress;
  std::unique_ptr<AppSession> session;
  std::unique_ptr<MainFrame> frame;
};

// A start folder and settings store that outlive several runs (restarts).
struct Machine {
  QTemporaryDir dir;
  QString start_folder() const { return dir.path() + "/start"; }
  QString store_path() const { return dir.path() + "/config/settings.ini"; }
  std::unique_ptr<Run> start() const;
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
// Presses the named button of a dialog.
void click(QDialog* dialog, const char* button);
void set_text(QDialog* dialog, const char* edit, const QString& text);
void choose(QDialog* dialog, const char* combo, int index);

// The texts recorded, newest last.
QStringList texts(const RecordingMessageSink& sink);

}  // namespace ostra::ui::test
