// A deliberate leak in a slot of ours, run by the sanitizer build's ui.leak_probe test:
// the leak suppressions of the GUI tests must still let LeakSanitizer report it.
#include <QApplication>
#include <QPushButton>
#include <cstdlib>

namespace ostra::ui::test {

__attribute__((noinline)) void leak_probe_slot() {
  void* lost = std::malloc(96);
  asm volatile("" : : "r"(lost) : "memory");
}

int run_leak_probe(int argc, char** argv) {
  QApplication app(argc, argv);
  QPushButton button("leak");
  QObject::connect(&button, &QPushButton::clicked, &button, [] { leak_probe_slot(); });
  button.click();
  return 0;
}

}  // namespace ostra::ui::test
