/*
 * Declares an empty SettingsTest class and a factory that returns a new instance of it.
 */
#include <QTest>

#include "ui_test_classes.h"
#include "ui_test_support.h"

namespace ostra::ui::test {

class SettingsTest : public QObject {
  Q_OBJECT
};

std::unique_ptr<QObject> make_settings_test() { return std::make_unique<SettingsTest>(); }

}  // namespace ostra::ui::test

#include "settings_test.moc"
