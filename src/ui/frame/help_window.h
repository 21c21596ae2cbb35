// The help window: our HTML user guide, built into the program, in a text browser.
#pragma once

#include <QWidget>

namespace ostra::ui {
// Shows the guide's contents page; one window, raised when already open.
void show_help(QWidget* parent);
}
