// Runs the GUI test classes: all of them, or the one named as the first argument.
// "--list" prints the class names (ctest's list is made from it); a name that matches
// no class is an error, so that a misspelt filter cannot pass by running nothing.
#include <QApplication>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ui_test_classes.h"

namespace ostra::ui::test {
std::vector<TestClass>& test_classes() {
  static std::vector<TestClass> classes;
  return classes;
}
int run_leak_probe(int argc, char** argv);
}  // namespace ostra::ui::test

int main(int argc, char** argv) {
  using namespace ostra::ui::test;
  std::vector<TestClass>& classes = test_classes();
  std::sort(classes.begin(), classes.end(),
            [](const TestClass& a, const TestClass& b) { return a.name < b.name; });
  if (argc > 1 && std::strcmp(argv[1], "--list") == 0) {
    for (const TestClass& c : classes) std::printf("%s\n", c.name.c_str());
    return 0;
  }
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                  : qgetenv("QT_QPA_PLATFORM"));
  if (argc > 1 && std::strcmp(argv[1], "--leak-probe") == 0) return run_leak_probe(argc, argv);
  QApplication app(argc, argv);
  const char* only = argc > 1 ? argv[1] : nullptr;
  int failures = 0;
  int ran = 0;
  for (const TestClass& c : classes) {
    if (only && c.name != only) continue;
    std::unique_ptr<QObject> test = c.make();
    char* args[] = {argv[0]};
    failures += QTest::qExec(test.get(), 1, args);
    ++ran;
  }
  if (ran == 0) {
    std::fprintf(stderr, "ui_tests: no test class is named \"%s\" (see ui_tests --list)\n",
                 only ? only : "");
    return 2;
  }
  return failures == 0 ? 0 : 1;
}
