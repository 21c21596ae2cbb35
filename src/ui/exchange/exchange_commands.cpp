/*
 * Runs the frame's list import and text export commands. An import asks for a list file and has
 * the exchange layer parse it into import files in the working folder. It then prepares the LNBs,
 * using the open editor's LNBs when the editor is open, and builds a database file. The result
 * either goes back to an open, named editor as a temporary, or is copied to a name the user
 * chooses and then removed. The export writes a text report and opens it for viewing.
 */
#include "ui/exchange/exchange_commands.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>

#include "base/file_io.h"
#include "exchange/import_filter.h"
#include "exchange/list_parsing.h"
#include "exchange/text_export.h"
#include "ui/frame/app_session.h"
#include "ui/frame/commands.h"
#include "ui/frame/main_frame.h"

namespace ostra::ui {

namespace {

// Commands other than DVB2000 and Lyngsat get the SatcoDX filter.
const char* list_filter(int command) {
  switch (command) {
    case cmd::ImportDvb2000: return "DVB2000 Files ( *.dvb )";
    case cmd::ImportLyngsat: return "Lyngsat Files ( *.dat )";
    default: return "SatcoDX Files ( *.sdx )";
  }
}

// Copies the built file to the name the user gave, through a temporary beside it.
bool copy_into_place(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code error;
  // Writing to a ".part" name and renaming afterwards keeps the target name from holding a
  // half-copied file; the partial file is removed when the copy or the rename fails.
  std::filesystem::path partial = to;
  partial += ".part";
  std::filesystem::copy_file(from, partial, std::filesystem::copy_options::overwrite_existing, error);
  if (!error) std::filesystem::rename(partial, to, error);
  if (error) std::filesystem::remove(partial, error);
  return !error;
}

}  // namespace

std::optional<ImportResult> run_list_import(QWidget* parent, AppSession& session, FileChooser& chooser, int command,
                                            bool editor_open) {
  QString chosen = chooser.open(parent, "Open", list_filter(command), {});
  if (chosen.isEmpty()) return std::nullopt;
  const std::filesystem::path list = chosen.toStdString();
  const std::filesystem::path folder = session.working_folder();
  Messenger& messages = session.messages();
  DatabaseContext& context = session.context();
  // Leftover import files are cleared before parsing, and they are cleared again once building
  // ends, whether or not it succeeded.
  exchange::DeleteImportFiles(folder);
  if (!exchange::CheckListFileKind(list, messages)) return std::nullopt;
  if (messages.ask("Do you want to generate Bin file with filter mode")) {
    // The import wizard is not part of this version of the editor.
    messages.information("Filter mode import is not available in this version.\nAnswer \"No\" to import the whole list.");
    return std::nullopt;
  }
  // The wait cursor covers parsing and building, and it is restored before any of the early
  // returns below.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  std::optional<std::filesystem::path> built;
  if (exchange::ParseListFile(list, folder, true, messages, context.progress)) {
    if (auto files = exchange::LoadImportFiles(folder, messages)) {
      std::vector<LnbRecord> open_lnbs;
      // The editor's LNBs are collected only while it is open, so the import is prepared against
      // them; otherwise an empty list is passed.
      if (editor_open)
        for (std::uint32_t i = 0; i < context.store.lnb_count(); ++i) open_lnbs.push_back(context.store.get<LnbRecord>(i));
      exchange::PrepareImportLnbs(*files, open_lnbs, context.product_type);
      if (exchange::write_import_lnbs(folder, *files)) built = exchange::BuildImportBin(context, folder, editor_open);
    }
  }
  QApplication::restoreOverrideCursor();
  exchange::DeleteImportFiles(folder);
  if (!built) return std::nullopt;

  // With an open, named database, the built file is handed back as a temporary under the open
  // file's name, and nothing is copied.
  if (editor_open && !session.current_file.empty())
    return ImportResult{*built, session.current_file, true};

  QString name = chooser.save(parent, "Save as BIN File", "StaticDatabase BIN Files ( *.BIN *.bin )", "bin");
  std::filesystem::path target;
  if (!name.isEmpty()) {
    target = name.toStdString();
  } else {
    // Cancelled: the list's name with its last four characters replaced by ".bin".
    std::string text = list.string();
    // Example: "sat.sdx" becomes "sat.bin", and a name shorter than four characters becomes just
    // ".bin".
    target = text.substr(0, text.size() >= 4 ? text.size() - 4 : 0) + ".bin";
    // Never replace an existing database without asking.
    if (std::filesystem::exists(target) &&
        !messages.ask(target.string() + "\nThis file already exists. Do you want to replace it ?")) {
      std::error_code ignored;
      std::filesystem::remove(*built, ignored);
      return std::nullopt;
    }
  }
  // The built file is removed whether or not the copy succeeded.
  bool copied = copy_into_place(*built, target);
  std::error_code ignored;
  std::filesystem::remove(*built, ignored);
  if (!copied) {
    messages.error(kFileAccessError);
    return std::nullopt;
  }
  return ImportResult{target, target, false};
}

void run_text_export(QWidget* parent, AppSession& session, FileChooser& chooser) {
  DatabaseContext& context = session.context();
  if (context.store.satellite_count() == 0) {
    session.messages().warning(exchange::kNothingToExport);
    return;
  }
  QString chosen = chooser.save(parent, "Save", "Text Files ( *.TXT *.txt )", "txt");
  if (chosen.isEmpty()) return;
  std::filesystem::path path = chosen.toStdString();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  bool written = exchange::ExportText(context, path);
  QApplication::restoreOverrideCursor();
  if (!written) {
    session.messages().error(exchange::kExportFailed);
    return;
  }
  // A session hook shows the report when one is set; otherwise the desktop's default handler for
  // the file opens it.
  bool shown = session.open_text_file ? session.open_text_file(path)
                                      : QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path.string())));
  if (!shown) session.messages().information("Error in loading notepad");
}

}  // namespace ostra::ui
