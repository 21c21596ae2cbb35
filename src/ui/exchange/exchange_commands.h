// The frame's import (non-filter mode) and text export commands.
#pragma once

#include <QWidget>
#include <filesystem>
#include <optional>

namespace ostra::ui {

class AppSession;
struct FileChooser;

struct ImportResult {
  std::filesystem::path bin_file;  // the database file to open
  std::filesystem::path name;      // the name the editor window bears
  bool temporary = false;          // bin_file is the import's temporary, deleted after opening
};

// Imports a SatcoDX, DVB2000 or Lyngsat list (command) into a database file; nullopt
// when cancelled or after the message.
std::optional<ImportResult> run_list_import(QWidget* parent, AppSession& session, FileChooser& chooser, int command,
                                            bool editor_open);

// Writes the text report of the open database and shows it in the text editor.
void run_text_export(QWidget* parent, AppSession& session, FileChooser& chooser);

}  // namespace ostra::ui
