#pragma once
// The one rule that decides which of the main window's commands are enabled. Plain data and a
// plain function: the window applies the result to its actions (the commands themselves are in
// KVMainCommands), tests check the rule without a display.

#include <cstdint>

namespace kv {

// What the document is doing; the only input of the enabling rule.
struct TDocumentState {
    bool DEMLoaded = false;    // the last open completed (the DEM commands need it)
    bool Opening = false;      // a file is being read
    bool CaptureArmed = false; // a movie file was chosen and its capture has not ended
};

// What a command needs before it can run.
enum TCommandNeed : uint8_t {
    ndNothing, // always available
    ndIdle,    // not while a file is being read
    ndDEM,     // a loaded map, not while a file is being read
    ndArmed,   // an armed capture (the capture button)
};

// A command is enabled when what it needs is there.
bool CommandEnabled(TCommandNeed need, const TDocumentState& state);

} // namespace kv
