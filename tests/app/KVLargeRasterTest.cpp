// A raster wider than the map can show one pixel per cell, through the window: the map drawn
// from a decimated read, the selection mapped back to the raster's cells, "Edit" reading them at
// the finest resolution the topo grid holds, and "Convert Selection (full resolution)".

#include "app/KVMain.h"

#include "AppTestSupport.h"
#include "app/KVDEMPage.h"
#include "app/KVMapView.h"
#include "app/KVModelPage.h"
#include "app/KVTopoSheet.h"
#include "gdalio/GeoTIFFWriter.h"
#include "gdalio/GridPlacement.h"
#include "support/DEMFixtures.h"
#include "support/TestData.h"
#include "terrain/AdaptiveTerrain.h"
#include "terrain/ElevationGrid.h"
#include "terrain/KVMesh.h"
#include "terrain/TrackDrape.h"

#include <QDialog>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace kv {
namespace {

using test::TRecorder;
using test::TTempDir;

// 4200 columns: more than the map's 4096, so it is drawn 2 x 2 cells per pixel.
constexpr int32_t RasterCols = 4200;
constexpr int32_t RasterRows = 100;

class KVLargeRasterTest : public test::TWindowTest {
protected:
    void SetUp() override
    {
        TWindowTest::SetUp();
        // Smooth hills, so an adaptive mesh needs far fewer triangles than the cells.
        Raster = test::MakeUTMGrid(RasterCols, RasterRows, 500000.0, 4000000.0, 30.0, 30.0);
        for (int32_t c = 0; c < RasterCols; ++c)
            for (int32_t r = 0; r < RasterRows; ++r)
                Raster.SetValue(c, r, int32_t(std::lround(500 + 200 * std::sin(c / 60.0) * std::cos(r / 25.0))));
        Raster.Info.MinElevation = 300;
        Raster.Info.MaxElevation = 700;
        SaveGeoTIFFFile(Raster, Files.Path() / "wide.tif");
        MakeForm();
    }
    void OpenWide()
    {
        Form_->OpenDEMFile(QString::fromStdString((Files.Path() / "wide.tif").string()));
        ASSERT_TRUE(Form_->WaitForOpen(60000));
        ASSERT_TRUE(Recorder.Errors.isEmpty()) << Recorder.Errors.join("\n").toStdString();
    }
    QString Status() const { return Form_->findChild<QLabel*>(QStringLiteral("StatusDis"))->text(); }
    void Select(const TRect& pixels)
    {
        Form_->DEMPage().DEMImage().OverClipBox().SetRect(pixels);
        Form_->Document().DemSelection = pixels;
    }
    // The raster's cell, columns from the west and rows from the north.
    int32_t Cell(int32_t col, int32_t northRow) const { return Raster.Column(col)[RasterRows - 1 - northRow]; }

    TDEMArray Raster;
};

TEST_F(KVLargeRasterTest, TheMapIsDecimatedAndTheSelectionAndEditGoBackToTheRastersCells)
{
    OpenWide();
    TDocument& doc = Form_->Document();
    ASSERT_NE(doc.Raster, nullptr) << "the raster stays open for box reads";
    EXPECT_EQ(doc.CurrentDEM.Cols(), 2100);
    EXPECT_EQ(doc.CurrentDEM.Rows(), 50);
    EXPECT_TRUE(Status().startsWith(QStringLiteral("2 x 2 cells per pixel"))) << Status().toStdString();
    EXPECT_TRUE(Status().contains(QStringLiteral("4200 x 100 cells in 2100 x 50 pixels"))) << Status().toStdString();
    // The selection's size counts raster cells.
    EXPECT_EQ(Form_->findChild<QLabel*>(QStringLiteral("PointsDis"))->text(), QStringLiteral("4200,100:420000"));
    // The map's header spans the whole raster, so corners and cursor read in its ground units.
    EXPECT_NEAR(doc.CurrentDEM.Info.Corners[cnNE].East - doc.CurrentDEM.Info.Corners[cnNW].East,
                Raster.Info.Corners[cnNE].East - Raster.Info.Corners[cnNW].East, 30.0);

    struct TCase {
        const char* Name;
        TRect Pixels;
        TCellBox Cells;
    } const cases[] = {
        {"inside", {100, 10, 300, 40}, {200, 20, 600, 80}},
        {"whole map", {0, 0, 2100, 50}, {0, 0, RasterCols, RasterRows}},
        {"past the edges", {-5, -5, 4000, 900}, {0, 0, RasterCols, RasterRows}},
        {"beside the map", {2200, 0, 2300, 50}, {}},
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Name);
        Select(row.Pixels);
        EXPECT_EQ(doc.SelectedRasterCells(), row.Cells);
    }

