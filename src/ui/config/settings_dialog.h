// "Settings": serial port, product type, PID number view, compression options,
// software version and the configuration and parser files.
#pragma once

#include <QWidget>

namespace ostra::ui {

class AppSession;

// Returns true when the PID number view changed (the open views redisplay).
// child_open: the product type cannot change while a window is open.
bool run_settings_dialog(QWidget* parent, AppSession& session, bool child_open);

}  // namespace ostra::ui
