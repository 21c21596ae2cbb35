// The GUI test classes register themselves here, so that the program that runs them
// and the ctest list of them (ui_tests --list) come from one place.
#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ostra::ui::test {

struct TestClass {
  std::string name;
  std::function<std::unique_ptr<QObject>()> make;
};

std::vector<TestClass>& test_classes();

struct RegisterTestClass {
  RegisterTestClass(const char* name, std::function<std::unique_ptr<QObject>()> make) {
    test_classes().push_back({name, std::move(make)});
  }
};

}  // namespace ostra::ui::test

// In the file of a test class, after the class: OSTRA_UI_TEST_CLASS(FrameTest)
#define OSTRA_UI_TEST_CLASS(Class)                                    \
  static const ::ostra::ui::test::RegisterTestClass register_##Class( \
      #Class, [] { return std::unique_ptr<QObject>(std::make_unique<Class>()); });
