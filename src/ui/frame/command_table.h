// The one table of the editor's commands: menu text, key, toolbar tip, who handles the
// command (the frame itself, the active editor window, or a tool of a later version)
// and whether it changes the database (then the editor runs it as one undoable edit).
#pragma once

#include <span>

namespace ostra::ui {

enum class Route { Frame, Editor, Later };

struct CommandSpec {
  int id;
  const char* text;
  const char* shortcut;  // empty: none, or the key only shown in the text
  const char* tip;       // toolbar tooltip
  Route route;
  bool makes_edit;
};

std::span<const CommandSpec> command_table();
// nullptr for a command that is not in the table (recent files, popup commands).
const CommandSpec* find_command(int id);

}  // namespace ostra::ui
