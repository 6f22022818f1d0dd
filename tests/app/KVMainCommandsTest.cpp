// The main window's command table: one row per command, names unique, handlers where they belong.

#include "app/KVMainCommands.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace kv {
namespace {

TEST(KVMainCommandsTest, CommandNamesAreUnique)
{
    std::set<std::string> names;
    for (const TCommandInfo& command : MainCommands())
        EXPECT_TRUE(names.insert(std::string(command.Name)).second) << command.Name;
}

// The commands that need a loaded map are the ones the open flow switches.
TEST(KVMainCommandsTest, DEMCommandsAreTheMapCommands)
{
    std::set<std::string> demCommands;
    for (const TCommandInfo& command : MainCommands())
        if (command.Need == ndDEM)
            demCommands.insert(std::string(command.Name));
    EXPECT_EQ(demCommands,
              (std::set<std::string>{"ReReadBtn", "TopoEditBtn", "ConvertFullBtn", "SetBoxBtn", "SaveImage1",
                                     "PrintImage1", "ExportGeoTIFF1", "AddGPSTrack1", "RemoveGPSTracks1"}));
}

// Every row but a submenu's runs something when triggered.
TEST(KVMainCommandsTest, OnlySubmenusHaveNoHandler)
{
    std::set<std::string> withoutHandler;
    for (const TCommandInfo& command : MainCommands())
        if (!command.Run)
            withoutHandler.insert(std::string(command.Name));
    EXPECT_EQ(withoutHandler, (std::set<std::string>{"Reopen1", "TestObjects1"}));
}

TEST(KVMainCommandsTest, FindCommand)
{
    ASSERT_NE(FindCommand("OpenDemFile1"), nullptr);
    EXPECT_EQ(FindCommand("OpenDemFile1")->Need, ndIdle);
    EXPECT_EQ(FindCommand("NoSuchCommand"), nullptr);
}

} // namespace
} // namespace kv
