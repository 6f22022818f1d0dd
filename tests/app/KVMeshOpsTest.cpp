// "Convert 3D" through the window: the conversion settings dialog, the progress window and the
// terrain on the 3D page, then its colouring from "Special Effects...".

#include "app/KVMain.h"

#include "AppTestSupport.h"
#include "app/KVConvertProgress.h"
#include "app/KVMeshOps.h"
#include "app/KVModelPage.h"
#include "app/KVOverlayPage.h"
#include "app/KVSpecialEffects.h"
#include "glview/GLViewer.h"
#include "mapview/Colorbar.h"
#include "support/TestData.h"
#include "terrain/AdaptiveTerrain.h"
#include "terrain/KVMesh.h"
#include "terrain/TrackDrape.h"

#include <QAction>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace kv {
namespace {

using test::DrawnPart;
using test::TRecorder;
using test::TTempDir;

class KVMeshOpsTest : public test::TWindowTest {
protected:
    TForm1& Form()
    {
        EXPECT_TRUE(test::ShowWindow(MakeForm()));
        EXPECT_TRUE(test::WaitForTerrainMesh(*Form_));
        return *Form_;
    }
    void OpenSample() { ASSERT_TRUE(test::OpenSampleDEM(*Form_)); }
    static Vector3D BaseFrameEuler(TGLViewer& viewer) { return QuaternionToEuler(viewer.BaseFrame().Orientation); }
    QString Panel(QDialog& dialog, const char* name) { return dialog.findChild<QLabel*>(QLatin1String(name))->text(); }
};

TEST_F(KVMeshOpsTest, AnEmptyTopoGridIsRefusedWithTheProgramsMessage)
{
    TForm1& form = Form();
    bool dialogShown = false;
    Recorder.OnDialog = [&](QDialog&) {
        dialogShown = true;
        return int(QDialog::Accepted);
    };
    EXPECT_FALSE(form.ModelPage().RunConversion(form.TopoDocument()));
    EXPECT_FALSE(dialogShown);
    ASSERT_EQ(Recorder.Errors.size(), 1);
    EXPECT_TRUE(Recorder.Errors[0].startsWith(QStringLiteral("No Terrain Loaded Into Topo Editor")));
}

TEST_F(KVMeshOpsTest, ProcessFileFillsBothMeshesFromTheSelection)
{
    TForm1& form = Form();
    OpenSample();
    QString faces;
    Recorder.OnDialog = [&](QDialog& dialog) {
        dialog.findChild<QSpinBox*>(QStringLiteral("SqrLimitSpin"))->setValue(20);
        faces = Panel(dialog, "FacesDis");
        EXPECT_EQ(Panel(dialog, "ArraySizeDis"), QStringLiteral("200 X 150 = 30000"));
        EXPECT_FALSE(Panel(dialog, "MemSizeDis").isEmpty());
        EXPECT_FALSE(form.ModelPage().Converting());
        return int(QDialog::Accepted);
    };
    ASSERT_TRUE(form.ConvertSelection(TRect{100, 50, 300, 200}));
    const TSampleCounts counts = SampleCounts(200, 150, 20);
    EXPECT_EQ(faces.toLongLong(), 2LL * (counts.NX - 1) * (counts.NY - 1));
    EXPECT_EQ(form.ModelPage().TerrainMesh()->FaceCount(), faces.toInt());
    EXPECT_EQ(form.ModelPage().BaseMesh()->FaceCount(), 2 + 4 * (counts.NX - 1) + 4 * (counts.NY - 1));
    EXPECT_EQ(form.ModelPage().TerrainMesh()->GetColor(), TerrainColor);
    EXPECT_EQ(form.ModelPage().BaseMesh()->GetColor(), BaseColor);
    EXPECT_EQ(form.findChild<QTabWidget*>(QStringLiteral("MainPageControl"))->currentIndex(), 2);
    EXPECT_FALSE(form.ModelPage().TrnProgressDlg().isVisible());
    EXPECT_EQ(form.ModelPage().TrnProgressDlg().findChild<QLabel*>(QStringLiteral("ActionDis"))->text(),
              QStringLiteral("Done"));
    EXPECT_FALSE(form.ModelPage().Converting());

    // Cancel leaves the terrain as it is; the dialog keeps the last values.
    Recorder.OnDialog = [&](QDialog& dialog) {
        EXPECT_EQ(dialog.findChild<QSpinBox*>(QStringLiteral("SqrLimitSpin"))->value(), 20);
        return int(QDialog::Rejected);
    };
    EXPECT_FALSE(form.ModelPage().RunConversion(form.TopoDocument()));
    EXPECT_EQ(form.ModelPage().TerrainMesh()->FaceCount(), faces.toInt());
}

// "Adaptive" in the dialog meshes the topo grid adaptively: the terrain drawn is within the
// maximum error at every cell of the grid, the dialog shows what it made, and the viewer draws it
// from the mesh's shared vertices.
TEST_F(KVMeshOpsTest, TheAdaptiveChoiceMeshesEveryTopoCellWithinTheMaximumError)
{
    TForm1& form = Form();
    OpenSample();
    const TUnits units = form.Document().Units();
    const double maxError = 10.0; // working units
    Recorder.OnDialog = [&](QDialog& dialog) {
        auto* spin = dialog.findChild<QDoubleSpinBox*>(QStringLiteral("MaxErrorSpin"));
        auto* budget = dialog.findChild<QSpinBox*>(QStringLiteral("SqrLimitSpin"));
        EXPECT_FALSE(spin->isEnabled());
        EXPECT_TRUE(budget->isEnabled());
        QTest::mouseClick(dialog.findChild<QRadioButton*>(QStringLiteral("AdaptiveRadio")), Qt::LeftButton);
        EXPECT_TRUE(spin->isEnabled());
        EXPECT_FALSE(budget->isEnabled());
        // The default: half the sample's vertical resolution of 1 m, in working units.
        EXPECT_NEAR(spin->value(), 0.5 * units.UnitFactor(), 0.006);
        EXPECT_TRUE(spin->suffix().endsWith(QLatin1String(units.UnitSuffix())));
        spin->setValue(maxError);
        return int(QDialog::Accepted);
    };
    ASSERT_TRUE(form.ConvertSelection(TRect{100, 50, 300, 200}));

    // The drawn surface back on the topo grid: each corner's column and row from its position.
    const TTopoDocument& topo = form.TopoDocument();
    const int32_t cols = topo.Grid.Cols(), rows = topo.Grid.Rows();
    const double f = units.UnitFactor();
    const TElevationRaster raster =
        ElevationRasterFromTopo({&topo.Grid, topo.Spacing.East, topo.Spacing.North, 1.0, f});
    TGLMesh& terrain = *form.ModelPage().TerrainMesh();
    std::vector<TGridVertex> vertices;
    std::vector<uint32_t> triangles;
    for (int32_t k = 0; k < terrain.Vertices.Count(); ++k) {
        const Vector3D p = terrain.Vertices.Get(k);
        const double col = p.x / (topo.Spacing.East * f) + (cols - 1) / 2.0;
        const double row = p.z / (topo.Spacing.North * f) + (rows - 1) / 2.0;
        const auto x = int32_t(std::lround(col)), y = int32_t(std::lround(row));
        ASSERT_NEAR(col, x, 1e-6) << k;
        ASSERT_NEAR(row, y, 1e-6) << k;
        vertices.push_back({x, y, raster.Cells[size_t(y) * size_t(cols) + size_t(x)]});
        triangles.push_back(uint32_t(k));
    }
    const TMeshErrorReport report = MeasureMeshError(raster.View(), vertices, triangles);
    EXPECT_LE(report.MaxError, maxError / f + 1e-9);
    EXPECT_GT(report.MaxError, maxError / f / 2);
    EXPECT_EQ(report.CheckedSamples, int64_t(cols) * rows);
    EXPECT_EQ(report.VoidSamplesCovered, 0);
    EXPECT_LT(terrain.FaceCount(), 2 * (cols - 1) * (rows - 1) * 2 / 3); // fewer than the full grid
    EXPECT_GT(form.ModelPage().BaseMesh()->FaceCount(), 2);

    // The dialog shows the count and the errors it measured.
    const QString shown = Panel(form.ModelPage().TrnMeshDlg(), "AdaptiveResultDis");
    EXPECT_TRUE(shown.startsWith(QLocale().toString(terrain.FaceCount()) + QStringLiteral(" triangles, max error ")))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(QString::number(report.MaxError * f, 'f', 3))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("RMS ") + QString::number(report.RMSError * f, 'f', 3)))
        << shown.toStdString();

    // Drawn from shared vertices: about half a vertex a triangle, not three.
    const TMeshIndexedArrays& arrays = terrain.IndexedArrays();
    EXPECT_LT(arrays.Shared.Vertices.size(), size_t(terrain.FaceCount()) * 6 / 10);

    // The choice stays for the next conversion.
    Recorder.OnDialog = [&](QDialog& dialog) {
        EXPECT_TRUE(dialog.findChild<QRadioButton*>(QStringLiteral("AdaptiveRadio"))->isChecked());
        EXPECT_EQ(dialog.findChild<QDoubleSpinBox*>(QStringLiteral("MaxErrorSpin"))->value(), maxError);
        return int(QDialog::Rejected);
    };
    EXPECT_FALSE(form.ModelPage().RunConversion(form.TopoDocument()));
}