    // "Edit" of all of it: 4200 columns do not fit the topo grid, so 3 x 3 cells make one.
    Select({0, 0, 2100, 50});
    Form_->TopoEdit();
    EXPECT_TRUE(Status().contains(QStringLiteral("4200 x 100 cells read at 3 x 3 cells per grid cell")))
        << Status().toStdString();
    const TRasterWindow fitted = FitWindow({0, 0, RasterCols, RasterRows}, TopoPixelBudget);
    const TTopoGrid& grid = Form_->TopoDocument().Grid;
    ASSERT_EQ(fitted.Cols, 1400);
    EXPECT_EQ(grid.Cols(), fitted.Cols - 1); // as "Edit" copies a whole map: points between the edges
    for (const int32_t u : {0, 1, 700, 1398})
        for (const int32_t t : {0, 10, 32}) {
            SCOPED_TRACE(testing::Message() << "topo cell " << u << ", " << t);
            EXPECT_EQ(grid.Get(u, t), Cell(fitted.SourceColumn(u), fitted.SourceRow(t)));
        }

    // A small selection reads every cell.
    Select({100, 10, 120, 30});
    Form_->TopoEdit();
    EXPECT_TRUE(Status().contains(QStringLiteral("40 x 40 cells read at full resolution"))) << Status().toStdString();
    EXPECT_EQ(grid.Get(0, 0), Cell(200, 20));
    EXPECT_EQ(grid.Get(5, 7), Cell(205, 27));
    EXPECT_TRUE(Recorder.Errors.isEmpty()) << Recorder.Errors.join("\n").toStdString();
}

// A GPS track over the decimated map lands on the pixels whose blocks of raster cells it crosses.
TEST_F(KVLargeRasterTest, AGPSTrackLandsOnTheDecimatedMapsPixels)
{
    OpenWide();
    const TDocument& doc = Form_->Document();
    ASSERT_TRUE(doc.MapWindow.Decimated());
    const std::vector<TGeoPoint> ends = {{36.15, -80.9}, {36.16, -80.0}};
    test::WriteFileText(Files.Path() / "walk.gpx", "<gpx><trk><trkseg><trkpt lat=\"36.15\" lon=\"-80.9\"/>"
                                                   "<trkpt lat=\"36.16\" lon=\"-80.0\"/></trkseg></trk></gpx>");
    Form_->AddGPSTrack(QString::fromStdString((Files.Path() / "walk.gpx").string()));
    // Where the ends lie among the raster's own cells, then which map pixel holds each cell.
    const std::vector<TCellPoint> cells = CellPointsOfWGS84(Raster, ends);
    const TRasterWindow& window = doc.MapWindow;
    const TBitmap& picture = Form_->DEMPage().DEMImage().Picture();
    int32_t checked = 0;
    for (double t = 0.05; t < 1; t += 0.05) {
        const double col = cells[0].Col + t * (cells[1].Col - cells[0].Col);
        const double row = cells[0].Row + t * (cells[1].Row - cells[0].Row);
        const int32_t x = int32_t((col - window.Box.C0 + 0.5) / window.CellsPerColumn());
        const int32_t y = int32_t((row - window.Box.R0 + 0.5) / window.CellsPerRow()) + 1;
        SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
        ASSERT_TRUE(x >= 0 && x < window.Cols && y >= 1 && y <= window.Rows);
        EXPECT_EQ(picture.GetPixel(x, y), DefaultTrackColor);
        // The line is 3 pixels wide: 3 pixels off it is the map.
        for (const int32_t off : {y - 3, y + 3}) {
            if (off >= 1 && off <= window.Rows) {
                EXPECT_NE(picture.GetPixel(x, off), DefaultTrackColor);
            }
        }
        ++checked;
    }
    EXPECT_GT(checked, 15);
}

