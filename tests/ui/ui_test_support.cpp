#include "ui_test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace ostra::ui::test {

Run::Run(const QString& start_folder, const QString& store_path) {
  SessionPaths paths{start_folder.toStdString(), store_path.toStdString()};
  session = std::make_unique<AppSession>(paths, sink, progress);
  session->open_text_file = [](const std::filesystem::path&) { return true; };
  frame = std::make_unique<MainFrame>(*session);
  frame->show();
}

Run::~Run() {
  if (frame) frame->close();
  frame.reset();
  session.reset();
}

std::unique_ptr<Run> Machine::start() const {
  QDir().mkpath(start_folder());
  return std::make_unique<Run>(start_folder(), store_path());
}

QString Machine::sample_copy(const QString& name) const {
  QString path = dir.path() + "/" + name;
  QFile::remove(path);
  QFile::copy(OSTRA_SAMPLE_BIN, path);
  QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
  return path;
}

namespace {
void wait_for_dialog(std::function<void(QDialog*)> action, int tries_left) {
  QTimer::singleShot(tries_left > 0 ? 0 : 10, [action = std::move(action), tries_left] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog) {
      action(dialog);
      return;
    }
    // Not open yet; a dialog that never opens leaves the action unused after a while.
    if (tries_left > -200) wait_for_dialog(action, tries_left - 1);
  });
}
}  // namespace

void on_next_dialog(std::function<void(QDialog*)> action) { wait_for_dialog(std::move(action), 50); }

void click(QDialog* dialog, const char* button) {
  auto* b = dialog->findChild<QPushButton*>(button);
  if (b) b->click();
}

void set_text(QDialog* dialog, const char* edit, const QString& text) {
  if (auto* e = dialog->findChild<QLineEdit*>(edit)) e->setText(text);
}

void choose(QDialog* dialog, const char* combo, int index) {
  if (auto* c = dialog->findChild<QComboBox*>(combo)) {
    c->setCurrentIndex(index);
    emit c->activated(index);
  }
}

QStringList texts(const RecordingMessageSink& sink) {
  QStringList out;
  for (const Message& m : sink.messages) out << QString::fromStdString(m.text);
  return out;
}

OpenedSample::OpenedSample() {
  run = machine.start();
  if (run->frame->open_file(machine.sample_copy().toStdString())) ed = run->frame->editor();
  if (ed) tree = ed->tree_model();
}

}  // namespace ostra::ui::test