// The view's next frame.
QImage NextView(TGLViewer& viewer)
{
    const int64_t frames = viewer.FrameCount();
    viewer.update();
    EXPECT_TRUE(QTest::qWaitFor([&] { return viewer.FrameCount() > frames; }));
    return viewer.grabFramebuffer();
}

// Background on every edge of the view and the scene reaching at least `least` of its width or
// height: the whole scene is in the frame, not cut off and not tiny.
void ExpectFitted(const QImage& view, double least)
{
    const QRect drawn = DrawnPart(view);
    ASSERT_TRUE(drawn.isValid()) << "nothing drawn";
    EXPECT_GT(drawn.left(), 0);
    EXPECT_GT(drawn.top(), 0);
    EXPECT_LT(drawn.right(), view.width() - 1);
    EXPECT_LT(drawn.bottom(), view.height() - 1);
    EXPECT_GT(std::max(double(drawn.width()) / view.width(), double(drawn.height()) / view.height()), least);
}

TEST_F(KVMeshOpsTest, TheConvertedTerrainIsFittedAndFromAboveLooksDownOnItFitted)
{
    TForm1& form = Form();
    OpenSample();
    Recorder.OnDialog = [&](QDialog&) { return int(QDialog::Accepted); };
    ASSERT_TRUE(form.ConvertSelection(TRect{20, 20, 380, 300}));
    TGLViewer& viewer = form.ModelPage().GLViewer();
    {
        SCOPED_TRACE("after Convert 3D");
        EXPECT_EQ(BaseFrameEuler(viewer).x, 0.0) << "the starting orientation stays";
        ExpectFitted(NextView(viewer), 0.7);
    }
    {
        SCOPED_TRACE("From Above");
        viewer.BaseFrame().RotateBy(0, 40, 0); // a turn the user made is undone
        QTest::mouseClick(form.findChild<QToolButton*>(QStringLiteral("ViewAboveBtn")), Qt::LeftButton);
        const Vector3D angles = BaseFrameEuler(viewer);
        EXPECT_NEAR(angles.x, 35.0, 1e-9);
        EXPECT_NEAR(angles.y, 0.0, 1e-9);
        ExpectFitted(NextView(viewer), 0.7);
    }
}

