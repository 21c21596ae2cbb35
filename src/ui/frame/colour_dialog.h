// The list colour dialog: six swatches, each opening the colour chooser.
#pragma once

#include <QWidget>
#include <functional>

namespace ostra::ui {

class AppSession;
// changed runs whenever a colour takes effect (the lists repaint).
void run_colour_dialog(QWidget* parent, AppSession& session, const std::function<void()>& changed);

}  // namespace ostra::ui
