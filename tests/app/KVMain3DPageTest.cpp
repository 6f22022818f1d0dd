// The "3D Model Editor" page driven as a user drives it: menu commands, tool buttons, the mouse
// on the viewer, the shading group and the scene settings.

#include "app/KVMain.h"

#include "AppTestSupport.h"
#include "app/KVModelPage.h"
#include "app/KVSceneSettings.h"
#include "glview/GLViewer.h"
#include "platform/BMPFile.h"
#include "platform/Bitmap.h"
#include "support/TestData.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace kv {
namespace {

using test::TRecorder;
using test::TTempDir;

// Unlike the window tests, this fixture builds its own form so it can replace the colour chooser
// service; SetUp only makes sure the test application exists.
class KVMain3DPageTest : public ::testing::Test {
protected:
    void SetUp() override { test::TestApplication(); }

    // The window shown on the 3D page after its first frame.
    TForm1& Form()
    {
        TMainOptions options = test::MainOptions(Settings.Path(), Recorder);
        // The chooser hook records the colour each chooser starts at, then takes the next answer
        // from the front of ColorAnswers; once the list is empty it returns false, which acts as a
        // cancel and leaves the colour unchanged. With {0x00FF00}, the first chooser gets that
        // colour and the second one cancels.
        options.Services->ChooseColor = [this](uint32_t& color) {
            ColorPresets.push_back(color);
            if (ColorAnswers.empty())
                return false;
            color = ColorAnswers.front();
            ColorAnswers.erase(ColorAnswers.begin());
            return true;
        };
        // The options are moved into the form, so the hooks must be in place before this line.
        Form_ = std::make_unique<TForm1>(std::move(options));
        EXPECT_TRUE(test::ShowWindow(*Form_));
        Form_->ShowPage(mpModel);
        // The test waits for the first frame, so the viewer has drawn at least once before any
        // test touches it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return Form_->ModelPage().GLViewer().FrameCount() > 0; }));
        return *Form_;
    }
    // These look widgets up by object name and return null when none matches; the callers
    // dereference the result directly.
    QAction* Command(const char* name) const { return Form_->findChild<QAction*>(QLatin1String(name)); }
    QString Text(const char* label) const { return Form_->findChild<QLabel*>(QLatin1String(label))->text(); }
    TGLObject& BaseFrame() const { return Form_->ModelPage().GLViewer().BaseFrame(); }
    // Waits for the frame after the current one, so the statistics are fresh.
    void NextFrame()
    {
        // The frame count is read before update() is called, because update() only schedules a
        // repaint; waiting until the count grows ensures the labels come from a new frame.
        const int64_t frames = Form_->ModelPage().GLViewer().FrameCount();
        Form_->ModelPage().GLViewer().update();
        EXPECT_TRUE(QTest::qWaitFor([&] { return Form_->ModelPage().GLViewer().FrameCount() > frames; }));
    }

    // A mouse event on the viewer at (x, y) with `buttons` held.
    void Mouse(QEvent::Type type, int x, int y, Qt::MouseButtons buttons)
    {
        TGLViewer& viewer = Form_->ModelPage().GLViewer();
        const QPointF at(x, y);
        // A move event carries no button of its own and only reports the held buttons, while a
        // press or release reports the left button.
        QMouseEvent event(type, at, viewer.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          buttons, Qt::NoModifier);
        // sendEvent delivers the event at once, so its effect on the base frame can be checked on
        // the next line.
        QApplication::sendEvent(&viewer, &event);
    }

