// "convert" keeps the ground's shape: geographic grids come out as large as the ellipsoid says,
// measured against PROJ's geod (a peer, proj-bin), in metres and as a print.

#include "support/CLIRunner.h"
#include "support/GDALFixtures.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace kv {
namespace {

using test::TTempDir;

constexpr double ArcSecond = 1.0 / 3600.0;

// The geodesic distance in metres between two points (degrees) on the WGS84 ellipsoid, by geod.
double GeodDistance(double lat1, double lon1, double lat2, double lon2)
{
    char input[200];
    std::snprintf(input, sizeof input, "%.12f %.12f %.12f %.12f", lat1, lon1, lat2, lon2);
    const std::string command = "echo '" + std::string(input) + "' | geod -I +ellps=WGS84 -f %.6f";
    const std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return -1;
    double azimuth1 = 0, azimuth2 = 0, distance = -1;
    if (std::fscanf(pipe.get(), "%lf %lf %lf", &azimuth1, &azimuth2, &distance) != 3)
        return -1;
    return distance;
}

// Width (x), depth (y) and height (z) of a binary STL solid.
std::array<double, 3> SolidSize(const std::filesystem::path& stl)
{
    const std::string bytes = test::ReadFileText(stl);
    std::array<float, 3> low{1e30f, 1e30f, 1e30f}, high{-1e30f, -1e30f, -1e30f};
    if (bytes.size() < 84)
        return {};
    const auto u32 = [&](size_t at) {
        uint32_t v = 0;
        for (int k = 3; k >= 0; --k)
            v = (v << 8) | uint8_t(bytes[at + size_t(k)]);
        return v;
    };
    const uint32_t count = u32(80);
    if (bytes.size() != 84 + 50 * size_t(count))
        return {};
    for (size_t t = 0; t < count; ++t)
        for (size_t k = 0; k < 9; ++k) {
            const float v = std::bit_cast<float>(u32(84 + 50 * t + 12 + 4 * k));
            low[k % 3] = std::min(low[k % 3], v);
            high[k % 3] = std::max(high[k % 3], v);
        }
    return {double(high[0]) - low[0], double(high[1]) - low[1], double(high[2]) - low[2]};
}

// A 3" SRTM tile of gentle hills, N60E010: its south-west corner lies half a cell south of 60 N.
void WriteHGT(const std::filesystem::path& fileName)
{
    constexpr int size = 1201;
    std::string bytes;
    bytes.reserve(size * size * 2);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const auto u = static_cast<uint16_t>(300 + (x * 7 + y * 3) % 400);
            bytes += static_cast<char>(u >> 8);
            bytes += static_cast<char>(u & 0xFF);
        }
    test::WriteFileText(fileName, bytes);
}

// The same place as an EPSG:4326 GeoTIFF of 3" cells (cell edges at whole arc-seconds), smaller.
void WriteGeographicTIFF(const std::filesystem::path& fileName)
{
    test::TRasterFixture raster;
    raster.Cols = 301;
    raster.Rows = 301;
    raster.Type = GDT_Int16;
    raster.CRS = "EPSG:4326";
    raster.GeoTransform = {10.0, 3 * ArcSecond, 0.0, 60.75, 0.0, -3 * ArcSecond};
    raster.Values.resize(size_t(raster.Cols) * raster.Rows);
    for (size_t i = 0; i < raster.Values.size(); ++i)
        raster.Values[i] = double(200 + i % 501);
    test::WriteRaster(fileName, raster);
}

struct TShapeCase {
    const char* Name;
    std::string File; // under the scratch folder, or an absolute path
    void (*Write)(const std::filesystem::path&);
    const char* Box;
    // The outermost samples the box keeps, in degrees: the solid's edges.
    double West, East, South, North;
};

// The solid of each box is as wide as the parallel through its centre and as deep as the
// meridian between its rows, on the ellipsoid, within 0.1 %; the print keeps that aspect.
TEST(CLIConvertShape, GeographicGridsKeepTheGroundsShape)
{
    const double jacksboroSouth = 131208 * ArcSecond; // the file's south-west corner, 36.45 N
    const double jacksboroWest = -303888 * ArcSecond;
    const TShapeCase cases[] = {
        // USGS 3" DEM: rows 1 .. 342 and columns 0 .. 401 of the sample.
        {"USGS arc-second DEM", (test::SamplesDir() / "jacksboro.dem").string(), nullptr, "0,0,403,343", jacksboroWest,
         jacksboroWest + 401 * 3 * ArcSecond, jacksboroSouth + 3 * ArcSecond, jacksboroSouth + 342 * 3 * ArcSecond},
        // Rows 502 .. 701 and columns 500 .. 699 of the tile; row j lies at 60 N + 3j".
        {"SRTM tile at 60 N", "N60E010.hgt", WriteHGT, "500,500,700,700", 10 + 1500 * ArcSecond, 10 + 2097 * ArcSecond,
         60 + 1506 * ArcSecond, 60 + 2103 * ArcSecond},
        // Rows 2 .. 251 counted from the south and columns 20 .. 269, cell centres 1.5" inside
        // the edges; the raster's 301 rows reach 903" south of 60.75 N.
        {"EPSG:4326 GeoTIFF", "n60e010.tif", WriteGeographicTIFF, "20,50,270,300", 10 + 61.5 * ArcSecond,
         10 + 808.5 * ArcSecond, 60.75 - (903 - 7.5) * ArcSecond, 60.75 - (903 - 754.5) * ArcSecond},
    };
    for (const TShapeCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempDir scratch;
        const std::filesystem::path input = c.Write ? scratch / c.File : std::filesystem::path(c.File);
        if (c.Write)
            c.Write(input);
        const double centre = (c.South + c.North) / 2;
        const double width = GeodDistance(centre, c.West, centre, c.East);
        const double depth = GeodDistance(c.South, c.West, c.North, c.West);
        ASSERT_GT(width, 0) << "geod (proj-bin) did not answer";
        ASSERT_GT(depth, 0);

        const auto metres = scratch / "metres.stl";
        const test::TCLIRun run = test::RunCLI(
            KV_CLI_PATH, {"convert", input.string(), metres.string(), "--box", c.Box, "--meters", "--budget", "1000"},
            scratch);
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        const std::array<double, 3> size = SolidSize(metres);
        EXPECT_NEAR(size[0] / width, 1.0, 1e-3) << size[0] << " m against " << width;
        EXPECT_NEAR(size[1] / depth, 1.0, 1e-3) << size[1] << " m against " << depth;

        const auto print = scratch / "print.stl";
        const test::TCLIRun printed = test::RunCLI(
            KV_CLI_PATH,
            {"convert", input.string(), print.string(), "--box", c.Box, "--print-size", "150", "--budget", "1000"},
            scratch);
        ASSERT_EQ(printed.ExitCode, 0) << printed.Err;
        const std::array<double, 3> mm = SolidSize(print);
        const double longer = std::max(width, depth);
        EXPECT_NEAR(mm[0] / (150 * width / longer), 1.0, 1e-3) << mm[0] << " mm wide";
        EXPECT_NEAR(mm[1] / (150 * depth / longer), 1.0, 1e-3) << mm[1] << " mm deep";
    }
}

} // namespace
} // namespace kv