TEST_F(KVMeshOpsTest, ANewConversionStartsPlainAndCarriesTheContourIntervalToTheOverlay)
{
    TForm1& form = Form();
    OpenSample();
    Recorder.OnDialog = [&](QDialog&) { return int(QDialog::Accepted); };
    ASSERT_TRUE(form.ConvertSelection(TRect{100, 50, 300, 200}));
    // "Color Depth" from the Special Effects dialog puts the depth picture on the terrain.
    Recorder.OnDialog = [&](QDialog& dialog) {
        dialog.findChild<QPushButton*>(QStringLiteral("TextureDepthBtn"))->click();
        return int(QDialog::Accepted);
    };
    form.findChild<QAction*>(QStringLiteral("SpecialEffects1"))->trigger();
    ASSERT_TRUE(form.ModelPage().TerrainMesh()->Texture->Enabled);

    auto* interval = form.findChild<QDoubleSpinBox*>(QStringLiteral("ContourSpinEdit"));
    ASSERT_NE(interval, nullptr);
    interval->setValue(40);
    Recorder.OnDialog = [&](QDialog&) { return int(QDialog::Accepted); };
    ASSERT_TRUE(form.ModelPage().RunConversion(form.TopoDocument()));
    EXPECT_FALSE(form.ModelPage().TerrainMesh()->Texture->Enabled) << "the terrain is back to its own colour";
    EXPECT_EQ(form.ModelPage().TerrainMesh()->GetColor(), TerrainColor);
    EXPECT_EQ(form.findChild<QSpinBox*>(QStringLiteral("OverlayIntervalSpin"))->value(),
              static_cast<int>(std::lround(interval->value())));

    // A test figure afterwards takes the terrain's place without the old base around it.
    form.findChild<QAction*>(QStringLiteral("Torus1"))->trigger();
    EXPECT_EQ(form.ModelPage().BaseMesh()->FaceCount(), 0);
    EXPECT_EQ(form.ModelPage().GLViewer().TriangleCount(), 242);
    EXPECT_FALSE(form.ModelPage().TerrainMesh()->Texture->Enabled);
}

