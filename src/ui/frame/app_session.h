// Everything the editor keeps for one program run, apart from its windows: the start
// and working folders, the settings store, the database context with the default
// values and the product type, port settings, list colours, recent files and the PID
// number view. Start-up and exit work on it in the program's fixed order; a test
// builds one over a scratch folder and a recording message sink.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/messages.h"
#include "base/progress.h"
#include "base/working_folder.h"
#include "config/port_settings.h"
#include "config/settings_store.h"
#include "database/context.h"
#include "database/field_checks.h"
#include "sdb/bin_file.h"
#include "ui/frame/list_colours.h"
#include "ui/frame/recent_files.h"

namespace ostra::ui {

struct SessionPaths {
  std::filesystem::path start_folder;    // holds "settings.ini"
  std::filesystem::path settings_store;  // the INI settings store
};

class AppSession {
 public:
  // Start-up up to the windows: settings file, working folder, default values, colours,
  // recent files and port settings. ok() is false when the program must end (the
  // message has been shown).
  AppSession(const SessionPaths& paths, MessageSink& sink, Progress& progress);
  ~AppSession();

  bool ok() const { return context_ != nullptr; }
  DatabaseContext& context() { return *context_; }
  Messenger& messages() { return messenger_; }
  SettingsStore& store() { return store_; }
  const std::filesystem::path& start_folder() const { return start_folder_; }
  const std::filesystem::path& working_folder() const { return folder_->path(); }

  int product_type() const { return context_->product_type; }
  // The settings dialog's product type change: dump files of the old type go, the
  // default values are rebuilt.
  void change_product_type(int product_type);

  PortSettings port;
  ListColours colours;
  RecentFiles recent;
  NumberView number_view = NumberView::Decimal;
  std::string configuration_path;      // "*.ECF", kept for the image tools
  std::string parser_path;             // kept only
  std::filesystem::path current_file;  // the open database's file; empty for a new one
  // The open database as last opened or saved: the title's "*" and the unsaved-changes
  // question follow it.
  // The layout the open database was read from or last saved in; Save writes it.
  sdb::SdbLayout current_layout = sdb::SdbLayout::Old;
  // Whether the user has been told, for the open database, that the old layout changes
  // its program numbers.
  bool program_number_note_given = false;
  bool database_modified() const { return context_ && !context_->store.at_clean_mark(); }
  // The database as it is now is the one on disk (after a save).
  void mark_database_clean() {
    if (context_) context_->store.journal().mark_clean();
  }
  // A database opened, created or closed: no history to undo, nothing unsaved.
  void start_database_history() {
    if (context_) context_->store.journal().clear();
  }
  bool undo_sorting_available = false;
  // Shows a written text report in the desktop's text editor; false when none starts.
  std::function<bool(const std::filesystem::path&)> open_text_file;
  // Settings dialog values the upload and image tools use.
  bool compressed_image = false;
  int compression_type = 0;   // 0 Zlib, 1 Bin2Cod
  int compression_level = 0;  // 0..8 for levels 1..9
  int software_major = 0, software_minor = 0;

  // "Ostra Editor %d.%d.%d" and the frame title "%s [ %s ]".
  static std::string versioned_caption();
  std::string frame_title() const;

  // The exit sequence: store reset, temporaries deleted, recent files and paths
  // written, the default values packed into "settings.ini". Runs once.
  void exit_sequence();

 private:
  std::filesystem::path start_folder_;
  SettingsStore store_;
  Messenger messenger_;
  Progress& progress_;
  std::optional<WorkingFolder> folder_;
  std::unique_ptr<DatabaseContext> context_;
  bool exited_ = false;
};

// The product type's name: "Type 1", "Type 2", "Type 3".
std::string product_type_name(int product_type);

}  // namespace ostra::ui
