// Runs the GUI test classes: all of them, or the one named as the first argument.
#include <QApplication>
#include <QTest>
#include <cstring>
#include <memory>
#include <vector>

#include "ui_test_classes.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  std::vector<std::unique_ptr<QObject>> tests = ostra::ui::test::all_test_classes();
  const char* only = argc > 1 ? argv[1] : nullptr;
  int failures = 0;
  for (auto& t : tests) {
    if (only && std::strcmp(only, t->metaObject()->className() + std::strlen("ostra::ui::test::")) != 0) continue;
    char* args[] = {argv[0]};
    failures += QTest::qExec(t.get(), 1, args);
  }
  return failures == 0 ? 0 : 1;
}