// Calls the conversion again from every repaint of the progress window's step label, which
// happens while the first conversion runs.
class TReentry : public QObject {
public:
    explicit TReentry(std::function<void()> call) : Call_(std::move(call)) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            Call_();
        return false;
    }

private:
    std::function<void()> Call_;
};

TEST_F(KVMeshOpsTest, NoSecondConversionStartsWhileOneRuns)
{
    TForm1& form = Form();
    OpenSample();
    int dialogs = 0;
    Recorder.OnDialog = [&](QDialog&) {
        ++dialogs;
        return int(QDialog::Accepted);
    };
    int attempts = 0;
    int started = 0;
    TReentry reentry([&] {
        ++attempts;
        started += form.ModelPage().RunConversion(form.TopoDocument());
    });
    form.ModelPage().TrnProgressDlg().findChild<QLabel*>(QStringLiteral("ActionDis"))->installEventFilter(&reentry);
    ASSERT_TRUE(form.ConvertSelection(TRect{100, 50, 200, 150}));
    EXPECT_GT(attempts, 0) << "the label repainted during the conversion";
    EXPECT_EQ(started, 0);
    EXPECT_EQ(dialogs, 1);
}

TEST_F(KVMeshOpsTest, SpecialEffectsRecolourTheConvertedTerrain)
{
    TForm1& form = Form();
    OpenSample();
    Recorder.OnDialog = [](QDialog&) { return int(QDialog::Accepted); };
    ASSERT_TRUE(form.ConvertSelection(TRect{100, 50, 200, 150}));
    TTerrainTextureDlg& effects = form.ModelPage().TerrainTextureDlg();
    effects.SetTarget(form.ModelPage().TerrainMesh(), [] {});
    TGLMesh& terrain = *form.ModelPage().TerrainMesh();

    effects.ColorBySlope();
    const int32_t faces = terrain.FaceCount();
    int32_t recoloured = 0;
    for (int32_t i = 0; i < faces; ++i)
        recoloured += terrain.FaceColor.FaceColor(i) != TerrainColor;
    EXPECT_EQ(recoloured, faces);

    effects.ColorDepth();
    EXPECT_TRUE(terrain.Texture->Enabled);
    EXPECT_EQ(terrain.GetColor(), 0xFFFFFFu);

    effects.ColorFaces();
    EXPECT_FALSE(terrain.Texture->Enabled);
    EXPECT_EQ(effects.DepthBar().Top(), terrain.GetExtentMax().y);
}

// "Add GPS Track..." draws a GPX file's track on the converted terrain, on its surface; it waits
// for a DEM to place the track on.
TEST_F(KVMeshOpsTest, AddGPSTrackDrawsTheTrackOnTheConvertedTerrain)
{
    TForm1& form = Form();
    TTempDir scratch;
    const auto gpx = scratch / "walk.gpx";
    test::WriteFileText(gpx, "<gpx><trk><trkseg><trkpt lat=\"36.648\" lon=\"-84.288\"/>"
                             "<trkpt lat=\"36.606\" lon=\"-84.205\"/></trkseg></trk></gpx>");
    EXPECT_FALSE(form.findChild<QAction*>(QStringLiteral("AddGPSTrack1"))->isEnabled());

    OpenSample();
    Recorder.OnDialog = [&](QDialog&) { return int(QDialog::Accepted); };
    ASSERT_TRUE(form.ConvertSelection(TRect{100, 50, 300, 200}));
    Recorder.OpenAnswers = {QString::fromStdString(gpx.string())};
    form.findChild<QAction*>(QStringLiteral("AddGPSTrack1"))->trigger();
    ASSERT_TRUE(Recorder.Errors.isEmpty()) << Recorder.Errors.join(" ").toStdString();
    const TGLFrame& frame = form.ModelPage().GLViewer().BaseFrame();
    const TGLLines* track = nullptr;
    for (int32_t i = 0; i < frame.Lines().Count(); ++i)
        if (frame.Lines().Lines(i)->Name() == "GPS Track")
            track = frame.Lines().Lines(i);
    ASSERT_NE(track, nullptr);
    const TGLLines& lines = *track;
    EXPECT_GT(lines.SegmentCount(), 10);
    // Each end lies a little above the terrain.
    const TSurfaceLocator surface(*form.ModelPage().TerrainMesh());
    for (int32_t k = 0; k < lines.Vertices.Count(); ++k) {
        const Vector3D v = lines.Vertices.Get(k);
        double y = 0;
        ASSERT_TRUE(surface.HeightAt(v.x, v.z, y)) << k;
        EXPECT_NEAR(v.y - y, TrackLift(*form.ModelPage().TerrainMesh()), 1e-6) << k;
    }
}

} // namespace
} // namespace kv
