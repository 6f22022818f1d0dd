// The image commands on the main window: "Select Image", the BMP file, the clipboard and a print
// to a real PDF file, with the map page's picture.

#include "app/KVImageLib.h"

#include "AppTestSupport.h"
#include "app/KVDEMPage.h"
#include "app/KVMain.h"
#include "app/KVMapView.h"
#include "platform/BMPFile.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/Printers.h"
#include "support/TestData.h"

#include <QAbstractButton>
#include <QScrollArea>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>

namespace kv {
namespace {

using test::TRecorder;
using test::TTempDir;

// Each test starts with the main window shown and the sample DEM open, because the image commands
// work on the map page's picture; Form_, Recorder and Files come from test::TWindowTest.
class KVImageLibTest : public test::TWindowTest {
protected:
    void SetUp() override
    {
        TWindowTest::SetUp();
        // The ASSERTs stop SetUp at the first failure, so a test never runs against a window that
        // failed to show or a map that failed to open.
        ASSERT_TRUE(test::ShowWindow(MakeForm()));
        ASSERT_TRUE(test::OpenSampleDEM(*Form_));
    }

    // "Select Image" answers with the type, or cancels.
    void Choose(std::optional<TImageType> type)
    {
        // Recorder.OnDialog answers every modal dialog in place of the user, and its return value
        // becomes the dialog's result; a dialog that is not a TChooseImageDlg, or an empty type,
        // is rejected, which is how Choose(std::nullopt) acts as a cancel.
        Recorder.OnDialog = [type](QDialog& dialog) {
            auto* dlg = dynamic_cast<TChooseImageDlg*>(&dialog);
            if (!dlg || !type)
                return int(QDialog::Rejected);
            // The type is set before accepting, so the command reads the chosen image type from
            // the dialog once it returns.
            dlg->SetImageType(*type);
            return int(QDialog::Accepted);
        };
    }
};

TEST_F(KVImageLibTest, OnlyPagesWithAPictureAreOffered)
{
    const TChooseImageDlg& dlg = Form_->ImageOutput().ChooseImageDlg();
    EXPECT_TRUE(dlg.Available(itDEMMap));
    EXPECT_TRUE(dlg.Available(it3DTerrainModel));
    EXPECT_FALSE(dlg.Available(itOverlayScreen));
    EXPECT_EQ(dlg.ImageType(), itDEMMap);
    // Every button is collected by its caption rather than by object name, so the radio buttons
    // and the OK and Cancel buttons are found alike.
    const auto captions = dlg.findChildren<QAbstractButton*>();
    QStringList texts;
    for (const QAbstractButton* button : captions)
        texts << button->text();
    for (const char* caption : {"DEM Map", "Topo Map", "3D Terrain Model", "Overlay Screen", "OK", "Cancel"})
        EXPECT_TRUE(texts.contains(QLatin1String(caption))) << caption;
    EXPECT_EQ(dlg.windowTitle(), "Select Image");
}

TEST_F(KVImageLibTest, SavingTheMapWritesTheWholePictureAndCopyingTheVisiblePart)
{
    // At 500 x 400 the viewport is shorter than the picture, so saving (the whole picture) and
    // copying (the visible part) give different sizes.
    Form_->resize(500, 400); // the map is larger than its scroll window
    const TBitmap& picture = Form_->DEMPage().DEMImage().Picture();
    const auto* scroll = Form_->findChild<QScrollArea*>(QStringLiteral("DEMScrollBox"));
    // The layout settles after the resize, so the test waits until the viewport has actually
    // shrunk below the picture's height.
    ASSERT_TRUE(QTest::qWaitFor([&] { return scroll->viewport()->height() < picture.Height(); }));

    Choose(itDEMMap);
    // SaveAnswers queues the path the save dialog will return, and FileRequests records each file
    // dialog's title.
    Recorder.SaveAnswers << QString::fromStdString((Files / "map.bmp").string());
    ASSERT_TRUE(Form_->ImageOutput().SaveImage());
    EXPECT_EQ(Recorder.FileRequests.last(), "Save Image As BMP");
    const TBitmap saved = LoadBMPFile(Files / "map.bmp");
    ASSERT_EQ(saved.Width(), picture.Width());
    ASSERT_EQ(saved.Height(), picture.Height());
    // Nine pixels are compared: the first, middle and last rows crossed with the first column, the
    // column at a third of the width and the last column; for a width of 300 these are x = 0, 100
    // and 299.
    for (int32_t y : {0, picture.Height() / 2, picture.Height() - 1})
        for (int32_t x : {0, picture.Width() / 3, picture.Width() - 1})
            EXPECT_EQ(saved.GetPixel(x, y), picture.GetPixel(x, y)) << x << "," << y;

    ASSERT_TRUE(Form_->ImageOutput().CopyImage());
    const TBitmap copied = ReadClipboardBitmap();
    // The copy is the viewport clipped to the picture, and the check two lines down confirms that
    // it really is only part of the picture.
    EXPECT_EQ(copied.Width(), std::min(scroll->viewport()->width(), picture.Width()));
    EXPECT_EQ(copied.Height(), std::min(scroll->viewport()->height(), picture.Height()));
    EXPECT_LT(copied.Height(), picture.Height());
    EXPECT_TRUE(Recorder.Errors.isEmpty()) << Recorder.Errors.join('\n').toStdString();
}

TEST_F(KVImageLibTest, TopoPictureOfferedByItsPageIsCopiedWhole)
{
    EXPECT_FALSE(Form_->ImageOutput().ChooseImageDlg().Available(itTopoMap));
    // The single coloured pixel in the last column and row shows that the copy is neither cropped
    // nor shifted.
    TBitmap topo(30, 20, pf24bit);
    topo.SetPixel(29, 19, 0x0000FF);
    // The offer pairs a callback that shows the topo page with a provider that returns the
    // picture; the provider captures topo by reference, so it reads the test's bitmap when the
    // copy runs.
    Form_->ImageOutput().OfferPagePicture(
        itTopoMap, [&] { Form_->ShowPage(mpTopo); }, [&] { return topo; });
    EXPECT_TRUE(Form_->ImageOutput().ChooseImageDlg().Available(itTopoMap));
    Choose(itTopoMap);
    ASSERT_TRUE(Form_->ImageOutput().CopyImage());
    const TBitmap copied = ReadClipboardBitmap();
    ASSERT_EQ(copied.Width(), 30);
    ASSERT_EQ(copied.Height(), 20);
    EXPECT_EQ(copied.GetPixel(29, 19), 0x0000FFu);

    // An empty provider withdraws the offer, so the type is no longer available.
    Form_->ImageOutput().OfferPagePicture(itTopoMap, [&] { Form_->ShowPage(mpTopo); }, {});
    EXPECT_FALSE(Form_->ImageOutput().ChooseImageDlg().Available(itTopoMap));
}

TEST_F(KVImageLibTest, CancelledChoiceWritesNothing)
{
    Choose(std::nullopt);
    Recorder.SaveAnswers << QString::fromStdString((Files / "none.bmp").string());
    // Cancelling the choice makes SaveImage return false before any save dialog is asked for,
    // which is why both the file and FileRequests stay empty.
    EXPECT_FALSE(Form_->ImageOutput().SaveImage());
    EXPECT_FALSE(std::filesystem::exists(Files / "none.bmp"));
    EXPECT_TRUE(Recorder.FileRequests.isEmpty());
}

TEST_F(KVImageLibTest, PrintsTheMapIntoAPDFFile)
{
    const std::filesystem::path pdf = Files / "map.pdf";
    // The chooser replaces the print dialog with a surface that writes straight to the PDF path.
    Form_->ImageOutput().SetPrinterChooser([&] {
        return TPrintChoice{std::make_unique<TPrinterSurface>(std::make_unique<TPrinter>(pdf, 150)), true};
    });
    Choose(itDEMMap);
    ASSERT_TRUE(Form_->ImageOutput().PrintImage());
    const std::string text = test::ReadFileText(pdf);
    // The file must start with the PDF signature and hold a title entry.
    EXPECT_EQ(text.substr(0, 5), "%PDF-");
    EXPECT_NE(text.find("/Title"), std::string::npos);
    EXPECT_GT(text.size(), 10000u); // a page with a picture, not an empty one
    EXPECT_TRUE(Recorder.Errors.isEmpty()) << Recorder.Errors.join('\n').toStdString();
}

} // namespace
} // namespace kv
