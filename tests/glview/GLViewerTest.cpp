// The viewer rendered by Mesa under a virtual display: pictures compared with committed
// baselines, and the properties a picture must have whatever the baseline says.

#include "glview/GLViewer.h"

#include "platform/Bitmap.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QOpenGLContext>
#include <QTest>

#include <GL/gl.h>
#include <GL/glu.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace kv {
namespace {

// The application, with the viewer's surface format set before it, for all tests.
class TGLEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // QApplication keeps references to argc and argv for its whole life, so both are static
        // rather than locals of SetUp.
        static int argc = 1;
        static char name[] = "kv_glview_tests";
        static char* argv[] = {name, nullptr};
        SetDefaultSurfaceFormat();
        Application = std::make_unique<QApplication>(argc, argv);
    }
    // The application is destroyed here, once the last test has run, instead of living on with the
    // environment object.
    void TearDown() override { Application.reset(); }
    std::unique_ptr<QApplication> Application;
};

// Registering during static initialisation makes gtest run the environment's SetUp before the
// first test; gtest owns the object, and the pointer is kept only so the call happens.
[[maybe_unused]] const auto* const Environment = ::testing::AddGlobalTestEnvironment(new TGLEnvironment);

constexpr int ViewWidth = 320;
constexpr int ViewHeight = 240;

class GLViewerTest : public ::testing::Test {
protected:
    // Each test gets a fresh 320×240 viewer showing the default scene, already exposed and with at
    // least one frame rendered before the test body runs.
    void SetUp() override
    {
        Viewer_ = std::make_unique<TGLViewer>();
        Viewer_->setFixedSize(ViewWidth, ViewHeight);
        Viewer_->SetShowDefaultScene(true);
        // Every frame must leave no OpenGL error behind.
        QObject::connect(Viewer_.get(), &TGLViewer::DisplayChange, [this] {
            // glGetError returns and clears one error flag per call, so at most one error is
            // collected for each DisplayChange signal.
            if (const GLenum error = glGetError(); error != GL_NO_ERROR)
                GLErrors_.push_back(error);
        });
        Viewer_->show();
        // ASSERT ends the test at once if the window never appears; no frame can render before
        // that.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Viewer_.get()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return Viewer_->FrameCount() > 0; }));
    }
    // gtest evaluates the streamed message only when the expectation fails, so front() is read
    // only when the list is not empty.
    void TearDown() override { EXPECT_TRUE(GLErrors_.empty()) << "OpenGL error 0x" << std::hex << GLErrors_.front(); }

    // grabFramebuffer renders a new frame; converting to RGB32 makes pixel() return opaque values
    // that compare equal to qRgb(...) whatever alpha the grab held.
    QImage Frame() { return Viewer_->grabFramebuffer().convertToFormat(QImage::Format_RGB32); }

    std::unique_ptr<TGLViewer> Viewer_;
    std::vector<GLenum> GLErrors_;
};

// Sum of the three channels, 0 for black up to 765 for white.
int Brightness(QRgb p)
{
    return qRed(p) + qGreen(p) + qBlue(p);
}

// The mean brightness of the pixels that differ from the background colour, and their number.
struct TCoverage {
    int Pixels = 0;
    double MeanBrightness = 0;
};

// Only RGB is compared, with alpha masked off, so a pixel counts as background whatever its alpha.
TCoverage Coverage(const QImage& image, QRgb background)
{
    TCoverage c;
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if ((p & 0xFFFFFF) == (background & 0xFFFFFF))
                continue;
            ++c.Pixels;
            sum += Brightness(p);
        }
    // A frame with nothing but background gives 0 pixels and a mean of 0 instead of dividing by
    // zero.
    c.MeanBrightness = c.Pixels ? sum / c.Pixels : 0;
    return c;
}

