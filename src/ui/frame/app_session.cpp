/*
 * Holds the editor's session state: the settings store, the messenger, the working folder and the
 * database context. The constructor reads the startup settings and stored values and installs the
 * context last. A failure along the way therefore leaves the context empty, which turns both the
 * product-type change and the exit sequence into no-ops. The exit sequence runs once, from an
 * explicit call or from the destructor. It writes the settings back and removes the temporaries
 * and the working folder.
 */
#include "ui/frame/app_session.h"

#include <system_error>

#include "base/text_format.h"
#include "database/startup_settings.h"
#include "ostra/build_config.h"

namespace ostra::ui {

namespace {
// Temporaries of sorting, imports and uploads that the exit sequence removes.
constexpr const char* kExitTemporaries[] = {"UndoSorting.bin", "TempSDXBin.bin", "zqvDumpSDB.sdb",
                                            "ZqvADBDump.dbi", "ZqvE2PDump.dbi", "_debugprint.tmp"};
}  // namespace

std::string product_type_name(int product_type) { return format_text("Type %d", product_type); }

std::string AppSession::versioned_caption() {
  return format_text("Ostra Editor %d.%d.%d", build::kVersionMajor, build::kVersionMinor,
                     build::kVersionBuild);
}

// For product type 2 the title is the current caption followed by " [ Type 2 ]".
std::string AppSession::frame_title() const {
  return format_text("%s [ %s ]", messenger_.caption().c_str(),
                     product_type_name(product_type()).c_str());
}

AppSession::AppSession(const SessionPaths& paths, MessageSink& sink, Progress& progress)
    : start_folder_(paths.start_folder),
      store_(paths.settings_store),
      messenger_(sink, "Ostra Editor"),
      progress_(progress) {
  StartupSettings startup = ReadStartupSettings(start_folder_);
  folder_ = WorkingFolder::create_in_start_folder(start_folder_);
  if (!folder_) {
    messenger_.error("Couldn't create new directory.");
    return;
  }
  ReadRecentFiles(store_, recent);
  auto context = std::make_unique<DatabaseContext>(
      folder_->path(), messenger_, progress_, static_cast<FormatVariant>(build::kFormatVariant),
      build::kSkewSetting, startup.product_type);
  context->defaults = startup.defaults;
  ReadColours(store_, colours);
  if (!ReadWriteCOMPortValuesToReg(store_, port, RegistryMode::Read)) {
    messenger_.error("Registry handling problem - ReadWriteCOMPortValuesToReg.");
    return;
  }
  // The stored paths are read before both sections are created and saved, so the sections exist
  // when the exit sequence writes the paths back.
  if (auto path = store_.get("Configuration", "FileName")) configuration_path = *path;
  if (auto path = store_.get("Parser", "FileName")) parser_path = *path;
  store_.create_section("Configuration");
  store_.create_section("Parser");
  store_.save();
  context_ = std::move(context);
  // From here on every message box carries the versioned caption.
  messenger_.set_caption(versioned_caption());
}

AppSession::~AppSession() { exit_sequence(); }

void AppSession::change_product_type(int new_type) {
  if (!context_ || new_type == context_->product_type) return;
  std::error_code ignored;
  // The two dump files are removed before the defaults are switched from the old type to the new
  // one.
  std::filesystem::remove(working_folder() / "ZqvADBDump.dbi", ignored);
  std::filesystem::remove(working_folder() / "ZqvE2PDump.dbi", ignored);
  ChangeProductType(context_->defaults, context_->product_type, new_type);
}

void AppSession::exit_sequence() {
  if (exited_ || !context_) return;
  // This is set first, so a later call, such as the destructor's after an explicit exit, returns
  // at once.
  exited_ = true;
  context_->store.reset();
  std::error_code ignored;
  for (const char* name : kExitTemporaries) std::filesystem::remove(working_folder() / name, ignored);
  // A path is written back only when it is set and its section is still present.
  if (!parser_path.empty() && store_.has_section("Parser")) store_.set("Parser", "FileName", parser_path);
  if (!configuration_path.empty() && store_.has_section("Configuration"))
    store_.set("Configuration", "FileName", configuration_path);
  WriteRecentFiles(store_, recent);
  store_.save();
  WriteExitSettings(start_folder_, context_->defaults, context_->product_type);
  folder_.reset();  // removes the working folder
}

}  // namespace ostra::ui
