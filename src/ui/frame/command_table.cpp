/*
 * Holds the static table of every command the frame turns into an action, and finds entries by
 * command number. MainFrame creates one QAction per entry, taking its text, key and tip. Each time
 * it decides whether a command is enabled and who runs it, it reads the route through
 * find_command: Frame commands are handled by MainFrame itself, Editor commands go to the editor
 * window, and Later commands stay disabled. Numbers absent from the table, such as the recent-file
 * commands, find no entry, and the frame handles them as its own.
 */
#include "ui/frame/command_table.h"

#include <algorithm>
#include <iterator>

#include "ui/frame/commands.h"

namespace ostra::ui {

namespace {

// Every command with its menu text (the text after the tab is the key it shows), its
// key, its toolbar tip, who handles it and whether it changes the database.
const CommandSpec kCommands[] = {
    {cmd::New, "&New\tCtrl+N", "Ctrl+N", "New", Route::Frame, false},
    {cmd::Open, "&Open\tCtrl+O", "Ctrl+O", "Open", Route::Frame, false},
    {cmd::Save, "&Save\tCtrl+S", "Ctrl+S", "Save", Route::Frame, false},
    {cmd::SaveAs, "Save &As", "", "Save As", Route::Frame, false},
    {cmd::Close, "&Close", "", "Close", Route::Frame, false},
    {cmd::Exit, "E&xit", "", "Exit", Route::Frame, false},
    {cmd::ImportSatcoDx, "&SatcoDX", "", "SatcoDX import", Route::Frame, false},
    {cmd::ImportDvb2000, "&DVB2000", "", "DVB2000 import", Route::Frame, false},
    {cmd::ImportLyngsat, "&Lyngsat", "", "Lyngsat import", Route::Frame, false},
    {cmd::TextExport, "&Text File\tCtrl+E", "Ctrl+E", "Text export", Route::Frame, false},
    {cmd::MergeSdx, "SatcoDX ( *.&SDX )", "", "Merge", Route::Later, false},
    {cmd::MergeDvb, "DVB2000 ( *.&DVB )", "", "Merge", Route::Later, false},
    {cmd::MergeDat, "Lyngsat ( *.D&AT )", "", "Merge", Route::Later, false},
    {cmd::MergeBin, "&SDB [ BIN ]", "", "Merge", Route::Later, false},
    {cmd::DataFromStb, "Data from S&TB ( STB to PC )\tF8", "F8", "Data from STB ( STB to PC )",
     Route::Later, false},
    {cmd::Upload, "ADB Data  ( PC to STB )\tF6", "F6", "Transfer Data ( PC to STB )", Route::Later,
     false},
    {cmd::SdbUpload, "SDB Data ( PC to STB )\tF7", "F7", "SDB Data ( PC to STB )", Route::Later,
     false},
    {cmd::Tarlo, "&Tarlo\tCtrl+W", "Ctrl+W", "Upload window", Route::Later, false},
    {cmd::Compression, "&Compression\tCtrl+P", "Ctrl+P", "Compression", Route::Later, false},
    {cmd::SingleImage, "&Single Image", "", "Single Image", Route::Later, false},
    {cmd::MultipleImage, "&Multiple Image", "", "Multiple Image", Route::Later, false},
    {cmd::Bin2Urt, "BIN2URT", "", "BIN2URT", Route::Later, false},
    {cmd::Settings, "&Settings\tCtrl+T", "Ctrl+T", "Settings", Route::Frame, false},
    {cmd::Colour, "Co&lor\tCtrl+L", "Ctrl+L", "Color", Route::Frame, false},
    {cmd::DefaultValues, "&Default Values\tCtrl+D", "Ctrl+D", "Default Values", Route::Frame,
     false},
    {cmd::SdbInformation, "SDB &Information\tF12", "F12", "SDB Information", Route::Frame, false},
    {cmd::Sort, "&Sort Infomation\tCtrl+R", "Ctrl+R", "Sort", Route::Frame, false},
    // Ctrl+Z is Undo, as in every desktop editor; a sort is one edit, so Undo right
    // after a sort is Undo Sorting.
    {cmd::UndoSorting, "Undo Sorting", "", "Undo Sorting", Route::Frame, false},
    {cmd::Undo, "&Undo\tCtrl+Z", "Ctrl+Z", "Undo", Route::Frame, false},
    {cmd::Redo, "&Redo\tCtrl+Y", "Ctrl+Y", "Redo", Route::Frame, false},
    {cmd::About, "&About Ostra Editor", "", "About", Route::Frame, false},
    {cmd::Contents, "&Contents\tF1", "F1", "Help", Route::Frame, false},
    // Editor commands: their keys belong to the editor's panes.
    {cmd::Edit, "&Edit\tENTER", "", "Edit", Route::Editor, true},
    {cmd::Add, "&Add\tF2", "", "Add", Route::Editor, true},
    {cmd::Insert, "&Insert\tINSERT", "", "Insert", Route::Editor, true},
    {cmd::Delete, "Dele&te\tDELETE", "", "Delete", Route::Editor, true},
    {cmd::Move, "&Move \tF3", "", "Move", Route::Editor, true},
    {cmd::MoveUp, "Move &Up\t<", "", "Move Up", Route::Editor, true},
    {cmd::MoveDown, "Move &Down\t>", "", "Move Down", Route::Editor, true},
    {cmd::Swap, "&Swap Information\tF5", "", "Swap", Route::Editor, true},
    {cmd::FactoryDefault, "&Factory Default\tF4", "", "Factory Default", Route::Editor, true},
    {cmd::ExpandCollapse, "Expand/&Collapse (+/-)", "", "Expand/Collapse", Route::Editor, false},
    {cmd::DetailedInformation, "Detailed Information\tCtrl+I", "Ctrl+I", "Detailed Information",
     Route::Editor, true},
    {cmd::ChangeCarrier, "Change Ca&rrier", "", "Change Carrier", Route::Editor, true},
    {cmd::CarrierView, "Ca&rrier view", "", "Carrier view", Route::Editor, false},
    {cmd::ServiceView, "Ser&vice view", "", "Service view", Route::Editor, false},
    {cmd::Decimal, "&Decimal", "", "Decimal", Route::Frame, false},
    {cmd::Hex, "&Hex", "", "Hex", Route::Frame, false},
    // Keys and buttons of the editor window without a menu entry.
    {cmd::PressTv, "&TV", "", "TV", Route::Editor, false},
    {cmd::PressRadio, "&Radio", "", "Radio", Route::Editor, false},
    {cmd::PressTvRadio, "TV / R&adio", "", "TV / Radio", Route::Editor, false},
};

}  // namespace

// The span views the static array itself, so it stays valid for the program's life and lists the
// entries in written order, which is the order the frame creates its actions in.
std::span<const CommandSpec> command_table() { return kCommands; }

// A linear search over the 51 entries. The frame calls it up to twice per action in each
// update_states pass, through later_command and editor_command, which is cheap at this size.
const CommandSpec* find_command(int id) {
  // The first entry with the id wins; the ids in the table are distinct, so entry order does not
  // affect lookup.
  auto found = std::find_if(std::begin(kCommands), std::end(kCommands),
                            [id](const CommandSpec& c) { return c.id == id; });
  // Returns a pointer into the static array, or nullptr for an unknown number such as Recent1 or
  // Import, which the frame then treats as neither Editor nor Later.
  return found == std::end(kCommands) ? nullptr : &*found;
}

}  // namespace ostra::ui