// Compares with tests/data/baselines/<name>.png: a pixel differs when a channel is more than 24
// apart, and at most 1% of the pixels may differ (Mesa versions round lighting differently).
// KV_UPDATE_BASELINES=1 writes the baseline instead. On failure the actual picture and the
// difference are written beside the test for a look.
::testing::AssertionResult MatchesBaseline(const QImage& actual, const char* name)
{
    // KV_TEST_DATA_DIR is a string literal joined with the path at compile time.
    const QString baselinePath = QStringLiteral(KV_TEST_DATA_DIR "/baselines/%1.png").arg(QLatin1String(name));
    // Only the variable's presence is checked, so any value, even 0, rewrites the baseline, and
    // the test then passes.
    if (std::getenv("KV_UPDATE_BASELINES")) {
        actual.save(baselinePath, "PNG");
        return ::testing::AssertionSuccess();
    }
    // A missing or unreadable file gives a null image, which stays null after conversion and is
    // reported below.
    const QImage baseline = QImage(baselinePath).convertToFormat(QImage::Format_RGB32);
    const QString failureDir = QDir::current().absoluteFilePath(QStringLiteral("glview-failures"));
    // Failure pictures go under the current working directory, with the diff only when the sizes
    // matched and one could be made.
    const auto fail = [&](const QString& why, const QImage* diff) {
        QDir().mkpath(failureDir);
        actual.save(failureDir + QStringLiteral("/%1.actual.png").arg(QLatin1String(name)), "PNG");
        if (diff)
            diff->save(failureDir + QStringLiteral("/%1.diff.png").arg(QLatin1String(name)), "PNG");
        return ::testing::AssertionFailure() << why.toStdString() << "; pictures in " << failureDir.toStdString();
    };
    if (baseline.isNull())
        return fail(QStringLiteral("no baseline %1").arg(baselinePath), nullptr);
    if (baseline.size() != actual.size())
        return fail(QStringLiteral("the baseline is %1x%2, the picture %3x%4")
                        .arg(baseline.width())
                        .arg(baseline.height())
                        .arg(actual.width())
                        .arg(actual.height()),
                    nullptr);
    // The diff image shows the largest channel difference in red, four times amplified and capped:
    // a difference of 30 gives 120, one of 70 or more gives 255.
    QImage diff(actual.size(), QImage::Format_RGB32);
    int differing = 0;
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x) {
            const QRgb a = actual.pixel(x, y);
            const QRgb b = baseline.pixel(x, y);
            const int d =
                std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
            diff.setPixel(x, y, qRgb(std::min(255, d * 4), 0, 0));
            // A difference of 24 still passes; 25 counts.
            if (d > 24)
                ++differing;
        }
    // For 320×240 that is 76800 / 100 = 768 pixels.
    const int allowed = actual.width() * actual.height() / 100;
    if (differing > allowed)
        return fail(QStringLiteral("%1 pixels differ from %2 (at most %3 may)").arg(differing).arg(name).arg(allowed),
                    &diff);
    return ::testing::AssertionSuccess();
}

// The wire-frame light goes on for rmWire and off for every other mode, so the two settings never
// disagree.
void SetRenderMode(TGLViewer& viewer, uint8_t mode)
{
    viewer.FirstMesh()->SetRenderMode(mode);
    viewer.SetWireFrameLight(mode == rmWire);
}

TEST_F(GLViewerTest, FiguresInEveryShadingModeMatchTheirBaselines)
{
    const struct {
        const char* Name;
        std::function<void(TGLViewer&)> Setup;
    } rows[] = {
        {"soccer_smooth", [](TGLViewer&) {}},
        {"soccer_flat", [](TGLViewer& v) { SetRenderMode(v, rmFlat); }},
        {"soccer_wire", [](TGLViewer& v) { SetRenderMode(v, rmWire); }},
        {"torus_smooth", [](TGLViewer& v) { v.SetSceneType(stTorus); }},
        {"torus_flat",
         [](TGLViewer& v) {
             v.SetSceneType(stTorus);
             SetRenderMode(v, rmFlat);
         }},
        {"torus_wire",
         [](TGLViewer& v) {
             v.SetSceneType(stTorus);
             SetRenderMode(v, rmWire);
         }},
        {"soccer_turned_fitted",
         [](TGLViewer& v) {
             v.FitToView();
             v.BaseFrame().RotateBy(30, 20, 0);
             v.SetScreenColor(0x404040);
         }},
    };
    // Each row starts from the same state, a soccer ball with the base frame reset, smooth shading
    // and a black screen, so no row inherits an earlier row's changes.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        Viewer_->SetSceneType(stSoccerBall);
        Viewer_->BaseFrame().Reset();
        SetRenderMode(*Viewer_, rmSmooth);
        Viewer_->SetScreenColor(0);
        row.Setup(*Viewer_);
        EXPECT_TRUE(MatchesBaseline(Frame(), row.Name));
    }
}

