// "Sorting Information": one key per level; Sort writes the open database's file,
// Save As a file the user names. The unsorted database stays in the working folder
// for Undo Sorting.
#pragma once

#include <QWidget>
#include <filesystem>
#include <optional>

#include "database/sorting.h"

namespace ostra::ui {

class AppSession;
struct FileChooser;

// The sorted file to open, or nullopt when cancelled or after the message.
std::optional<std::filesystem::path> run_sorting_dialog(QWidget* parent, AppSession& session, FileChooser& chooser);

}  // namespace ostra::ui
