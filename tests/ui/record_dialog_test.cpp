#include <QTest>

#include "ui_test_classes.h"
#include "ui_test_support.h"

namespace ostra::ui::test {

class RecordDialogTest : public QObject {
  Q_OBJECT
};

std::unique_ptr<QObject> make_record_dialog_test() { return std::make_unique<RecordDialogTest>(); }

}  // namespace ostra::ui::test

#include "record_dialog_test.moc"