TEST_F(GLViewerTest, SoccerBallShowsBlackAndWhiteFaces)
{
    Viewer_->SetScreenColor(0xFF0000); // blue, so black faces stand out
    const QImage image = Frame();
    int dark = 0;
    int bright = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // Dark pixels need low blue as well as low brightness, which keeps the blue background
            // out of the count.
            if (qBlue(p) < 60 && Brightness(p) < 120)
                ++dark;
            if (qRed(p) > 180 && qGreen(p) > 180 && qBlue(p) > 180)
                ++bright;
        }
    EXPECT_GT(dark, 50);
    EXPECT_GT(bright, 50);
    // A corner pixel shows only the cleared background.
    EXPECT_EQ(image.pixel(2, 2), qRgb(0, 0, 255));
}

TEST_F(GLViewerTest, SwitchingTheOnlyLightOffDarkensTheFigure)
{
    // Coverage counts non-black pixels; dimming has to bring the mean of the pixels still lit to
    // under a third of the lit frame's mean.
    const TCoverage lit = Coverage(Frame(), qRgb(0, 0, 0));
    Viewer_->Lights()[0].Enabled = false;
    const TCoverage dark = Coverage(Frame(), qRgb(0, 0, 0));
    ASSERT_GT(lit.Pixels, 1000);
    EXPECT_LT(dark.MeanBrightness, lit.MeanBrightness / 3);
}

TEST_F(GLViewerTest, LinearFogTintsTheFigureWithTheFogColour)
{
    // The centre pixel falls on the ball.
    const QRgb clear = Frame().pixel(ViewWidth / 2, ViewHeight / 2);
    TGLFog fog = Viewer_->Fog();
    fog.Color = 0x0000FF; // red
    fog.Mode = fmLinear;
    fog.Start = 0;
    // With linear fog, the fog factor at 9.5 units is (10.5 − 9.5) / (10.5 − 0) ≈ 0.095, so about
    // 90% of the colour there is the fog's red.
    fog.End = 10.5; // the ball's front lies about 9.5 units from the eye
    fog.Enabled = true;
    Viewer_->SetFog(fog);
    const QRgb fogged = Frame().pixel(ViewWidth / 2, ViewHeight / 2);
    EXPECT_GT(qRed(fogged), 200);
    // Green and blue together must fall by more than 100 from the unfogged centre.
    EXPECT_LT(qGreen(fogged) + qBlue(fogged), qGreen(clear) + qBlue(clear) - 100);
    // The background is cleared, not fogged.
    EXPECT_EQ(Frame().pixel(1, 1), qRgb(0, 0, 0));
}

TEST_F(GLViewerTest, WireModeDrawsLinesOnly)
{
    // Grey is 128 in each channel whatever the channel order, matching qRgb(128, 128, 128) below.
    Viewer_->SetScreenColor(0x808080);
    const TCoverage smooth = Coverage(Frame(), qRgb(128, 128, 128));
    SetRenderMode(*Viewer_, rmWire);
    const QImage wire = Frame();
    const TCoverage lines = Coverage(wire, qRgb(128, 128, 128));
    EXPECT_GT(lines.Pixels, 200);
    // Lines must show, yet cover under half the pixels the filled figure covered.
    EXPECT_LT(lines.Pixels, smooth.Pixels / 2);
}

TEST_F(GLViewerTest, FacesWoundClockwiseAreCulled)
{
    TGLMesh& mesh = *Viewer_->FirstMesh();
    mesh.ResetAll();
    // Corners in counter-clockwise order, so this face stays; the second one below runs clockwise.
    mesh.AddTriangle(Vector3D{-0.9, -0.9, 0}, Vector3D{-0.1, -0.9, 0}, Vector3D{-0.5, -0.1, 0}, 0xFFFFFF);
    mesh.AddTriangle(Vector3D{0.1, -0.9, 0}, Vector3D{0.5, -0.1, 0}, Vector3D{0.9, -0.9, 0}, 0xFFFFFF);
    mesh.CalcNormals();
    mesh.ResetPose();
    const QImage image = Frame();
    // World (-0.5, -0.5) and (0.5, -0.5) at distance 10: 50 pixels left and right of the centre,
    // 50 below it.
    EXPECT_GT(Brightness(image.pixel(ViewWidth / 2 - 50, ViewHeight / 2 + 40)), 300);
    // The clockwise face is culled, leaving the cleared black background.
    EXPECT_EQ(image.pixel(ViewWidth / 2 + 50, ViewHeight / 2 + 40), qRgb(0, 0, 0));
}

