// Capturing the 3D view as a user does: arm a file, set the options, press the capture button
// while the soccer ball spins, release it; the movie is then played back by ffprobe and ffmpeg.

#include "app/KVCapture.h"

#include "AppTestSupport.h"
#include "app/KVHelp.h"
#include "app/KVMain.h"
#include "app/KVMainDialogs.h"
#include "app/KVModelPage.h"
#include "glview/GLViewer.h"
#include "support/FFmpegPeer.h"
#include "support/TestData.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace kv {
namespace {

using test::TRecorder;
using test::TTempDir;

// Each test builds its own main window with settings in Dir and its questions answered by
// Recorder. Because Form_ owns the window, resetting it closes the window at a chosen point.
class KVCaptureTest : public ::testing::Test {
protected:
    // Makes sure the one QApplication exists before any widget is created.
    void SetUp() override { test::TestApplication(); }

    // Uses a fixed 640x478 window so the viewer's size, and with it the movie's, is predictable.
    // It then shows the window, opens the model page and waits until the GL viewer has drawn a
    // frame, so capture starts from a running view. Failures are EXPECTs, so the form is still
    // returned.
    TForm1& Form()
    {
        Form_ = std::make_unique<TForm1>(test::MainOptions(Dir.Path(), Recorder));
        Form_->resize(640, 478);
        EXPECT_TRUE(test::ShowWindow(*Form_));
        Form_->ShowPage(mpModel);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Form_->ModelPage().GLViewer().FrameCount() > 0; }));
        return *Form_;
    }
    QAction* Command(const char* name) const { return Form_->findChild<QAction*>(QLatin1String(name)); }
    // This is the tool button, not the QAction of the same name. Clicking it checks and unchecks
    // it as a user's press would.
    QToolButton* CaptureBtn() const { return Form_->findChild<QToolButton*>(QStringLiteral("CaptureBtn")); }
    // Searches the capture options dialog's children, which exist whether or not the dialog is
    // shown. That lets tests read and set the options directly.
    template <typename T> T* Option(const char* name) const
    {
        return Form_->ModelPage().CaptureDlg().findChild<T*>(QLatin1String(name));
    }
    // Arms `fileName` and sets the options through the dialog as a user would.
    void Arm(const std::filesystem::path& fileName, int fps, bool limit, int maxFrames)
    {
        // The answer is queued before arming because the save chooser shown by ArmAVICapture1
        // takes the first entry of SaveAnswers.
        Recorder.SaveAnswers << QString::fromStdString(fileName.string());
        Command("ArmAVICapture1")->trigger();
        // Runs while the options dialog is modal: it sets the three controls, then returns
        // Accepted as the OK button would.
        Recorder.OnDialog = [this, fps, limit, maxFrames](QDialog&) {
            Option<QSpinBox>("FPSSpin")->setValue(fps);
            Option<QCheckBox>("LimitChk")->setChecked(limit);
            Option<QSpinBox>("MaxFramesSpin")->setValue(maxFrames);
            return int(QDialog::Accepted);
        };
        Command("CaptureOptions1")->trigger();
    }

    TTempDir Dir;
    TRecorder Recorder;
    std::unique_ptr<TForm1> Form_;
};