// The selection meshed adaptively from the raster's own cells (not the map's decimated ones):
// every vertex sits on a raster cell, and the mesh is within the dialog's maximum error there.
TEST_F(KVLargeRasterTest, ConvertSelectionFullResolutionMeshesTheRasterCellsAdaptively)
{
    ASSERT_TRUE(test::ShowWindow(*Form_));
    ASSERT_TRUE(test::WaitForTerrainMesh(*Form_));
    OpenWide();
    const double f = Form_->Document().Units().UnitFactor();
    const double maxError = 6.0; // working units
    bool adaptiveOffered = false;
    Recorder.OnDialog = [&](QDialog& dialog) {
        adaptiveOffered = dialog.findChild<QRadioButton*>(QStringLiteral("AdaptiveRadio"))->isChecked();
        dialog.findChild<QDoubleSpinBox*>(QStringLiteral("MaxErrorSpin"))->setValue(maxError);
        return int(QDialog::Accepted);
    };
    Select({100, 10, 300, 40});
    const TCellBox box{200, 20, 600, 80};
    ASSERT_EQ(Form_->Document().SelectedRasterCells(), box);
    Form_->ConvertSelectionFullResolution();
    ASSERT_TRUE(Recorder.Errors.isEmpty()) << Recorder.Errors.join("\n").toStdString();
    EXPECT_TRUE(adaptiveOffered);

    const TElevationRaster raster = ElevationRasterFromDEM(Raster, box);
    TGLMesh& terrain = *Form_->ModelPage().TerrainMesh();
    ASSERT_GT(terrain.FaceCount(), 0);
    // The scene places column c at (c - (cols - 1) / 2) x spacing (30 m) in working units.
    std::vector<TGridVertex> vertices;
    std::vector<uint32_t> triangles;
    int32_t eastmost = 0;
    for (int32_t k = 0; k < terrain.Vertices.Count(); ++k) {
        const Vector3D p = terrain.Vertices.Get(k);
        const double col = p.x / (30.0 * f) + (box.Width() - 1) / 2.0;
        const double row = p.z / (30.0 * f) + (box.Height() - 1) / 2.0;
        const auto x = int32_t(std::lround(col)), y = int32_t(std::lround(row));
        ASSERT_NEAR(col, x, 1e-6) << k;
        ASSERT_NEAR(row, y, 1e-6) << k;
        eastmost = std::max(eastmost, x);
        vertices.push_back({x, y, raster.Cells[size_t(y) * size_t(box.Width()) + size_t(x)]});
        triangles.push_back(uint32_t(k));
    }
    EXPECT_EQ(eastmost, box.Width() - 1) << "the mesh reaches the box's last raster column";
    const TMeshErrorReport report = MeasureMeshError(raster.View(), vertices, triangles);
    EXPECT_EQ(report.CheckedSamples, int64_t(box.Width()) * box.Height());
    EXPECT_LE(report.MaxError, maxError / f + 1e-9);
    EXPECT_GT(report.MaxError, maxError / f / 2);
    EXPECT_LT(terrain.FaceCount(), 2 * (box.Width() - 1) * (box.Height() - 1) / 2); // adaptive, not every cell
}

} // namespace
} // namespace kv
