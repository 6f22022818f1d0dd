/*
 * Decides whether a command is enabled from what it needs: reading a file disables idle and DEM
 * commands, and capture needs only arming.
 */
#include "app/KVCommands.h"

namespace kv {

bool CommandEnabled(TCommandNeed need, const TDocumentState& state)
{
    switch (need) {
    case ndNothing:
        return true;
    case ndIdle:
        return !state.Opening;
    case ndDEM:
        return state.DEMLoaded && !state.Opening;
    case ndArmed:
        return state.CaptureArmed;
    }
    return false;
}

} // namespace kv