    TTempDir Settings;
    TRecorder Recorder;
    std::vector<uint32_t> ColorAnswers;
    std::vector<uint32_t> ColorPresets; // the colour each chooser started at
    // Form_ is declared last, so it is destroyed before ColorAnswers, ColorPresets and the
    // Recorder, which its hooks capture through this.
    std::unique_ptr<TForm1> Form_;
};

TEST_F(KVMain3DPageTest, TestObjectsShowTheirFigureOnThe3DPage)
{
    TForm1& form = Form();
    // The start figure shows before any command is triggered.
    EXPECT_EQ(form.ModelPage().GLViewer().TriangleCount(), 180) << "the soccer ball is the start figure";
    // The test moves to the DEM page first, to show that a test object command switches back to
    // the 3D page, tab index 2.
    form.ShowPage(mpDEM);
    Command("Torus1")->trigger();
    EXPECT_EQ(form.findChild<QTabWidget*>("MainPageControl")->currentIndex(), 2);
    EXPECT_EQ(form.ModelPage().GLViewer().SceneType(), stTorus);
    NextFrame();
    // The triangle label changes only when a frame is drawn, hence the NextFrame call just before
    // it.
    EXPECT_EQ(Text("TriangleDis"), "242");
    Command("SoccerBall1")->trigger();
    NextFrame();
    EXPECT_EQ(Text("TriangleDis"), "180");
    EXPECT_FALSE(Text("FPSDis").isEmpty());
}

TEST_F(KVMain3DPageTest, FirstActivationMakesTheTerrainMeshesAndTheirColoursFollowTheChooser)
{
    TForm1& form = Form();
    // The terrain mesh appears some time after the page is first activated, so the test waits for
    // it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.ModelPage().TerrainMesh() != nullptr; }));
    const TGLMeshList& meshes = form.ModelPage().GLViewer().BaseFrame().Meshes();
    // The base frame holds exactly two meshes: the terrain mesh first and the base mesh second.
    ASSERT_EQ(meshes.Count(), 2);
    EXPECT_EQ(meshes.Mesh(0), form.ModelPage().TerrainMesh());
    EXPECT_EQ(form.ModelPage().TerrainMesh()->Name(), "Terrain Mesh");
    EXPECT_EQ(form.ModelPage().TerrainMesh()->RenderMode(), rmSmooth);
    EXPECT_EQ(form.ModelPage().BaseMesh()->Name(), "Base Mesh");
    EXPECT_EQ(form.ModelPage().BaseMesh()->RenderMode(), rmFlat);
    EXPECT_EQ(form.ModelPage().TerrainMesh()->FaceCount(), 180) << "the figure lives in the first mesh";
    EXPECT_EQ(form.ModelPage().BaseMesh()->FaceCount(), 0);

    ColorAnswers = {0x00FF00};
    Command("SetTerrainColor1")->trigger();
    Command("SetBaseColor1")->trigger(); // cancelled: nothing changes
    // The presets are recorded in trigger order: the terrain chooser first, then the base chooser.
    EXPECT_EQ(ColorPresets, (std::vector<uint32_t>{0x000000, 0xFFFFFF})) << "first face's colour; white when empty";
    EXPECT_EQ(form.ModelPage().TerrainMesh()->GetColor(), 0x00FF00u);
    // Face 179 is the last of the 180 faces, so the whole terrain mesh took the new colour.
    EXPECT_EQ(form.ModelPage().TerrainMesh()->FaceColor.FaceColor(179), 0x00FF00u);
    EXPECT_EQ(form.ModelPage().BaseMesh()->FaceCount(), 0);
}

TEST_F(KVMain3DPageTest, ToolButtonsMoveAndTurnTheBaseFrameByTheIncrement)
{
    Form();
    // At the start the figure's centre lies 10 units from the eye: 100 pixels per unit.
    const struct {
        const char* Button;
        Vector3D Position;
        Vector3D Angles; // x (pitch), y (yaw), z (roll)
    } rows[] = {
        {"ZoomInBtn", {0, 0, 0.05}, {}},    {"ZoomOutBtn", {0, 0, -0.05}, {}}, {"PanLeftBtn", {0.05, 0, 0}, {}},
        {"PanRightBtn", {-0.05, 0, 0}, {}}, {"PanUpBtn", {0, -0.05, 0}, {}},   {"PanDownBtn", {0, 0.05, 0}, {}},
        {"YawRightBtn", {}, {0, -5, 0}},    {"YawLeftBtn", {}, {0, 5, 0}},     {"PitchUpBtn", {}, {-5, 0, 0}},
        {"PitchDownBtn", {}, {5, 0, 0}},
    };
    // Each row resets the scale and waits a frame first, so every button is measured from the same
    // start and the rows do not add up.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Button);
        Command("ResetScaleBtn")->trigger();
        NextFrame();
        Command(row.Button)->trigger();
        // The table shows each step is 0.05 units of movement or 5 units of angle; the pan buttons
        // move the frame against the named direction on x and y, and zooming in moves it towards
        // +z.
        const Vector3D p = BaseFrame().Position;
        const Vector3D a = QuaternionToEuler(BaseFrame().Orientation);
        EXPECT_NEAR(p.x, row.Position.x, 1e-9);
        EXPECT_NEAR(p.y, row.Position.y, 1e-9);
        EXPECT_NEAR(p.z, row.Position.z, 1e-9);
        EXPECT_NEAR(a.x, row.Angles.x, 1e-9);
        EXPECT_NEAR(a.y, row.Angles.y, 1e-9);
        EXPECT_NEAR(a.z, row.Angles.z, 1e-9);
    }
    // The last row was PitchDownBtn, so the labels show pitch 5.0 and yaw 0.0 once a new frame has
    // been drawn.
    NextFrame();
    EXPECT_EQ(Text("PitchDis"), "5.0");
    EXPECT_EQ(Text("YawDis"), "0.0");
}

