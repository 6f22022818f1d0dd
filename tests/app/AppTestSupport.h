#pragma once
// What the desktop program's tests share: the one QApplication and services that answer the
// program's questions from the test instead of a user.

#include "app/KVMain.h"
#include "app/KVServices.h"
#include "support/TestData.h"

#include <QImage>
#include <QRect>
#include <QStringList>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

class QApplication;
class QDialog;

namespace kv::test {

// Created on first use; lives until the tests end.
QApplication& TestApplication();

// Records every message and answers file choosers and dialogs as the test says.
struct TRecorder {
    QStringList Informations;
    QStringList Errors;
    QStringList Questions;
    QStringList FileRequests; // titles of the file choosers that were shown
    bool ConfirmAnswer = false;
    QStringList OpenAnswers; // one per file-open chooser, first first; none left: cancelled
    QStringList SaveAnswers;
    // Runs a modal dialog; by default it is cancelled without showing.
    std::function<int(QDialog&)> OnDialog;

    TAppServices Services();
};

// The main window's options for a test: its settings in `settings`, its questions answered by
// `recorder`.
TMainOptions MainOptions(const std::filesystem::path& settings, TRecorder& recorder);
// Shows the window; true once it is on the screen.
bool ShowWindow(TForm1& form);
// True once the 3D page has built its terrain mesh (the viewer's first start is done).
bool WaitForTerrainMesh(TForm1& form);
// Opens the sample DEM (Jacksboro); true once it is loaded.
bool OpenSampleDEM(TForm1& form);

// A test of the main window: a settings folder and a folder for files of its own, the recorder
// the window's questions go to, and afterwards the window closed and the working folder put back
// (opening a file from the command line moves into the file's folder).
class TWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new window on this test's settings, not yet shown, with `commandLineFile` as if given on
    // the command line.
    TForm1& MakeForm(const QString& commandLineFile = QString());
    // The window's child of that object name; a failure of the test when there is none.
    template <typename T> T* Find(const char* name) const
    {
        T* child = Form_->findChild<T*>(QLatin1String(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    std::filesystem::path StartFolder = std::filesystem::current_path();
    TTempDir Settings;
    TTempDir Files;
    TRecorder Recorder;
    std::unique_ptr<TForm1> Form_;
};

// Where a picture is not its top-left pixel's colour (the background): left, top, right, bottom
// (right < left: nothing drawn).
QRect DrawnPart(const QImage& image);

} // namespace kv::test
