// Where the frame window opens: where the user left it (kept in the settings store),
// or, the first time, at a size that fits the screen it opens on.
#pragma once

class QWidget;

namespace ostra {
class SettingsStore;
}

namespace ostra::ui {

// Restores the saved geometry; without one (or with one that no longer fits a screen)
// sizes the window to fit the available screen, centres it and asks for it maximised.
// Show the window with show(), which honours the restored state.
void restore_window_geometry(QWidget& window, const SettingsStore& store);
// Keeps the window's geometry in the store (written with the store).
void save_window_geometry(const QWidget& window, SettingsStore& store);

}  // namespace ostra::ui
