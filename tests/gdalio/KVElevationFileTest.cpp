// Which reader opens a file: the data layer's own for ISO 8211 modules and ".ddf" names and for
// ".dem" files that start with a USGS record A, GDAL for everything else.

#include "gdalio/KVElevationFile.h"

#include "support/GDALFixtures.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

using test::TTempDir;

// The USGS sample used by both routing tests; each test reads its text and writes it whole, cuts
// it or takes its head from there.
const std::filesystem::path Sample = test::SamplesDir() / "jacksboro.dem";

// Content GDAL reads; written under both a .tif and a .dem name, it shows that GDAL data named
// .dem still reaches GDAL rather than the USGS reader.
void WriteSmallGeoTIFF(const std::filesystem::path& file)
{
    test::TRasterFixture s;
    s.Cols = 3;
    s.Rows = 2;
    s.Type = GDT_Int16;
    s.CRS = "EPSG:32617";
    s.GeoTransform = {700000.0, 30.0, 0.0, 4000000.0, 0.0, -30.0};
    s.Values = {1, 2, 3, 4, 5, 6};
    test::WriteRaster(file, s);
}

TEST(KVElevationFile, EachFileGoesToTheReaderItsNameAndHeaderCallFor)
{
    const std::string sample = test::ReadFileText(Sample);
    // The two pieces join into the first 1324 bytes of the sample, so the USGS reader accepts the
    // head and then fails inside the first profile, and its message is the one the refusal must
    // carry.
    const std::string broken = sample.substr(0, 1024) + sample.substr(1024, 300); // record A, then a cut profile
    struct TCase {
        const char* Name;
        const char* FileName;
        // Fills the case's path in a fresh folder; the missing-file cases leave it unwritten.
        std::function<void(const std::filesystem::path&)> Write;
        TDEMFormat Format;   // dfNone: refused
        const char* Message; // part of the refusal
    } cases[] = {
        {"a USGS DEM", "quad.dem", [&](const auto& f) { test::WriteFileText(f, sample); }, dfUSGS, ""},
        {"a USGS DEM named in capitals", "QUAD.DEM", [&](const auto& f) { test::WriteFileText(f, sample); }, dfUSGS,
         ""},
        {"an SDTS cell module", "7001CEL0.DDF",
         [](const auto& f) {
             // Every file of the test transfer is copied next to the cell module, so the module is
             // opened with the rest of its transfer beside it.
             for (const auto& entry : std::filesystem::directory_iterator(test::TestDataDir() / "sdts"))
                 std::filesystem::copy_file(entry.path(), f.parent_path() / entry.path().filename());
         },
         dfSDTS, ""},
        {"a GeoTIFF", "tile.tif", WriteSmallGeoTIFF, dfGDAL, ""},
        {"a GeoTIFF named .dem", "tile.dem", WriteSmallGeoTIFF, dfGDAL, ""},
        {"an ASCII grid named .DEM", "grid.DEM",
         [](const auto& f) { test::WriteFileText(f, "ncols 2\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 5\n7 8\n"); },
         dfGDAL, ""},
        {"a USGS DEM whose profiles are cut keeps the USGS reader's error", "cut.dem",
         [&](const auto& f) { test::WriteFileText(f, broken); }, dfNone, "cut.dem: the file declares 403 profiles"},
        {"a .dem that neither reader opens", "short.dem", [](const auto& f) { test::WriteFileText(f, "   tiny\r\n"); },
         dfNone,
         "short.dem: the file ends at byte 9 inside record A (the map name); GDAL reads no raster in it either"},
        {"USGS content under another name: GDAL's own USGS reader is never used", "quad.txt",
         [&](const auto& f) { test::WriteFileText(f, sample); }, dfNone,
         "quad.txt: not an elevation raster this program reads"},
        {"a missing file", "missing.tif", [](const auto&) {}, dfNone, "Cannot open file"},
        {"a missing .dem file", "missing.dem", [](const auto&) {}, dfNone, "Cannot open file"},
    };
    // Each case gets its own temporary folder, so cases with the same file name, or the copied
    // transfer files, cannot see one another.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempDir folder;
        const auto file = folder / c.FileName;
        c.Write(file);
        TDEMArray dem;
        // A refusal case passes only if loading throws EKorvelaError whose text contains the
        // expected part; a load that returns is reported, and the loop goes on to the next case.
        if (c.Format == dfNone) {
            try {
                LoadElevationFile(file, dem);
                ADD_FAILURE() << "loaded";
            } catch (const EKorvelaError& error) {
                EXPECT_NE(std::string(error.what()).find(c.Message), std::string::npos) << error.what();
            }
            continue;
        }
        // An accepted case must throw nothing, record which reader produced the grid, and leave at
        // least one column.
        LoadElevationFile(file, dem);
        EXPECT_EQ(dem.Info.SourceFormat, c.Format);
        EXPECT_GT(dem.Cols(), 0);
    }
}

