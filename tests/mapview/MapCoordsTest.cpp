// Ground coordinates of map pixels and their texts.

#include "mapview/MapCoords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kv {
namespace {

const TUnits Feet{true};
const TUnits Meters{false};
const std::string Deg = "\xC2\xB0";

TEST(MapCoords, ArcSecondText)
{
    struct TCase {
        double Value;
        std::string Text;
    };
    const TCase cases[] = {
        {0, "0" + Deg + "0'0\""},
        {3599.9, "0" + Deg + "59'59\""}, // seconds truncate
        {-450000, "-125" + Deg + "0'0\""},
        {-1800, "0" + Deg + "30'0\""}, // no sign between -3600 and 0
        {-431999, "-119" + Deg + "59'59\""},
        {-432000.5, "-120" + Deg + "0'0\""},
        {362648, "100" + Deg + "44'8\""},
        {std::nan(""), ""},
        {std::numeric_limits<double>::infinity(), ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Value);
        EXPECT_EQ(FormatArcSeconds(c.Value), c.Text);
    }
}

TEST(MapCoords, LengthText)
{
    struct TCase {
        double Meters;
        const TUnits& Units;
        std::string Text;
    };
    const TCase cases[] = {
        {833952.1, Meters, "833,952m."},    {833952.1, Feet, "2,736,063ft"}, {1234.4, Meters, "1,234m."},
        {1234.4, Feet, "4,050ft"},          {999.5, Meters, "1,000m."}, // halves away from zero
        {-999.5, Meters, "-1,000m."},       {-0.4, Meters, "0m."},           {100, Meters, "100m."},
        {-1234567, Meters, "-1,234,567m."}, {std::nan(""), Meters, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(FormatLength(c.Meters, c.Units), c.Text);
    }
    EXPECT_EQ(FormatLength(1234567, Meters, "."), "1.234.567m.");
    EXPECT_EQ(FormatLength(1234567, Meters, ""), "1234567m.");
    EXPECT_EQ(FormatLength(1234567, Meters, "\xE2\x80\xAF"), "1\xE2\x80\xAF"
                                                             "234\xE2\x80\xAF"
                                                             "567m.");
}

TEST(MapCoords, GroundTextByReferenceSystem)
{
    EXPECT_EQ(FormatGround(0, 3600, Meters), "1" + Deg + "0'0\"");
    EXPECT_EQ(FormatGround(1, 3600, Meters), "3,600m.");
    EXPECT_EQ(FormatGround(2, 3600, Meters), "");
    EXPECT_EQ(FormatGround(-1, 3600, Meters), "");
}

TEST(MapCoords, PixelsToGroundRoundsHalvesToEven)
{
    TDEMInfo info;
    info.Resolution = {0.5, 30, 1};
    struct TCase {
        int32_t Pixels;
        int32_t X;
    };
    const TCase cases[] = {{1, 0}, {3, 2}, {5, 2}, {7, 4}, {-1, 0}, {-3, -2}, {4, 2}, {0, 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Pixels);
        EXPECT_EQ(PixelsToGroundX(info, c.Pixels), c.X);
    }
    EXPECT_EQ(PixelsToGroundY(info, 7), 210);
    info.Resolution = {1e12, std::nan(""), 1};
    EXPECT_EQ(PixelsToGroundX(info, 5), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(PixelsToGroundX(info, -5), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(PixelsToGroundY(info, 5), 0);
}

TDEMInfo UTMInfo()
{
    TDEMInfo info;
    info.GroundRef = 1;
    info.Resolution = {30, 10, 1};
    info.Corners[cnSW] = {500000, 4000000};
    info.Corners[cnNW] = {500000, 4001000};
    return info;
}

TEST(MapCoords, CornerLabelsFollowTheScrollPosition)
{
    const TDEMInfo info = UTMInfo();
    // Scrolled fully down: the south-west label is the header's corner shifted only sideways.
    TScrollState scroll{200, 100, 10, 500, 420, 80};
    TCornerLabels labels = CornerLabels(info, scroll, Meters);
    EXPECT_EQ(labels.SWEast, "500,300m. E");
    EXPECT_EQ(labels.SWNorth, "4,000,000m. N");
    EXPECT_EQ(labels.NWEast, "500,300m. E");
    EXPECT_EQ(labels.NWNorth, "4,001,000m. N");
    EXPECT_EQ(labels.NEEast, "506,300m. E");
    EXPECT_EQ(labels.NENorth, "4,001,000m. N");
    EXPECT_EQ(labels.SEEast, "506,300m. E");
    EXPECT_EQ(labels.SENorth, "4,000,000m. N");

    // Scrolled to the top: the visible area's bottom lies 420 pixels above the map's.
    scroll.VertPosition = 0;
    labels = CornerLabels(info, scroll, Meters);
    EXPECT_EQ(labels.SWNorth, "4,004,200m. N");
    EXPECT_EQ(labels.NWNorth, "4,005,200m. N");

    // State plane: only the suffixes.
    TDEMInfo plane = info;
    plane.GroundRef = 2;
    labels = CornerLabels(plane, scroll, Meters);
    EXPECT_EQ(labels.SWEast, " E");
    EXPECT_EQ(labels.NENorth, " N");
}

TEST(MapCoords, CursorReadoutCountsFromTheNorthWestCorner)
{
    const TDEMInfo info = UTMInfo();
    EXPECT_EQ(CursorReadout(info, 7, 7, Meters), (TCursorReadout{"500,210m. E", "4,000,930m. N"}));
    EXPECT_EQ(CursorReadout(info, 0, 0, Feet), (TCursorReadout{"1,640,420ft E", "13,126,640ft N"}));

    TDEMInfo geo;
    geo.GroundRef = 0;
    geo.Resolution = {1, 1, 1};
    geo.Corners[cnNW] = {-360000, 129600};
    EXPECT_EQ(CursorReadout(geo, 3600, 3600, Meters),
              (TCursorReadout{"-99" + Deg + "0'0\" E", "35" + Deg + "0'0\" N"}));
}

TEST(MapCoords, SelectionSize)
{
    EXPECT_EQ(SelectionSizeText({10, 20, 130, 100}), "120,80:9600");
    EXPECT_EQ(SelectionSizeText({130, 100, 10, 20}), "120,80:9600");
    EXPECT_EQ(SelectionSizeText({5, 5, 5, 5}), "0,0:0");
    EXPECT_EQ(SelectionSizeText({0, 0, 100000, 100000}), "100000,100000:10000000000");
}

TEST(MapCoords, ColorBarRangeInWorkingUnits)
{
    TDEMInfo info;
    info.ElevUnits = ucMeters;
    info.DataMin = 236;
    info.DataMax = 1076;
    EXPECT_EQ(ColorBarRange(info, Meters), (TBarRange{1076, 236}));
    EXPECT_EQ(ColorBarRange(info, Feet), (TBarRange{3530, 774})); // 3530.18, 774.28
    // Cells in feet: shown in feet they keep their values, in metres they are converted.
    info.ElevUnits = ucFeet;
    EXPECT_EQ(ColorBarRange(info, Feet), (TBarRange{1076, 236}));
    EXPECT_EQ(ColorBarRange(info, Meters), (TBarRange{327, 71})); // 327.96, 71.93
    info.DataMin = -10.5;
    EXPECT_EQ(ColorBarRange(info, Feet).Bottom, -10); // toward zero
}

// Metres of one arc-second, computed independently with PROJ's geod (proj-bin): east as the
// geodesic along the parallel over 0.1 degree, north as the meridian arc over 0.1 degree centred
// on the latitude, each divided by 360:
//   echo "LAT 0 LAT 0.1" | geod -I +ellps=E -f "%.6f"
//   echo "LAT-0.05 0 LAT+0.05 0" | geod -I +ellps=E -f "%.6f"
TEST(MapCoords, ArcSecondLengthMatchesTheEllipsoid)
{
    struct TCase {
        const char* Name;
        TEllipsoid Ellipsoid;
        double LatitudeDegrees;
        TArcSecondLength Geod;
    };
    const TCase cases[] = {
        {"equator", WGS84Ellipsoid, 0, {30.92208056, 30.71507778}},
        {"Tennessee", WGS84Ellipsoid, 36.6, {24.85437778, 30.82504444}},
        {"SRTM N60", WGS84Ellipsoid, 60.5, {15.26551667, 30.95020556}},
        {"Svalbard", WGS84Ellipsoid, 80, {5.38707778, 31.01665000}},
        {"NAD27 Tennessee", Clarke1866Ellipsoid, 36.6, {24.85497500, 30.82430000}},
        {"NAD83", GRS80Ellipsoid, 45, {21.90189722, 30.86993889}},
        {"WGS72 south", WGS72Ellipsoid, -33.9, {25.69246389, 30.81126389}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TArcSecondLength length = ArcSecondLength(c.Ellipsoid, c.LatitudeDegrees * 3600);
        // Far inside 0.1 %: close enough to tell Clarke 1866 from WGS84 (they differ by 2e-5).
        EXPECT_NEAR(length.East / c.Geod.East, 1.0, 2e-6);
        EXPECT_NEAR(length.North / c.Geod.North, 1.0, 2e-6);
    }
    EXPECT_EQ(ArcSecondLength(WGS84Ellipsoid, 90 * 3600).East, 0.0);
    // A sphere: both ways the same length at the equator.
    const TArcSecondLength sphere = ArcSecondLength({6371000.0, 0.0}, 0);
    EXPECT_DOUBLE_EQ(sphere.East, sphere.North);
}

TEST(MapCoords, TheGridsEllipsoidComesFromItsCRSOrItsDatum)
{
    TDEMInfo info;
    EXPECT_EQ(EllipsoidOf(info), WGS84Ellipsoid); // datum unknown
    info.HorizDatum = 1;
    EXPECT_EQ(EllipsoidOf(info), Clarke1866Ellipsoid);
    info.HorizDatum = 4;
    EXPECT_EQ(EllipsoidOf(info), GRS80Ellipsoid);
    info.HorizDatum = 2;
    EXPECT_EQ(EllipsoidOf(info), WGS72Ellipsoid);
    // Axes read from the file's CRS win over the datum code.
    info.EllipsoidAxis = 6377397.155;
    info.EllipsoidInverseFlattening = 299.1528128;
    EXPECT_EQ(EllipsoidOf(info), (TEllipsoid{6377397.155, 299.1528128}));
    info.EllipsoidAxis = std::nan("");
    EXPECT_EQ(EllipsoidOf(info), WGS72Ellipsoid);
}

TEST(MapCoords, GroundSpacing)
{
    // A grid of 3" cells read through GDAL (corners on the cells' outer edges), as an SRTM tile:
    // its south-west corner lies half a cell south of 60 degrees.
    TDEMInfo geo;
    geo.GroundRef = 0;
    geo.SourceFormat = dfGDAL;
    geo.Resolution = {3, 3, 1};
    geo.Corners[cnSW] = {36000 - 1.5, 60 * 3600 - 1.5};
    geo.Corners[cnSE] = {39600 + 1.5, 60 * 3600 - 1.5};
    geo.Corners[cnNW] = {36000 - 1.5, 61 * 3600 + 1.5};
    geo.Corners[cnNE] = {39600 + 1.5, 61 * 3600 + 1.5};
    EXPECT_DOUBLE_EQ(GridRowLatitude(geo, 0), 60 * 3600);
    EXPECT_DOUBLE_EQ(GridRowLatitude(geo, 1200), 61 * 3600);
    EXPECT_DOUBLE_EQ(GridCentreLatitude(geo), 60.5 * 3600);
    // At the tile's centre, not at 59 degrees.
    const TArcSecondLength at60 = ArcSecondLength(WGS84Ellipsoid, 60.5 * 3600);
    EXPECT_EQ(ComputeGroundSpacing(geo), (TGroundSpacing{3 * at60.East, 3 * at60.North}));
    EXPECT_EQ(GroundSpacingText(geo), "Ground spacing: 45.80 m east, 92.85 m north at 60.50 N");
    // At the latitude of what is converted.
    const TArcSecondLength at36 = ArcSecondLength(WGS84Ellipsoid, -36.6 * 3600);
    EXPECT_EQ(ComputeGroundSpacing(geo, -36.6 * 3600), (TGroundSpacing{3 * at36.East, 3 * at36.North}));

    // A USGS file puts row 0 on its southern corner; NAD27 is the Clarke 1866 ellipsoid.
    TDEMInfo usgs = geo;
    usgs.SourceFormat = dfUSGS;
    usgs.HorizDatum = 1;
    EXPECT_DOUBLE_EQ(GridRowLatitude(usgs, 2), 60 * 3600 - 1.5 + 6);
    const TArcSecondLength clarke = ArcSecondLength(Clarke1866Ellipsoid, 60.5 * 3600);
    EXPECT_EQ(ComputeGroundSpacing(usgs), (TGroundSpacing{3 * clarke.East, 3 * clarke.North}));

    // Southern grids name their hemisphere.
    for (auto& corner : geo.Corners)
        corner.North -= 97.09 * 3600;
    EXPECT_EQ(GroundSpacingText(geo), "Ground spacing: 74.57 m east, 92.47 m north at 36.59 S");

    struct TCase {
        const char* Name;
        double LatitudeArcSeconds;
        TGroundSpacing Spacing;
    };
    const TCase cases[] = {
        {"beyond the pole", 91 * 3600, {30, 30}}, // a damaged header
        {"not a number", std::nan(""), {30, 30}},
        {"at the pole", 90 * 3600, {10, 3 * ArcSecondLength(WGS84Ellipsoid, 90 * 3600).North}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ComputeGroundSpacing(geo, c.LatitudeArcSeconds), c.Spacing);
    }
    geo.Resolution = {0, 2, 1};
    EXPECT_EQ(ComputeGroundSpacing(geo, 0).East, 10);

    // Grids in metres keep their resolution wherever they lie.
    TDEMInfo utm = UTMInfo();
    EXPECT_EQ(ComputeGroundSpacing(utm), (TGroundSpacing{30, 10}));
    EXPECT_EQ(ComputeGroundSpacing(utm, 60 * 3600), (TGroundSpacing{30, 10}));
    EXPECT_EQ(GroundSpacingText(utm), "Ground spacing: 30.00 m east, 10.00 m north");
    utm.Resolution = {0, 0, 0};
    EXPECT_EQ(ComputeGroundSpacing(utm), (TGroundSpacing{10, 10}));
}

} // namespace
} // namespace kv
