// The About box: version, project ID, build date and time.
#pragma once

#include <QWidget>

namespace ostra::ui {
void run_about_dialog(QWidget* parent);
}