TEST_F(KVMain3DPageTest, AnimateSpinsByTheLastDragStepUntilStopped)
{
    TForm1& form = Form();
    Mouse(QEvent::MouseButtonPress, 100, 100, Qt::LeftButton);
    // The 3-pixel drag becomes the step that Animate repeats on each 10 ms tick; if each tick adds
    // 3, as a 20-pixel drag adds 20 in the next test, yaw passes 20 after seven ticks.
    Mouse(QEvent::MouseMove, 103, 100, Qt::LeftButton);
    Command("AnimateBtn")->trigger();
    EXPECT_TRUE(Command("AnimateBtn")->isChecked());
    EXPECT_TRUE(form.ModelPage().AnimationTimer().isActive());
    EXPECT_EQ(form.ModelPage().AnimationTimer().interval(), 10);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QuaternionToEuler(BaseFrame().Orientation).y > 20; }));
    // Stop halts the timer and also releases the checked Animate button.
    Command("StopBtn")->trigger();
    EXPECT_FALSE(form.ModelPage().AnimationTimer().isActive());
    EXPECT_FALSE(Command("AnimateBtn")->isChecked());
    // Pressing "Animate" again releases it and stops as well.
    Command("AnimateBtn")->trigger();
    EXPECT_TRUE(form.ModelPage().AnimationTimer().isActive());
    Command("AnimateBtn")->trigger();
    EXPECT_FALSE(form.ModelPage().AnimationTimer().isActive());
}

TEST_F(KVMain3DPageTest, DraggingWithTheLeftButtonTurnsTheScene)
{
    Form();
    Mouse(QEvent::MouseButtonPress, 100, 100, Qt::LeftButton);
    Mouse(QEvent::MouseMove, 120, 100, Qt::LeftButton);
    // The 20-pixel horizontal drag gives a yaw of 20, one unit per pixel.
    EXPECT_NEAR(QuaternionToEuler(BaseFrame().Orientation).y, 20, 1e-9);
    // A move with no button or key held does nothing.
    Mouse(QEvent::MouseMove, 150, 100, Qt::NoButton);
    EXPECT_NEAR(QuaternionToEuler(BaseFrame().Orientation).y, 20, 1e-9);
}

TEST_F(KVMain3DPageTest, ShadingSetsTheRenderModeAndTheWireFrameLight)
{
    TForm1& form = Form();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.ModelPage().TerrainMesh() != nullptr; }));
    const struct {
        const char* Button;
        uint8_t Mode;
        bool WireLight;
    } rows[] = {{"WireBtn", rmWire, true},
                {"FlatBtn", rmFlat, false},
                {"WireBtn", rmWire, true},
                {"SmoothBtn", rmSmooth, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Button);
        // Each radio button is clicked with the mouse so the change goes through its signal. Wire
        // appears twice to show that leaving it turns the wire-frame light off and returning turns
        // it back on.
        QTest::mouseClick(form.findChild<QRadioButton*>(QLatin1String(row.Button)), Qt::LeftButton);
        EXPECT_EQ(form.ModelPage().TerrainMesh()->RenderMode(), row.Mode);
        // The base mesh follows the same render mode as the terrain mesh.
        EXPECT_EQ(form.ModelPage().BaseMesh()->RenderMode(), row.Mode);
        EXPECT_EQ(form.ModelPage().GLViewer().WireFrameLight(), row.WireLight);
    }
}