// With the defaults of 180 frames at 18 fps, the length shown is 180/18 = 10 s, "0:10". A rate of
// 0 is clamped to 1, giving 180 s, "3:00", and 1200 frames at 1 fps give 1200 s, "20:00".
TEST_F(KVCaptureTest, OptionsDialogShowsTheMovieLengthAndRefusesARateBelowOne)
{
    Form();
    EXPECT_EQ(Form_->ModelPage().CaptureDlg().windowTitle(), "AVI Capture Options");
    auto* fps = Option<QSpinBox>("FPSSpin");
    EXPECT_EQ(fps->value(), 18);
    EXPECT_EQ(Option<QSpinBox>("CompressSpin")->value(), 35);
    EXPECT_TRUE(Option<QCheckBox>("LimitChk")->isChecked());
    EXPECT_EQ(Option<QSpinBox>("MaxFramesSpin")->value(), 180);
    EXPECT_EQ(Option<QLabel>("DisTime")->text(), "0:10");
    fps->setValue(0);
    EXPECT_EQ(fps->value(), 1);
    EXPECT_EQ(Option<QLabel>("DisTime")->text(), "3:00");
    Option<QSpinBox>("MaxFramesSpin")->setValue(1200);
    EXPECT_EQ(Option<QLabel>("DisTime")->text(), "20:00");

    // "&Capture Options..." shows the dialog; its help button opens the capture page.
    bool shown = false;
    // Checks that the dialog shown is the model page's own capture dialog, then presses its help
    // button before accepting.
    Recorder.OnDialog = [&](QDialog& dialog) {
        shown = &dialog == &Form_->ModelPage().CaptureDlg();
        dialog.findChild<QPushButton*>("HelpBtn")->click();
        return int(QDialog::Accepted);
    };
    Command("CaptureOptions1")->trigger();
    EXPECT_TRUE(shown);
    EXPECT_EQ(Form_->Dialogs().HelpWindow().CurrentPage().toStdString(), "capture.html");
}

TEST_F(KVCaptureTest, SpinningBallIsRecordedUntilTheButtonIsReleased)
{
    // A non-empty reason means the ffmpeg tools are not available, so the test is skipped instead
    // of failing.
    if (const std::string reason = test::FFmpegMissingReason(); !reason.empty())
        GTEST_SKIP() << reason;
    TForm1& form = Form();
    // Until a file is armed, the capture action is disabled.
    EXPECT_FALSE(Command("CaptureBtn")->isEnabled()) << "nothing armed yet";
    const auto movie = Dir / "ball.avi";
    Arm(movie, 25, false, 180);
    EXPECT_TRUE(Recorder.FileRequests.contains("Save AVI File"));
    ASSERT_TRUE(Command("CaptureBtn")->isEnabled());

    // A step of 3 around the vertical axis makes the ball turn from frame to frame, so the first
    // and last frames differ.
    form.ModelPage().GLViewer().BaseFrame().RotationStep = Vector3D{0, 3, 0}; // as a drag to the side leaves it
    Command("AnimateBtn")->trigger();
    CaptureBtn()->click();
    ASSERT_TRUE(form.ModelPage().CaptureActive()) << Recorder.Errors.join("; ").toStdString();
    // Waits up to 20 s for at least 12 captured frames.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.ModelPage().CapturedFrames() >= 12; }, 20000));
    CaptureBtn()->click();
    // The count is read right after the release, which ends the movie, so it can be compared with
    // the frame count ffprobe reports.
    const int frames = form.ModelPage().CapturedFrames();
    Command("StopBtn")->trigger();
    EXPECT_FALSE(form.ModelPage().CaptureActive());
    EXPECT_FALSE(Command("CaptureBtn")->isChecked());
    EXPECT_FALSE(Command("CaptureBtn")->isEnabled()) << "the next movie needs a new file";
    EXPECT_TRUE(Recorder.Errors.isEmpty()) << Recorder.Errors.join("; ").toStdString();

    const test::TProbedMovie probed = test::ProbeMovie(movie);
    EXPECT_EQ(probed.Codec, "msvideo1");
    const qreal ratio = form.ModelPage().GLViewer().devicePixelRatioF();
    // The movie's size is the viewer's size in device pixels, rounded down to a multiple of 4. For
    // example, a width of 601 at a ratio of 1 gives 600.
    EXPECT_EQ(probed.Width, int(form.ModelPage().GLViewer().width() * ratio) / 4 * 4);
    EXPECT_EQ(probed.Height, int(form.ModelPage().GLViewer().height() * ratio) / 4 * 4);
    // ffprobe reports the rate as a fraction, so 25 fps appears as "25/1".
    EXPECT_EQ(probed.FrameRate, "25/1");
    EXPECT_EQ(probed.Frames, frames);

    // The ball turned between the first and the last frame, and it is in the picture: the
    // middle of the frame is not the black background.
    const auto first = test::DecodeFrame(movie, 0, "rgb24", Dir.Path());
    const auto last = test::DecodeFrame(movie, frames - 1, "rgb24", Dir.Path());
    EXPECT_NE(first, last);
    // Byte offset of the centre pixel in rgb24, at 3 bytes per pixel. For a 600x400 frame it is
    // 3*(200*600+300) = 360900.
    const size_t middle = 3 * (size_t(probed.Height / 2) * size_t(probed.Width) + size_t(probed.Width / 2));
    // A channel sum above 30 means the centre pixel is not the black background.
    EXPECT_GT(int(first[middle]) + first[middle + 1] + first[middle + 2], 30);
}

