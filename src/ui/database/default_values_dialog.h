// "Default Values": the values new LNB, satellite, carrier and service records start from.
#pragma once

#include <QWidget>

namespace ostra::ui {

class AppSession;
// Returns true when the values were replaced.
bool run_default_values_dialog(QWidget* parent, AppSession& session);

}  // namespace ostra::ui
