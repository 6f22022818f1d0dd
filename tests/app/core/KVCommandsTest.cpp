/*
 * Checks CommandEnabled, which decides from a command's need and the document's state whether a
 * command is enabled. Each row of EnablingCases pairs one need with one state and the expected
 * answer, and the loop runs every row under a trace of its name.
 */
#include "app/KVCommands.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

struct TEnablingCase {
    const char* Name;
    TCommandNeed Need;
    TDocumentState State;
    bool Enabled;
};

constexpr TDocumentState Start{false, false};
constexpr TDocumentState FirstOpen{false, true};
constexpr TDocumentState Loaded{true, false};
constexpr TDocumentState Reopening{true, true};

// ndNothing stays enabled in each state tried, ndIdle is off in both states whose second field is
// true, and ndArmed is on only in the last row, the only state here with a third field set.
const TEnablingCase EnablingCases[] = {
    {"always-available command at start", ndNothing, Start, true},
    {"always-available command while reading", ndNothing, FirstOpen, true},
    {"idle command at start", ndIdle, Start, true},
    {"idle command while reading", ndIdle, FirstOpen, false},
    {"idle command while reading again", ndIdle, Reopening, false},
    {"DEM command at start", ndDEM, Start, false},
    {"DEM command while the first file is read", ndDEM, FirstOpen, false},
    {"DEM command with a map", ndDEM, Loaded, true},
    {"DEM command while another file is read", ndDEM, Reopening, false},
    {"capture button before a file is armed", ndArmed, Loaded, false},
    {"capture button once a file is armed", ndArmed, TDocumentState{false, true, true}, true},
};

TEST(KVCommandsTest, EnablingRule)
{
    for (const TEnablingCase& row : EnablingCases) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(CommandEnabled(row.Need, row.State), row.Enabled);
    }
}

} // namespace
} // namespace kv