// With the limit on and a maximum of 5 frames, capture stops by itself after 5. This .mp4 file
// comes out as h264, while the .avi in the test above came out as msvideo1.
TEST_F(KVCaptureTest, FrameLimitClosesTheMovieWithAMessage)
{
    if (const std::string reason = test::FFmpegMissingReason(); !reason.empty())
        GTEST_SKIP() << reason;
    TForm1& form = Form();
    const auto movie = Dir / "short.mp4";
    Arm(movie, 30, true, 5);
    Command("AnimateBtn")->trigger();
    CaptureBtn()->click();
    // The information message appears once the frame limit is hit; waiting for it bounds how long
    // the test runs.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Recorder.Informations.isEmpty(); }, 20000));
    Command("StopBtn")->trigger();
    EXPECT_EQ(Recorder.Informations, QStringList{"Frame Limit Exceeded\nAVI has been closed."});
    EXPECT_FALSE(form.ModelPage().CaptureActive());
    EXPECT_FALSE(Command("CaptureBtn")->isChecked());
    EXPECT_FALSE(Command("CaptureBtn")->isEnabled());
    const test::TProbedMovie probed = test::ProbeMovie(movie);
    EXPECT_EQ(probed.Codec, "h264");
    EXPECT_EQ(probed.Frames, 5);
}

TEST_F(KVCaptureTest, ClosingTheWindowFinishesTheMovie)
{
    if (const std::string reason = test::FFmpegMissingReason(); !reason.empty())
        GTEST_SKIP() << reason;
    TForm1& form = Form();
    const auto movie = Dir / "closed.avi";
    Arm(movie, 30, false, 180);
    Command("AnimateBtn")->trigger();
    CaptureBtn()->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.ModelPage().CapturedFrames() >= 4; }, 20000));
    Command("StopBtn")->trigger();
    const int frames = form.ModelPage().CapturedFrames();
    // Destroying the window while capture is still on must finish the movie, so ffprobe counts
    // exactly the frames captured.
    Form_.reset();
    EXPECT_EQ(test::ProbeMovie(movie).Frames, frames);
}

TEST_F(KVCaptureTest, AMovieThatCannotBeMadeIsReportedAndTheButtonReleased)
{
    TForm1& form = Form();
    // The folder "missing" does not exist, so the file cannot be created when capture starts.
    Arm(Dir / "missing" / "ball.avi", 18, true, 180);
    CaptureBtn()->click();
    // The failed start leaves capture off, reports exactly one error, and unchecks and disables
    // the button, so a new file has to be armed.
    EXPECT_FALSE(form.ModelPage().CaptureActive());
    ASSERT_EQ(Recorder.Errors.size(), 1);
    EXPECT_TRUE(Recorder.Errors[0].startsWith("Unable to create AVI file (\".avi\"): Disk open error."))
        << Recorder.Errors[0].toStdString();
    EXPECT_FALSE(Command("CaptureBtn")->isChecked());
    EXPECT_FALSE(Command("CaptureBtn")->isEnabled());
    // Releasing a button that never started anything changes nothing.
    EXPECT_FALSE(std::filesystem::exists(Dir / "missing"));
}

} // namespace
} // namespace kv
