/*
 * Checks the command table and the rule that enables commands. CommandEnabled decides from a
 * command's need and the document's state, MainCommands lists every command with its name, need
 * and handler, and FindCommand looks one up by name. The tests compare exact sets of names, so
 * adding or changing a command row can require updating them.
 */
#include "app/KVCommands.h"

#include "app/KVMainCommands.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace kv {
namespace {

// One row of the enabling table: a name for the trace, the command's need, the document state, and
// whether the command should be enabled.
struct TEnablingCase {
    const char* Name;
    TCommandNeed Need;
    TDocumentState State;
    bool Enabled;
};

// Going by the rows below, the first field says whether a map is loaded and the second whether a
// file is being read. The third field is set only in the last row, where it arms capture.
constexpr TDocumentState Start{false, false};
constexpr TDocumentState FirstOpen{false, true};
constexpr TDocumentState Loaded{true, false};
constexpr TDocumentState Reopening{true, true};

// From these rows: ndNothing is always on, and ndIdle is on only while nothing is read. ndDEM
// needs a loaded map and no read under way. ndArmed depends on the third field alone: it is
// enabled there with no map loaded.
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
    // SCOPED_TRACE puts the row's name on any failure, so a bad row can be found without counting
    // rows.
    for (const TEnablingCase& row : EnablingCases) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(CommandEnabled(row.Need, row.State), row.Enabled);
    }
}

TEST(KVCommandsTest, CommandNamesAreUnique)
{
    std::set<std::string> names;
    // insert returns false in .second when the name is already in the set, so each duplicate name
    // fails and is printed.
    for (const TCommandInfo& command : MainCommands())
        EXPECT_TRUE(names.insert(std::string(command.Name)).second) << command.Name;
}

// The commands that need a loaded map are the ones the open flow switches.
TEST(KVCommandsTest, DEMCommandsAreTheMapCommands)
{
    std::set<std::string> demCommands;
    for (const TCommandInfo& command : MainCommands())
        if (command.Need == ndDEM)
            demCommands.insert(std::string(command.Name));
    // The set must match exactly: a new command that needs ndDEM has to be added here too.
    EXPECT_EQ(demCommands, (std::set<std::string>{"ReReadBtn", "TopoEditBtn", "SetBoxBtn", "SaveImage1", "PrintImage1",
                                                  "ExportGeoTIFF1"}));
}

// Every row but a submenu's runs something when triggered.
TEST(KVCommandsTest, OnlySubmenusHaveNoHandler)
{
    std::set<std::string> withoutHandler;
    for (const TCommandInfo& command : MainCommands())
        if (!command.Run)
            withoutHandler.insert(std::string(command.Name));
    // A row whose Run is empty has no handler; only these two submenu rows may have none.
    EXPECT_EQ(withoutHandler, (std::set<std::string>{"Reopen1", "TestObjects1"}));
}

TEST(KVCommandsTest, FindCommand)
{
    // The ASSERT stops the test before the next line dereferences a null result. An unknown name
    // yields nullptr rather than throwing.
    ASSERT_NE(FindCommand("OpenDemFile1"), nullptr);
    EXPECT_EQ(FindCommand("OpenDemFile1")->Need, ndIdle);
    EXPECT_EQ(FindCommand("NoSuchCommand"), nullptr);
}

} // namespace
} // namespace kv
