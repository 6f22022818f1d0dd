#pragma once
// Every command of the main window in one table: its name (the objectName of its QAction), the
// caption and hint it shows, what it needs to be enabled (KVCommands), whether it stays pressed,
// and what it does. The window makes one action per row and runs every handler through
// RunCommand; a new command is a new row here and a place in a menu or on a page.

#include "app/KVCommands.h"

#include <span>
#include <string_view>

namespace kv {

class TForm1;

struct TCommandInfo {
    std::string_view Name;
    const char* Caption = ""; // UTF-8, "&" before the access key
    const char* Hint = "";    // tool tip and status tip; empty: none
    TCommandNeed Need = ndNothing;
    bool Checkable = false;
    // `checked` is the new state of a checkable command. Null for a submenu: its items are
    // commands of their own.
    void (*Run)(TForm1& window, bool checked) = nullptr;
};

// Menu items, submenus and tool buttons, in the order the window makes them.
std::span<const TCommandInfo> MainCommands();

// The command of that name, or nullptr.
const TCommandInfo* FindCommand(std::string_view name);

} // namespace kv
