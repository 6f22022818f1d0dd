/*
 * Shared setup for the Qt application tests. One QApplication is created lazily by
 * TestApplication, both from the gtest global environment and from each TWindowTest, and is
 * destroyed in the environment's TearDown after the last test. TRecorder builds application
 * services that log every file request, message and question and answer them from queued replies.
 * TWindowTest builds one form per test from the recorder and settings folder, then destroys it and
 * restores the working folder. DrawnPart measures what a rendered image drew.
 */
#include "AppTestSupport.h"

#include "app/KVModelPage.h"
#include "glview/GLViewer.h"
#include "support/TestData.h"

#include <QApplication>
#include <QDialog>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace kv::test {

namespace {

// The application object is made before the first test and destroyed after the last, while
// the rest of Qt still exists (a static one would outlive it).
class TApplicationEnvironment : public ::testing::Environment {
public:
    // Both this and TWindowTest::SetUp go through TestApplication, so only one application is ever
    // made.
    void SetUp() override { TestApplication(); }
    void TearDown() override { Application.reset(); }
    static inline std::unique_ptr<QApplication> Application;
};

// Registered during static initialization; gtest owns the environment from then on.
[[maybe_unused]] const auto* const Environment = ::testing::AddGlobalTestEnvironment(new TApplicationEnvironment);

} // namespace

TMainOptions MainOptions(const std::filesystem::path& settings, TRecorder& recorder)
{
    TMainOptions options;
    options.SettingsFolder = settings;
    options.Services = recorder.Services();
    return options;
}

bool ShowWindow(TForm1& form)
{
    form.show();
    // Returns false when the window is not exposed within QTest's timeout.
    return QTest::qWaitForWindowExposed(&form);
}

bool WaitForTerrainMesh(TForm1& form)
{
    // Polls while processing events; it is false if no mesh appears within qWaitFor's default
    // timeout.
    return QTest::qWaitFor([&] { return form.ModelPage().TerrainMesh() != nullptr; });
}

bool OpenSampleDEM(TForm1& form)
{
    form.OpenDEMFile(QString::fromStdString((SamplesDir() / "jacksboro.dem").string()));
    // Loading may take up to 60000 ms before the open counts as failed.
    return form.WaitForOpen(60000);
}

void TWindowTest::SetUp()
{
    TestApplication();
}

void TWindowTest::TearDown()
{
    // The form goes first, then the working folder is put back to where the test started.
    Form_.reset();
    std::filesystem::current_path(StartFolder);
}

TForm1& TWindowTest::MakeForm(const QString& commandLineFile)
{
    TMainOptions options = MainOptions(Settings.Path(), Recorder);
    options.CommandLineFile = commandLineFile;
    Form_ = std::make_unique<TForm1>(std::move(options));
    return *Form_;
}

QApplication& TestApplication()
{
    // These are static because QApplication keeps argc and argv for its whole life.
    static int argc = 1;
    static char name[] = "kv_app_tests";
    static char* argv[] = {name, nullptr};
    if (!TApplicationEnvironment::Application) {
        SetDefaultSurfaceFormat(); // the 3D page's viewer needs its context format before any widget
        TApplicationEnvironment::Application = std::make_unique<QApplication>(argc, argv);
    }
    return *TApplicationEnvironment::Application;
}

TAppServices TRecorder::Services()
{
    TAppServices services;
    // Each request's title is logged, and the first queued answer is consumed; once the queue is
    // empty the answer is an empty QString.
    const auto answer = [this](QStringList& answers, const TFileRequest& request) {
        FileRequests << request.Title;
        return answers.isEmpty() ? QString() : answers.takeFirst();
    };
    services.Files.OpenFile = [this, answer](const TFileRequest& request) { return answer(OpenAnswers, request); };
    services.Files.SaveFile = [this, answer](const TFileRequest& request) { return answer(SaveAnswers, request); };
    services.Messages.Information = [this](const QString& text) { Informations << text; };
    services.Messages.Error = [this](const QString& text) { Errors << text; };
    services.Messages.Confirm = [this](const QString& question) {
        Questions << question;
        return ConfirmAnswer;
    };
    // Without an OnDialog handler every dialog is rejected.
    services.RunDialog = [this](QDialog& dialog) { return OnDialog ? OnDialog(dialog) : int(QDialog::Rejected); };
    return services;
}

QRect DrawnPart(const QImage& image)
{
    // The top-left pixel is taken as the background. Example: in a 4×4 image where only (2,1)
    // differs, the result is the 1×1 rect at (2,1). If nothing differs, right stays -1 below left,
    // giving an empty rect.
    const QRgb background = image.pixel(0, 0);
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace kv::test
