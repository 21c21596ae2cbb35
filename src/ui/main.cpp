// ostra-editor [FILE.bin]: the desktop editor; a file given on the command line is opened.
#include <QApplication>
#include <QTimer>
#include <filesystem>

#include "config/settings_store.h"
#include "ui/frame/app_session.h"
#include "ui/frame/icons.h"
#include "ui/frame/main_frame.h"
#include "ui/frame/message_box_sink.h"
#include "ui/frame/progress_box.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Ostra Editor");
  QApplication::setDesktopFileName("ostra-editor");
  QApplication::setWindowIcon(ostra::ui::icon(ostra::ui::IconId::App));

  ostra::ui::MessageBoxSink sink;
  ostra::ui::ProgressBox progress;
  std::error_code error;
  ostra::ui::SessionPaths paths{std::filesystem::current_path(error), ostra::SettingsStore::default_path()};
  ostra::ui::AppSession session(paths, sink, progress);
  if (!session.ok()) return 1;

  ostra::ui::MainFrame frame(session);
  sink.set_parent(&frame);
  progress.set_parent(&frame);
  frame.show();  // maximised the first time, then where the user left it
  QStringList arguments = QApplication::arguments();
  if (arguments.size() > 1) {
    std::filesystem::path file = std::filesystem::absolute(arguments[1].toStdString(), error);
    QTimer::singleShot(0, &frame, [&frame, file] { frame.open_file(file); });
  }
  return QApplication::exec();
}
