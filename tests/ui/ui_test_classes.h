// The GUI test classes, made by their own files.
#pragma once

#include <QObject>
#include <memory>
#include <vector>

namespace ostra::ui::test {

std::unique_ptr<QObject> make_frame_test();
std::unique_ptr<QObject> make_editor_window_test();
std::unique_ptr<QObject> make_record_dialog_test();
std::unique_ptr<QObject> make_settings_test();

inline std::vector<std::unique_ptr<QObject>> all_test_classes() {
  std::vector<std::unique_ptr<QObject>> all;
  all.push_back(make_frame_test());
  all.push_back(make_editor_window_test());
  all.push_back(make_record_dialog_test());
  all.push_back(make_settings_test());
  return all;
}

}  // namespace ostra::ui::test
