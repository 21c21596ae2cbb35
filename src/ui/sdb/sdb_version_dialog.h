// "StaticDatabase Version": the user initial and the SDB version written into the
// header of the saved file.
#pragma once

#include <QWidget>

namespace ostra::ui {

class AppSession;
// False when the user closed the dialog (the save does not go on).
bool run_sdb_version_dialog(QWidget* parent, AppSession& session);

}  // namespace ostra::ui