TEST_F(GLViewerTest, BackgroundPictureStartsAtTheCentreOfTheView)
{
    // Without the default scene the frame holds only the background picture.
    Viewer_->SetShowDefaultScene(false);
    TBitmap bitmap(20, 10, pf24bit);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            bitmap.SetPixel(x, y, y == 0 ? 0x00FF00 : 0x0000FF); // green top row, red below
    TGLBackTexture& back = Viewer_->BackTexture();
    back.LoadFromBitmap(bitmap);
    back.Enabled = true;
    const QImage image = Frame();
    // The 20×10 picture covers columns centre to centre + 19 and the ten rows above the centre,
    // its first row topmost: red just above the centre, green at the top right corner, black to
    // its right and below the centre.
    EXPECT_EQ(image.pixel(ViewWidth / 2 + 1, ViewHeight / 2 - 1), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(ViewWidth / 2 + 19, ViewHeight / 2 - 10), qRgb(0, 255, 0));
    EXPECT_EQ(image.pixel(ViewWidth / 2 + 21, ViewHeight / 2 - 1), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(ViewWidth / 2 - 2, ViewHeight / 2 + 2), qRgb(0, 0, 0));
}

TEST_F(GLViewerTest, CameraAndProjectionAreTheOnesOpenGLMakes)
{
    Viewer_->setFixedSize(800, 600);
    // The resize takes effect on a later event; at 100 pixels per unit, 800 pixels give a view 8
    // units wide.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Viewer_->ViewWidth() == 8.0; }));
    Viewer_->makeCurrent();
    double projection[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    // The x and y scales keep the 800:600 aspect, 0.8 to 0.6.
    EXPECT_NEAR(projection[0], 2 / 0.8, 1e-6); // OpenGL keeps singles
    EXPECT_NEAR(projection[5], 2 / 0.6, 1e-6);
    const TGLCamera& camera = Viewer_->Camera();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    gluLookAt(camera.Eye.x, camera.Eye.y, camera.Eye.z, camera.Center.x, camera.Center.y, camera.Center.z, camera.Up.x,
              camera.Up.y, camera.Up.z);
    Matrix4x4 fromGL;
    // Matrix4x4's data is filled in OpenGL's own column-major order, so its elements compare index
    // by index with ours.
    glGetDoublev(GL_MODELVIEW_MATRIX, fromGL.Data());
    glPopMatrix();
    Viewer_->doneCurrent();
    const Matrix4x4 ours = camera.LookAtMatrix();
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(ours[k], fromGL[k], 1e-12) << "element " << k;
    // 8 units × 600 / 800 = 6.
    EXPECT_DOUBLE_EQ(Viewer_->ViewHeight(), 6.0);
}

TEST_F(GLViewerTest, DefaultSceneFollowsItsSwitchAndType)
{
    EXPECT_EQ(Viewer_->TriangleCount(), 180);
    Viewer_->SetSceneType(stTorus);
    EXPECT_EQ(Viewer_->TriangleCount(), 242);
    // With the default scene off there are no triangles and nothing but background on screen.
    Viewer_->SetShowDefaultScene(false);
    EXPECT_EQ(Viewer_->TriangleCount(), 0);
    EXPECT_EQ(Coverage(Frame(), qRgb(0, 0, 0)).Pixels, 0);
}

TEST_F(GLViewerTest, FrameStatisticsFollowEachRender)
{
    int changes = 0;
    // Connected before the update, so the Change emitted by that render is counted.
    QObject::connect(Viewer_.get(), &TGLViewer::Change, [&] { ++changes; });
    const int64_t frames = Viewer_->FrameCount();
    Viewer_->update();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Viewer_->FrameCount() > frames; }));
    EXPECT_GE(changes, 1);
    EXPECT_GT(Viewer_->FrameTime(), 0);
    // FPS is the reciprocal of the last frame's time.
    EXPECT_NEAR(Viewer_->FPS(), 1 / Viewer_->FrameTime(), 1e-9);
}

} // namespace
} // namespace kv
