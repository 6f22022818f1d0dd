/*
 * Checks ParseCommandLine against a table of argument lists, each row naming the file, screenshot,
 * page index, box, overlay and track the parse must yield. Malformed or unknown arguments must
 * throw EKorvelaError whose message contains a given phrase. A last check confirms that a box
 * given next to other options parses into its TRect and that a plain file name leaves the box
 * empty.
 */
#include "app/KVStartup.h"

#include "platform/KVError.h"

#include <optional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(KVStartupTest, ParseCommandLine)
{
    // Pages are counted 0 for DEM, 1 for topo, 2 for 3D and 3 for overlay, as the rows show, and
    // their names match in any case ("dem", "3D", "Overlay").
    const struct {
        const char* Name;
        QStringList Arguments;
        QString File;
        QString Screenshot;
        // Rows without --page expect 0, the DEM page.
        int Page = 0;
        // Left empty when no --box is given.
        std::optional<TRect> Box;
        QString Overlay;
        QString Track;
    } rows[] = {
        {"nothing", {}, {}, {}, 0, {}, {}},
        {"a file", {"area.dem"}, "area.dem", {}, 0, {}, {}},
        {"screenshot with file", {"--screenshot", "out.png", "area.dem"}, "area.dem", "out.png", 0, {}, {}},
        {"file before screenshot", {"area.dem", "--screenshot", "out.png"}, "area.dem", "out.png", 0, {}, {}},
        {"later names ignored", {"a.dem", "b.dem"}, "a.dem", {}, 0, {}, {}},
        {"3D page", {"--screenshot", "out.png", "--page", "3D"}, {}, "out.png", 2, {}, {}},
        {"DEM page", {"--page", "dem", "--screenshot", "out.png"}, {}, "out.png", 0, {}, {}},
        {"topo page with box", {"--page", "topo", "--box", "10,-2,300,250"}, {}, {}, 1, TRect{10, -2, 300, 250}, {}},
        {"overlay page with picture",
         {"--page", "Overlay", "--overlay", "map.png", "a.dem"},
         "a.dem",
         {},
         3,
         {},
         "map.png"},
        {"DEM page with a GPS track",
         {"--screenshot", "out.png", "--track", "walk.gpx", "a.dem"},
         "a.dem",
         "out.png",
         0,
         {},
         {},
         "walk.gpx"},
    };
    // SCOPED_TRACE puts the row's name on every failure inside the loop. The rows also show that
    // options and the file may come in any order and that only the first file name is kept.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        const TCommandLine commandLine = ParseCommandLine(row.Arguments);
        EXPECT_EQ(commandLine.File, row.File);
        EXPECT_EQ(commandLine.Screenshot, row.Screenshot);
        EXPECT_EQ(commandLine.Page, row.Page);
        EXPECT_EQ(commandLine.Box, row.Box);
        EXPECT_EQ(commandLine.Overlay, row.Overlay);
        EXPECT_EQ(commandLine.Track, row.Track);
    }
    // An option that needs a value fails when it ends the list.
    EXPECT_THAT([] { ParseCommandLine({"--overlay"}); },
                ::testing::ThrowsMessage<EKorvelaError>(::testing::HasSubstr("--overlay needs")));
    EXPECT_THAT([] { ParseCommandLine({"--track"}); },
                ::testing::ThrowsMessage<EKorvelaError>(::testing::HasSubstr("--track needs")));
    EXPECT_THAT(
        [] {
            ParseCommandLine({"--page", "print"});
        },
        ::testing::ThrowsMessage<EKorvelaError>(::testing::HasSubstr("--page takes")));
    // Three numbers, a trailing comma, a letter, an empty text and a number as large as
    // 99999999999 all fail as not being four whole numbers.
    for (const char* box : {"1,2,3", "1,2,3,4,", "1,2,x,4", "", "1,2,3,99999999999"})
        EXPECT_THAT(
            [box] {
                ParseCommandLine({"--box", box});
            },
            ::testing::ThrowsMessage<EKorvelaError>(::testing::HasSubstr("four whole numbers")))
            << box;
    EXPECT_THAT([] { ParseCommandLine({"--screenshot"}); },
                ::testing::ThrowsMessage<EKorvelaError>(::testing::HasSubstr("needs the name")));
    EXPECT_THAT([] { ParseCommandLine({"--fast"}); },
                ::testing::ThrowsMessage<EKorvelaError>(::testing::HasSubstr("Unknown option --fast")));

    // A box parses in the middle of other options; its four numbers go to the TRect in the order
    // given.
    const TCommandLine boxed = ParseCommandLine({"--screenshot", "out.png", "--box", "10,20,300,250", "a.dem"});
    ASSERT_TRUE(boxed.Box.has_value());
    EXPECT_EQ(*boxed.Box, (TRect{10, 20, 300, 250}));
    EXPECT_EQ(boxed.File, "a.dem");
    // Without --box the box stays empty rather than holding a zero rectangle.
    EXPECT_FALSE(ParseCommandLine({"a.dem"}).Box.has_value());
}

} // namespace
} // namespace kv