TEST_F(KVMain3DPageTest, SceneSettingsSetFogAndBackground)
{
    TForm1& form = Form();
    // fog is a reference to the viewer's live settings, so the later checks see whatever the
    // dialog applied.
    const TGLFog& fog = form.ModelPage().GLViewer().Fog();
    EXPECT_EQ(fog.Mode, fmExp2);
    // The answers are used in click order: the background colour first, then the fog colour.
    ColorAnswers = {0x336699, 0x0000FF};
    Recorder.OnDialog = [](QDialog& dialog) {
        // Only "Enable Fog" changes: the rest of the form's defaults come with it.
        dialog.findChild<QCheckBox*>("EnableFogChk")->setChecked(true);
        dialog.findChild<QPushButton*>("BackColorBtn")->click();
        dialog.findChild<QPushButton*>("FogColorBtn")->click();
        // Although the dialog is rejected, the checks below show that the fog and background
        // changes remain in effect.
        return int(QDialog::Rejected);
    };
    Command("SceneSettings1")->trigger();
    EXPECT_TRUE(fog.Enabled);
    // Turning fog on brings the form's defaults: linear mode from 0 to 10 at density 1.
    EXPECT_EQ(fog.Mode, fmLinear);
    EXPECT_EQ(fog.Start, 0.0);
    EXPECT_EQ(fog.End, 10.0);
    EXPECT_EQ(fog.Density, 1.0);
    EXPECT_EQ(fog.Color, 0x0000FFu);
    EXPECT_EQ(form.ModelPage().GLViewer().ScreenColor(), 0x336699u);

    // The form starts at its defaults again, whatever the fog holds now.
    Recorder.OnDialog = [](QDialog& dialog) {
        EXPECT_FALSE(dialog.findChild<QCheckBox*>("EnableFogChk")->isChecked());
        return int(QDialog::Rejected);
    };
    Command("SceneSettings1")->trigger();
    // Rejecting the second dialog leaves the fog enabled, even though the form showed it as off.
    EXPECT_TRUE(fog.Enabled);
}

TEST_F(KVMain3DPageTest, BackgroundImageComesFromTheChosenPicture)
{
    TForm1& form = Form();
    TTempDir files;
    // The 4 x 2 picture has one colour on its top row and another on its bottom row.
    TBitmap bitmap(4, 2, pf24bit);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            bitmap.SetPixel(x, y, y == 0 ? 0x0000FF : 0x00FF00);
    const std::filesystem::path picture = files / "back.bmp";
    SaveBMPFile(picture, bitmap);
    // OpenAnswers queues the path for the open dialog, whose title is recorded as "Open Bitmap
    // Image".
    Recorder.OpenAnswers = {QString::fromStdString(picture.string())};
    Recorder.OnDialog = [](QDialog& dialog) {
        dialog.findChild<QPushButton*>("BackImageBtn")->click();
        return int(QDialog::Rejected);
    };
    Command("SceneSettings1")->trigger();
    EXPECT_EQ(Recorder.FileRequests, QStringList{"Open Bitmap Image"});
    const TGLBackTexture& back = form.ModelPage().GLViewer().BackTexture();
    EXPECT_TRUE(back.Enabled);
    ASSERT_EQ(back.Width, 4);
    ASSERT_EQ(back.Height, 2);
    // Rows bottom first: the picture's top row (red) is the second row.
    EXPECT_EQ(back.Image.Get(0), 0);
    EXPECT_EQ(back.Image.Get(1), 255);
    // Offset 16 starts the second row, so each row of 4 pixels takes 16 bytes, 4 per pixel:
    // offsets 0 and 1 hold the bottom row's first and second channels, and offset 19, the fourth
    // byte of the top row's first pixel, is 255.
    EXPECT_EQ(back.Image.Get(16), 255);
    EXPECT_EQ(back.Image.Get(17), 0);
    EXPECT_EQ(back.Image.Get(19), 255);
}

// The picture a user takes without a display: the 3D page with the lit soccer ball.
TEST(KVStartup3DTest, ScreenshotOfThe3DPageShowsTheSoccerBall)
{
    test::TestApplication();
    TTempDir folder;
    const QString picture = QString::fromStdString((folder / "3d.png").string());
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Pointing XDG_CONFIG_HOME at the temporary folder keeps the child program's settings out of
    // the user's own configuration.
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(folder.Path().string()));
    program.setProcessEnvironment(environment);
    // KV_APP_PATH is the program's path given at build time; the arguments ask for a screenshot of
    // the 3d page written to the PNG file.
    program.start(QStringLiteral(KV_APP_PATH), {"--screenshot", picture, "--page", "3d"});
    // The program is given up to 120 seconds to start, draw and write the picture.
    ASSERT_TRUE(program.waitForFinished(120000));
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();

    const QImage image = QImage(picture).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(image.size(), QSize(640, 478));
    // The ball sits in the middle of the viewer, which fills the lower part of the page on black.
    int white = 0;
    int black = 0;
    // The test scans a 240 x 240 square of 57,600 pixels; more than 5000 near-white and 5000
    // near-black pixels means each is over about 8.7% of the square.
    for (int y = 200; y < 440; ++y)
        for (int x = 200; x < 440; ++x) {
            const QRgb p = image.pixel(x, y);
            white += qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200;
            black += qRed(p) < 40 && qGreen(p) < 40 && qBlue(p) < 40;
        }
    EXPECT_GT(white, 5000);
    EXPECT_GT(black, 5000);
}

} // namespace
} // namespace kv
