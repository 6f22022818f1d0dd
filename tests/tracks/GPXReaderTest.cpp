/*
 * Tests for the GPX reader. ParseGPX turns GPX text into named paths of latitude/longitude points
 * and names the given file in every error it throws. ReadGPXFile reads a file from disk. The tests
 * check the order of the paths, which elements are accepted, how malformed text is refused with
 * its line number, the cap on point count, and that only regular files are read.
 */
#include "tracks/GPXReader.h"

#include "platform/KVError.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace kv {
namespace {

using ::testing::HasSubstr;

TEST(GPXReaderTest, TracksSegmentsAndRoutesBecomePathsInOrder)
{
    // The waypoint is not expected among the paths. The coordinates with surrounding spaces, a
    // plus sign or an exponent still parse as numbers.
    const std::string text = R"(<?xml version="1.0" encoding="UTF-8"?>
<gpx version="1.1" creator="x" xmlns="http://www.topografix.com/GPX/1/1">
  <wpt lat="1" lon="2"><name>ignored</name></wpt>
  <trk><name>Ridge walk</name>
    <trkseg><trkpt lat="46.5" lon="8.25"><ele>2100</ele><time>2026-01-01T00:00:00Z</time></trkpt>
            <trkpt lat=" +46.51 " lon="-8.2e0"/></trkseg>
    <trkseg><trkpt lat="-90" lon="180"/></trkseg>
  </trk>
  <rte><name>Back</name><rtept lat="1.5" lon="2.5"/><rtept lat="1.75" lon="2.75"/></rte>
  <gpx:trk xmlns:gpx="http://www.topografix.com/GPX/1/1"><gpx:trkseg><gpx:trkpt lat="3" lon="4"/></gpx:trkseg></gpx:trk>
</gpx>)";
    // The second argument is the file name that error messages report.
    const std::vector<TGPSPath> paths = ParseGPX(text, "walk.gpx");
    ASSERT_EQ(paths.size(), 4u);
    EXPECT_EQ(paths[0].Name, "Ridge walk");
    ASSERT_EQ(paths[0].Points.size(), 2u);
    EXPECT_EQ(paths[0].Points[0].Latitude, 46.5);
    EXPECT_EQ(paths[0].Points[0].Longitude, 8.25);
    EXPECT_EQ(paths[0].Points[1].Latitude, 46.51);
    EXPECT_EQ(paths[0].Points[1].Longitude, -8.2);
    // Each trkseg becomes a path of its own, so the single point of the second segment is
    // paths[1].
    EXPECT_EQ(paths[1].Points[0].Latitude, -90);
    EXPECT_EQ(paths[2].Name, "Back");
    EXPECT_EQ(paths[2].Points[1].Longitude, 2.75);
    // Elements with the gpx prefix, bound to the GPX namespace, count the same as unprefixed ones.
    EXPECT_EQ(paths[3].Points[0].Longitude, 4);
}

// Every refusal names the file and, where there is one, the line of the culprit.
TEST(GPXReaderTest, MalformedFilesAreRefusedWithTheLine)
{
    struct TCase {
        const char* Name;
        std::string Text;
        const char* Message;
    };
    const std::string head = "<gpx>\n<trk><trkseg>\n";
    const std::string tail = "</trkseg></trk></gpx>";
    const TCase cases[] = {
        {"not XML", "<gpx><trk>\n</gpx>", "bad.gpx line 2: not valid XML"},
        {"empty", "", "bad.gpx line 1: not valid XML"},
        {"another root", "<kml>\n</kml>", "bad.gpx line 1: not a GPX file: the root element is <kml>"},
        {"no points", "<gpx><trk><trkseg/></trk></gpx>", "bad.gpx: the GPX file holds no track or route point"},
        {"lat missing", head + "<trkpt lon=\"1\"/>\n" + tail, "bad.gpx line 3: trkpt has no lat attribute"},
        {"lon text", head + "<trkpt lat=\"1\" lon=\"1\"/>\n<trkpt lat=\"1\" lon=\"east\"/>" + tail,
         "bad.gpx line 4: trkpt has lon \"east\", not a number"},
        {"trailing bytes", head + "<trkpt lat=\"1.5x\" lon=\"1\"/>" + tail, "line 3: trkpt has lat \"1.5x\""},
        {"comma decimal", head + "<trkpt lat=\"1,5\" lon=\"1\"/>" + tail, "trkpt has lat \"1,5\", not a number"},
        {"not finite", head + "<trkpt lat=\"nan\" lon=\"1\"/>" + tail, "not a number"},
        {"infinite", head + "<trkpt lat=\"1\" lon=\"inf\"/>" + tail, "not a number"},
        {"latitude range", head + "<trkpt lat=\"90.5\" lon=\"1\"/>" + tail, "trkpt has lat 90.5, outside -90..90"},
        {"longitude range", "<gpx><rte>\n\n<rtept lat=\"0\" lon=\"-181\"/></rte></gpx>",
         "bad.gpx line 3: rtept has lon -181, outside -180..180"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            ParseGPX(c.Text, "bad.gpx");
            ADD_FAILURE() << "accepted";
        } catch (const EKorvelaError& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.Message));
        }
    }
}

TEST(GPXReaderTest, TooManyPointsAreRefusedAtThePointThatBreaksTheLimit)
{
    // Counted over every path; a small limit stands for the real one.
    constexpr size_t limit = 1000;
    std::string text = "<gpx><trk><trkseg>";
    for (size_t k = 0; k < limit / 2; ++k)
        text += "\n<trkpt lat=\"1\" lon=\"2\"/>";
    text += "</trkseg></trk><rte>";
    for (size_t k = limit / 2; k <= limit; ++k)
        text += "\n<rtept lat=\"1\" lon=\"2\"/>";
    text += "</rte></gpx>";
    // The third argument is the largest number of points allowed. With 1001 allowed, the track and
    // the route both come back.
    EXPECT_EQ(ParseGPX(text, "big.gpx", limit + 1).size(), 2u);
    EXPECT_THROW(
        {
            try {
                ParseGPX(text, "big.gpx", limit);
            } catch (const EKorvelaError& e) {
                EXPECT_THAT(e.what(), HasSubstr("big.gpx line " + std::to_string(limit + 2) + ": more than 1000"));
                // The rethrow lets EXPECT_THROW see the error after its message has been checked.
                throw;
            }
        },
        EKorvelaError);
}

TEST(GPXReaderTest, FilesAreReadOnlyWhenRegular)
{
    // The process id in the folder name keeps parallel test runs from sharing a folder.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("gpx-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "a.gpx") << "<gpx><rte><rtept lat=\"1\" lon=\"2\"/></rte></gpx>";
    EXPECT_EQ(ReadGPXFile(folder / "a.gpx").size(), 1u);
    // A directory is refused, and so is a path that does not exist.
    EXPECT_THROW(ReadGPXFile(folder), EKorvelaError);
    EXPECT_THROW(ReadGPXFile(folder / "missing.gpx"), EKorvelaError);
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace kv