// The door's decision from a file's first bytes and its name alone, without opening anything.
TEST(KVElevationFile, ChoosesTheReaderFromTheFirstBytesThenTheName)
{
    // Cut to ElevationHeadBytes so the chooser sees a record A head of full length, like the head
    // it gets from a real file.
    const std::string usgs = test::ReadFileText(Sample).substr(0, ElevationHeadBytes);
    const std::string leader = test::ReadFileText(test::TestDataDir() / "sdts" / "7001CEL0.DDF").substr(0, 200);
    // A bare TIFF header with nothing after it: the choice rests on bytes and name alone, so no
    // image is needed.
    const std::string tiff("II*\0\x08\0\0\0", 8);
    struct TCase {
        const char* Name;
        std::string Head;
        const char* FileName;
        TElevationReader Reader;
    } cases[] = {
        {"record A named .dem", usgs, "quad.dem", erUSGS},
        {"record A named .DEM", usgs, "QUAD.DEM", erUSGS},
        {"record A under another name", usgs, "quad.txt", erGDAL},
        {"a cut record A named .dem", usgs.substr(0, 500), "quad.dem", erGDALOrUSGS},
        {"a TIFF named .dem", tiff, "tile.dem", erGDALOrUSGS},
        {"a TIFF", tiff, "tile.tif", erGDAL},
        {"an ISO 8211 leader named .ddf", leader, "7001CEL0.DDF", erSDTS},
        {"an ISO 8211 leader under another name", leader, "7001CEL0.bin", erSDTS},
        {"an ISO 8211 leader named .dem", leader, "cell.dem", erSDTS},
        {"a .ddf name without a leader", tiff, "7001cel0.ddf", erSDTS},
        {"a leader cut short", leader.substr(0, 23), "x.tif", erGDAL},
        {"an empty file", "", "empty.tif", erGDAL},
    };
    // The cases fix the order of checks: an ISO 8211 leader or a .ddf name wins whatever else
    // holds, a whole record A counts only under a .dem name, a .dem whose head is not a whole
    // record A leaves both GDAL and USGS open, and anything else, a leader cut to 23 bytes or an
    // empty head among them, goes to GDAL.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ChooseElevationReader(c.Head, c.FileName), c.Reader);
    }
}

// A transfer's module under a name that is not its own is read as a module, which the SDTS
// reader then refuses by name, instead of being handed to GDAL.
TEST(KVElevationFile, AnISO8211ModuleUnderAnotherNameGoesToTheTransferReader)
{
    // The cell module copied alone under a name that is neither its own nor .ddf, so only its
    // leader can route it.
    TTempDir folder;
    std::filesystem::copy_file(test::TestDataDir() / "sdts" / "7001CEL0.DDF", folder / "cells.bin");
    TDEMArray dem;
    try {
        LoadElevationFile(folder / "cells.bin", dem);
        ADD_FAILURE() << "loaded";
    } catch (const EKorvelaError& error) {
        // Only the SDTS reader's message is accepted, so a refusal from GDAL here fails the test.
        EXPECT_NE(std::string(error.what()).find("cells.bin is not the cell module of an SDTS transfer"),
                  std::string::npos)
            << error.what();
    }
}

} // namespace
} // namespace kv
