#include <QTest>

#include "ui_test_classes.h"
#include "ui_test_support.h"

namespace ostra::ui::test {

class EditorWindowTest : public QObject {
  Q_OBJECT
};

std::unique_ptr<QObject> make_editor_window_test() { return std::make_unique<EditorWindowTest>(); }

}  // namespace ostra::ui::test

#include "editor_window_test.moc"
