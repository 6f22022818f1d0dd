/*
 * Tests the document layer without a window. MainCaption and CommandLineKind are plain functions
 * checked over tables of file names. TDocument is driven through BeginOpen followed by FinishOpen
 * or FailOpen, checking its caption, its Opening and DEMLoaded flags, the working folder and the
 * recent-file list at each step. A last test writes units and plot options into a settings folder
 * and reads them back through a second TDocument.
 */
#include "app/KVDocument.h"

#include "platform/KVError.h"
#include "support/TestData.h"

#include <optional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kv {
namespace {

using test::TTempDir;

// Only the last path component is kept, whether the separators are backslashes or slashes, and a
// name with no extension is kept whole.
TEST(KVDocumentTest, MainCaption)
{
    const struct {
        const char* FileName;
        const char* Caption;
    } rows[] = {
        {"D:\\dem\\area.dem", "area.dem - Korvela3D"},
        {"/maps/1234CEL0.DDF", "1234CEL0.DDF - Korvela3D"},
        {"area", "area - Korvela3D"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.FileName);
        EXPECT_EQ(MainCaption(row.FileName), row.Caption);
    }
}

// Extensions match in any case; .tif, .tiff, .hgt and .asc count as DEMs, .TXML as a terrain file,
// and an unknown extension or none gives ckNone.
TEST(KVDocumentTest, CommandLineKind)
{
    const struct {
        const char* FileName;
        TCommandLineKind Kind;
    } rows[] = {
        {"/maps/area.dem", ckDEM},   {"/maps/AREA.DEM", ckDEM},         {"/maps/1234cel0.ddf", ckDEM},
        {"/maps/MAP.DDF", ckDEM},    {"/scenes/a.TXML", ckTerrainFile}, {"/scenes/mesh.x", ckXFile},
        {"/scenes/MESH.X", ckXFile}, {"/maps/notes.TXT", ckNone},       {"/maps/area", ckNone},
        {"/maps/big.tif", ckDEM},    {"/maps/BIG.TIFF", ckDEM},         {"/maps/N45E006.hgt", ckDEM},
        {"/maps/grid.asc", ckDEM},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.FileName);
        EXPECT_EQ(CommandLineKind(row.FileName), row.Kind);
    }
}

// BeginOpen changes the process's working folder, so TearDown restores the folder recorded when
// the fixture was built. Each test gets fresh temporary folders for settings and maps.
class KVDocumentOpenTest : public ::testing::Test {
protected:
    void TearDown() override { std::filesystem::current_path(StartFolder); }
    std::filesystem::path StartFolder = std::filesystem::current_path();
    TTempDir Settings;
    TTempDir Maps;
};

TEST_F(KVDocumentOpenTest, OpenSwitchesStatesAndWorkingFolder)
{
    TDocument document(Settings.Path());
    EXPECT_EQ(document.Caption(), "Korvela3D");
    EXPECT_EQ(document.CurrentDEM.Cols(), 5);

    const std::string fileName = (Maps / "area.dem").string();
    // No area.dem is written, so BeginOpen sets the caption, the Opening flag, the working folder
    // and the recent list without reading the file.
    document.BeginOpen(fileName);
    EXPECT_EQ(document.Caption(), "area.dem - Korvela3D");
    EXPECT_TRUE(document.State().Opening);
    EXPECT_EQ(std::filesystem::current_path(), Maps.Path());
    EXPECT_EQ(document.Recent.Entries(), std::vector<std::string>{fileName});

    TDEMArray grid;
    grid.SetSize(7, 3);
    document.FinishOpen(std::move(grid));
    EXPECT_EQ(document.State().DEMLoaded, true);
    EXPECT_EQ(document.State().Opening, false);
    EXPECT_EQ(document.CurrentDEM.Cols(), 7);

    // A failed reopen clears DEMLoaded even though the earlier open loaded a grid.
    document.BeginOpen(fileName);
    document.FailOpen();
    EXPECT_FALSE(document.State().DEMLoaded); // the map commands wait for a successful open
    EXPECT_FALSE(document.State().Opening);
}

TEST_F(KVDocumentOpenTest, MissingFolderFailsBeforeTheReadButKeepsCaptionAndRecentEntry)
{
    TDocument document(Settings.Path());
    const std::string fileName = (Maps / "gone" / "area.dem").string();
    // The throw comes after the caption and the recent entry are set, and it leaves Opening false.
    EXPECT_THROW(document.BeginOpen(fileName), EKorvelaError);
    EXPECT_EQ(document.Caption(), "area.dem - Korvela3D");
    EXPECT_EQ(document.Recent.Entries(), std::vector<std::string>{fileName});
    EXPECT_FALSE(document.State().Opening);
}

TEST_F(KVDocumentOpenTest, UserDefaultsRoundTrip)
{
    TDocument document(Settings.Path());
    document.LoadStartSettings();
    EXPECT_TRUE(document.Units().UseFeet); // no settings file: feet
    document.SetUnits(TUnits{false});
    TPlotOptions plot = document.PlotOptions();
    plot.Colored = false;
    plot.Shaded = true;
    plot.Contoured = false;
    plot.Contrast = 5;
    plot.LightDirection = ldSE;
    document.SetPlotOptions(plot);
    document.SaveUserDefaults();

    // A second document on the same settings folder sees only what SaveUserDefaults wrote.
    TDocument next(Settings.Path());
    next.LoadStartSettings();
    EXPECT_FALSE(next.Units().UseFeet);
    // The modes and contrast are kept; the light starts from the north-west again.
    const TPlotOptions loaded = next.PlotOptions();
    EXPECT_FALSE(loaded.Colored);
    EXPECT_TRUE(loaded.Shaded);
    EXPECT_FALSE(loaded.Contoured);
    EXPECT_EQ(loaded.Contrast, 5);
    EXPECT_EQ(loaded.LightDirection, ldNW);
}

} // namespace
} // namespace kv
