// The "DEM Reader" page driven as a user drives it: the map, its colour bar, the selection box
// under the mouse, the coordinate readouts and the plot options.

#include "app/KVMain.h"

#include "AppTestSupport.h"
#include "app/KVDEMInfoDlg.h"
#include "app/KVDEMPage.h"
#include "app/KVEnvironDlg.h"
#include "app/KVMapView.h"
#include "app/KVPlotOptsDlg.h"
#include "app/KVTopoSheet.h"
#include "dem/KVDEMInfo.h"
#include "gdalio/KVElevationFile.h"
#include "mapview/MapCoords.h"
#include "platform/gui/QtBitmap.h"
#include "support/TestData.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include <memory>

namespace kv {
namespace {

using test::TRecorder;
using test::TTempDir;

// Every test opens this sample through the window; the DEM Information test fixes its elevations
// at 236 to 1076 m.
const QString SampleFile = QString::fromStdString((test::SamplesDir() / "jacksboro.dem").string());

class KVMapPageTest : public test::TWindowTest {
protected:
    // Each test gets a fresh window before its body runs.
    void SetUp() override
    {
        TWindowTest::SetUp();
        MakeForm();
    }

    TForm1& Form() { return *Form_; }
    QString Text(const char* name) const { return Find<QLabel>(name)->text(); }
    // The asserts are inside a void helper, so a failure returns only from the helper; the test
    // then fails on its own later checks.
    void OpenSample()
    {
        Form_->OpenDEMFile(SampleFile);
        ASSERT_TRUE(Form_->WaitForOpen(60000));
        ASSERT_TRUE(Recorder.Errors.isEmpty()) << Recorder.Errors.join("\n").toStdString();
    }
    // A mouse event on the map, as the windowing system delivers it.
    void Mouse(QEvent::Type type, int x, int y, Qt::MouseButtons buttons)
    {
        TDEMImageView& image = Form_->DEMPage().DEMImage();
        const QPointF local(x, y);
        // Moves name no button of their own, but still report in buttons the ones held down.
        // Presses and releases always name the left button.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, local, image.mapToGlobal(local), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&image, &event);
    }
    // The integer midpoint gives the view a move between press and release, as a real drag has.
    // For example, a drag from (403, 343) to (200, 150) passes through (301, 246).
    void Drag(QPoint from, QPoint to)
    {
        Mouse(QEvent::MouseButtonPress, from.x(), from.y(), Qt::LeftButton);
        Mouse(QEvent::MouseMove, (from.x() + to.x()) / 2, (from.y() + to.y()) / 2, Qt::LeftButton);
        Mouse(QEvent::MouseMove, to.x(), to.y(), Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, to.x(), to.y(), Qt::NoButton);
    }
};

TEST_F(KVMapPageTest, OpeningTheSampleShowsTheMapWithBarAndSelection)
{
    int dialogs = 0;
    Recorder.OnDialog = [&](QDialog& dialog) {
        ++dialogs;
        EXPECT_EQ(dialog.windowTitle(), "Plotting Options");
        // Rejecting the options dialog is expected to leave the open going ahead.
        return int(QDialog::Rejected); // cancelling still opens the file
    };
    OpenSample();
    // The options dialog comes up once per open, before the read.
    EXPECT_EQ(dialogs, 1) << "the plot options come before the read";

    const TDEMArray& dem = Form().Document().CurrentDEM;
    const TDEMInfo& info = dem.Info;
    TDEMImageView& image = Form().DEMPage().DEMImage();
    // The view is the grid plus 4 pixels each way, 407 x 347 for the 403 x 343 sample.
    EXPECT_EQ(image.size(), QSize(dem.Cols() + 4, dem.Rows() + 4));

    // The colour bar's ends must equal the range computed from the header for the current units,
    // with Bottom below Top.
    const TBarRange range = ColorBarRange(info, Form().Document().Units());
    EXPECT_EQ(Form().DEMPage().ColorBar().Bar().Top(), range.Top);
    EXPECT_EQ(Form().DEMPage().ColorBar().Bar().Bottom(), range.Bottom);
    EXPECT_LT(range.Bottom, range.Top);

    // After an open, both the image rectangle and the selection cover the whole grid, and the box
    // is active.
    const TRect whole{0, 0, dem.Cols(), dem.Rows()};
    EXPECT_EQ(Form().Document().FullImageRect, whole);
    EXPECT_EQ(Form().Document().DemSelection, whole);
    EXPECT_EQ(image.OverClipBox().Rect(), whole);
    EXPECT_TRUE(image.OverClipBox().Active());
    // The readout gives columns, rows and their product, here "403,343:138229".
    EXPECT_EQ(Text("PointsDis"),
              QStringLiteral("%1,%2:%3").arg(dem.Cols()).arg(dem.Rows()).arg(dem.Cols() * dem.Rows()));
    // Each corner readout has a value before its " E" or " N".
    for (const char* name : {"SWEastDis", "NWEastDis", "NEEastDis", "SEEastDis"})
        EXPECT_TRUE(Text(name).endsWith(" E") && Text(name).size() > 2) << name << ": " << Text(name).toStdString();
    for (const char* name : {"SWNorthDis", "NWNorthDis", "NENorthDis", "SENorthDis"})
        EXPECT_TRUE(Text(name).endsWith(" N") && Text(name).size() > 2) << name << ": " << Text(name).toStdString();

    // The box is drawn into the picture: somewhere along its edge the picture differs.
    const QImage withBox = image.ToImage();
    // Hiding and showing the box restores the picture exactly, so the box only overlays the map.
    image.OverClipBox().Hide();
    const QImage hidden = image.ToImage();
    EXPECT_NE(withBox, hidden);
    image.OverClipBox().Show();
    EXPECT_EQ(image.ToImage(), withBox);

    // The screen shows the picture itself, box included.
    const QImage screen = image.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Both sides are converted to RGB32 so that the comparison ignores pixel formats.
    EXPECT_EQ(screen, withBox.convertToFormat(QImage::Format_RGB32));

    // "DEM Information" gives the colour spacing of this drawing: (1076 - 236) / 15 = 56 m.
    ASSERT_EQ(info.DataMin, 236);
    ASSERT_EQ(info.DataMax, 1076);
    Recorder.OnDialog = [](QDialog&) { return int(QDialog::Accepted); };
    Find<QAction>("DemInfo1")->trigger();
    const std::vector<std::string> lines = Form().DEMPage().DemInfoDlg().Lines();
    // DEMInfoLines with 56 m gives the expected text. Comparing the one spacing line against a
    // zero spacing proves the line depends on the drawing.
    const std::vector<std::string> expected = DEMInfoLines(info, 56.0, Form().Document().Units());
    ASSERT_EQ(lines.size(), expected.size());
    int spacingLines = 0;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].starts_with("Color Spacing:")) {
            ++spacingLines;
            EXPECT_EQ(lines[i], expected[i]);
            EXPECT_NE(lines[i], DEMInfoLines(info, 0.0, Form().Document().Units())[i]);
        }
    EXPECT_EQ(spacingLines, 1);
}

// The window's map, with the selection hidden, is the command-line tool's picture, pixel for pixel.
TEST_F(KVMapPageTest, WindowMapEqualsTheCommandLineMap)
{
    OpenSample(); // the plot options dialog cancelled: the built-in options
    TDEMImageView& image = Form().DEMPage().DEMImage();
    image.OverClipBox().Hide();
    const QImage window = image.ToImage().convertToFormat(QImage::Format_RGB32);

    const QString png = QString::fromStdString((Files.Path() / "map.png").string());
    QProcess cli;
    // These options match the built-in ones used after the cancelled dialog: coloured, contoured,
    // contrast 3, light NW, and the window's current units.
    cli.start(QStringLiteral(KV_CLI_PATH),
              {QStringLiteral("map"), SampleFile, png, QStringLiteral("--colored"), QStringLiteral("--contoured"),
               QStringLiteral("--contrast"), QStringLiteral("3"), QStringLiteral("--light"), QStringLiteral("NW"),
               Form().Document().Units().UseFeet ? QStringLiteral("--feet") : QStringLiteral("--meters")});
    ASSERT_TRUE(cli.waitForFinished(60000));
    ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    const QImage printed = QImage(png).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(printed.size(), window.size());
    // Counting the differing pixels makes a failure report how far apart the two pictures are.
    int differing = 0;
    for (int y = 0; y < window.height(); ++y)
        for (int x = 0; x < window.width(); ++x)
            differing += window.pixel(x, y) != printed.pixel(x, y);
    EXPECT_EQ(differing, 0);
}

// The rows show the box rules. A drag from a corner handle moves that corner. A drag from outside
// the box draws a new box with its corners put in order. A drag from inside moves the box, here by
// (30, 40) from {0,0,100,100} to {30,40,130,140}.
TEST_F(KVMapPageTest, DraggingTheSelectionUpdatesRectangleReadoutsAndResetBox)
{
    OpenSample();
    const TDEMArray& dem = Form().Document().CurrentDEM;
    TSelectionBox& box = Form().DEMPage().DEMImage().OverClipBox();

    const TRect whole{0, 0, dem.Cols(), dem.Rows()};
    const struct {
        const char* Name;
        TRect Start;
        QPoint From, To;
        TRect Expected;
    } rows[] = {
        {"bottom-right handle pulled in", whole, {dem.Cols(), dem.Rows()}, {200, 150}, {0, 0, 200, 150}},
        {"top-left handle pulled in", whole, {0, 0}, {50, 40}, {50, 40, dem.Cols(), dem.Rows()}},
        {"a new box drawn backwards", {0, 0, 100, 100}, {300, 250}, {200, 150}, {200, 150, 300, 250}},
        {"the inside moved", {0, 0, 100, 100}, {50, 50}, {80, 90}, {30, 40, 130, 140}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        // Each row starts from its own rectangle, so the rows do not depend on one another.
        box.SetRect(row.Start);
        Drag(row.From, row.To);
        EXPECT_EQ(box.Rect(), row.Expected);
        EXPECT_EQ(Form().Document().DemSelection, box.Rect());
        // The size readout and the cursor readouts must equal the text the shared helpers build
        // for the final rectangle and the final mouse position.
        EXPECT_EQ(Text("PointsDis").toStdString(), SelectionSizeText(box.Rect()));
        const TCursorReadout readout = CursorReadout(dem.Info, row.To.x(), row.To.y(), Form().Document().Units());
        EXPECT_EQ(Text("CursorEastDis").toStdString(), readout.East);
        EXPECT_EQ(Text("CursorNorthDis").toStdString(), readout.North);
    }

    // "Reset Box" puts the box back over the whole map.
    Drag({dem.Cols(), dem.Rows()}, {100, 100});
    // The reset must also reach the document's selection, not only the box.
    Find<QAction>("SetBoxBtn")->trigger();
    EXPECT_EQ(box.Rect(), (TRect{0, 0, dem.Cols(), dem.Rows()}));
    EXPECT_EQ(Form().Document().DemSelection, box.Rect());
}

// Plot modes are Colored, Shaded and Contoured. At least one stays on, colour and shading exclude
// each other, and contours combine freely. For example, unchecking colour when it is the only mode
// leaves none, so contours are switched on.
TEST_F(KVMapPageTest, PlotOptionsCheckBoxesKeepTheirRules)
{
    TPlotOptsDlg& dialog = Form().DEMPage().PlotOptsDlg();
    const struct {
        TPlotModes Start;
        const char* Click;
        TPlotModes Expected;
    } rows[] = {
        {{true, false, false}, "ColoredChk", {false, false, true}}, // nothing left: contours
        {{false, true, false}, "ShadedChk", {true, false, false}},  // nothing left: colour
        {{false, false, true}, "ContourChk", {true, false, false}}, // nothing left: colour
        {{false, true, true}, "ColoredChk", {true, false, true}},   // colour excludes shading
        {{true, false, true}, "ShadedChk", {false, true, true}},    // shading excludes colour
        {{true, false, false}, "ContourChk", {true, false, true}},  // contours add freely
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Click);
        TPlotOptions options;
        options.Colored = row.Start.Colored;
        options.Shaded = row.Start.Shaded;
        options.Contoured = row.Start.Contoured;
        // The options are loaded first; only the click afterwards must apply the rules.
        dialog.LoadOptions(options);
        dialog.findChild<QCheckBox*>(row.Click)->click();
        EXPECT_EQ(dialog.Modes(), row.Expected);
    }
}

TEST_F(KVMapPageTest, PlotOptionsContrastLightAndRedraw)
{
    OpenSample();
    TPlotOptsDlg& dialog = Form().DEMPage().PlotOptsDlg();
    auto* spin = dialog.findChild<QSpinBox*>("ContrastSpin");
    // Each contrast from 0 to 6 updates both the name label and the sample image. The sample is
    // converted to the label pixmap's format before the comparison.
    for (int contrast = 0; contrast <= 6; ++contrast) {
        spin->setValue(contrast);
        EXPECT_EQ(dialog.findChild<QLabel*>("ConDisplay")->text(), ContrastName(contrast));
        const QImage shown = dialog.findChild<QLabel*>("ConImage")->pixmap().toImage();
        EXPECT_EQ(shown, TPlotOptsDlg::ContrastSample(contrast).convertToFormat(shown.format()));
    }
    // The samples differ: a darker contrast darkens the shaded side.
    EXPECT_NE(TPlotOptsDlg::ContrastSample(0), TPlotOptsDlg::ContrastSample(6));

    // A light button takes effect at once; a cancelled "Redraw" draws nothing.
    const QImage before = Form().DEMPage().DEMImage().ToImage();
    // The light button sets LightDirection at once and survives the cancel. The shading click is
    // dropped with the cancelled dialog, and the map is not redrawn.
    Recorder.OnDialog = [](QDialog& shown) {
        shown.findChild<QPushButton*>("SEastBtn")->click();
        EXPECT_EQ(shown.findChild<QLabel*>("DirectDis")->text(), "SE");
        shown.findChild<QCheckBox*>("ShadedChk")->click();
        return int(QDialog::Rejected);
    };
    Find<QAction>("ReReadBtn")->trigger();
    EXPECT_EQ(Form().Document().PlotOptions().LightDirection, ldSE);
    EXPECT_FALSE(Form().Document().PlotOptions().Shaded);
    EXPECT_EQ(Form().DEMPage().DEMImage().ToImage(), before);

    // Confirmed: the map is drawn shaded, so every cell inside the map is a grey.
    Recorder.OnDialog = [](QDialog& shown) {
        shown.findChild<QCheckBox*>("ShadedChk")->click();
        return int(QDialog::Accepted);
    };
    Find<QAction>("ReReadBtn")->trigger();
    EXPECT_TRUE(Form().Document().PlotOptions().Shaded);
    EXPECT_FALSE(Form().Document().PlotOptions().Colored);
    TDEMImageView& image = Form().DEMPage().DEMImage();
    image.OverClipBox().Hide();
    const QImage shaded = image.ToImage();
    EXPECT_NE(shaded, before);
    int coloured = 0;
    // Pixels are sampled every 7 pixels inside a 10-pixel margin. Grey means red, green and blue
    // are equal.
    for (int y = 10; y < shaded.height() - 10; y += 7)
        for (int x = 10; x < shaded.width() - 10; x += 7) {
            const QRgb pixel = shaded.pixel(x, y);
            coloured += !(qRed(pixel) == qGreen(pixel) && qGreen(pixel) == qBlue(pixel));
        }
    EXPECT_EQ(coloured, 0);
}

// The plot options' contour interval: "Auto" at first, showing the last drawing's interval in
// the working units; an entered interval is the one the map is drawn with, in any units, until
// "Auto" is checked again.
TEST_F(KVMapPageTest, PlotOptionsContourIntervalIsAutoOrTheUsers)
{
    OpenSample();
    // Counts pure black pixels, with alpha masked off, while the box is hidden, and shows the box
    // again before returning.
    const auto blackPixels = [this] {
        TDEMImageView& image = Form().DEMPage().DEMImage();
        image.OverClipBox().Hide();
        const QImage map = image.ToImage().convertToFormat(QImage::Format_RGB32);
        image.OverClipBox().Show();
        int count = 0;
        for (int y = 0; y < map.height(); ++y)
            for (int x = 0; x < map.width(); ++x)
                count += (map.pixel(x, y) & 0xFFFFFF) == 0;
        return count;
    };
    // (1076 - 236) / 15 / 2 = 28 m on this geographic grid, shown in feet (the default units).
    ASSERT_EQ(Form().Document().PlotOptions().ImageContourInterval, 28);
    const int automatic = blackPixels();
    const struct {
        const char* Name;
        bool Feet;
        bool AutoShown;
        double Shown;
        const char* Suffix;
        bool AutoChosen;
        double Entered;
        // The rows run in sequence on the same document. The first row shows auto as 28 / 0.3048 =
        // 91.86 ft and enters 656.17 ft, which is 200 m. The second row then shows that 200 m in
        // metres and enters 120.
        int32_t Drawn; // metres
    } rows[] = {
        {"auto shown in feet, 200 m entered", true, true, 91.86, " Ft.", false, 656.17, 200},
        {"the entry shown in metres, 120 m entered", false, false, 200.0, " M.", false, 120.0, 120},
        {"back to auto", false, false, 120.0, " M.", true, 0.0, 28},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        Recorder.OnDialog = [&](QDialog& dialog) {
            dialog.findChild<QRadioButton*>(row.Feet ? "FeetBtn" : "MetersBtn")->click();
            return int(QDialog::Accepted);
        };
        Find<QAction>("EnvironmentOptions1")->trigger();
        Recorder.OnDialog = [&](QDialog& dialog) {
            auto* automaticChk = dialog.findChild<QCheckBox*>("AutoIntervalChk");
            auto* interval = dialog.findChild<QDoubleSpinBox*>("IntervalSpin");
            EXPECT_EQ(automaticChk->isChecked(), row.AutoShown);
            EXPECT_EQ(interval->isEnabled(), !row.AutoShown);
            EXPECT_DOUBLE_EQ(interval->value(), row.Shown);
            EXPECT_EQ(interval->suffix(), row.Suffix);
            // The spin box is set only when auto is off, so the "back to auto" row leaves it
            // alone.
            automaticChk->setChecked(row.AutoChosen);
            if (!row.AutoChosen)
                interval->setValue(row.Entered);
            return int(QDialog::Accepted);
        };
        Find<QAction>("ReReadBtn")->trigger();
        EXPECT_EQ(Form().Document().PlotOptions().ImageContourInterval, row.Drawn);
        const int black = blackPixels();
        // Going back to auto must reproduce exactly the first drawing's contour pixels.
        if (row.AutoChosen)
            EXPECT_EQ(black, automatic);
        else
            EXPECT_LT(black, automatic * 3 / 4) << "a wider interval draws fewer contour pixels";
    }
    EXPECT_TRUE(Recorder.Errors.isEmpty()) << Recorder.Errors.join("\n").toStdString();
}

// At the window's smallest size every readout of the map and of the topo editor shows its
// whole text inside the window, with the cursor over the map and over the contours; the
// longest texts are a UTM grid's in feet.
TEST_F(KVMapPageTest, NothingIsClippedAtTheSmallestSize)
{
    Form().show();
    Form().resize(Form().minimumSize());
    // This SDTS grid, read in feet, is the case the comment above names as having the longest
    // texts.
    Form().OpenDEMFile(QString::fromStdString((test::TestDataDir() / "sdts" / "7001CEL0.DDF").string()));
    ASSERT_TRUE(Form().WaitForOpen(60000));
    ASSERT_TRUE(Recorder.Errors.isEmpty()) << Recorder.Errors.join("\n").toStdString();
    ASSERT_TRUE(Form().Document().Units().UseFeet);
    QApplication::processEvents();
    ASSERT_EQ(Form().size(), QSize(640, 478));
    // Checks that the window's layout still fits 640 x 478. Each listed label must be visible and
    // non-empty, be at least as wide as its text, and end inside its sheet.
    const auto expectWhole = [this](const char* page, std::initializer_list<const char*> names) {
        // The texts fit without the window growing past its smallest size.
        EXPECT_EQ(Form().size(), QSize(640, 478));
        EXPECT_LE(Form().layout()->totalMinimumSize().width(), 640);
        EXPECT_LE(Form().layout()->totalMinimumSize().height(), 478);
        QWidget* sheet = Find<QWidget>(page);
        for (const char* name : names) {
            SCOPED_TRACE(name);
            auto* label = Find<QLabel>(name);
            EXPECT_TRUE(label->isVisible());
            EXPECT_FALSE(label->text().isEmpty());
            EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()))
                << label->text().toStdString();
            const QPoint right = label->mapTo(sheet, QPoint(label->width(), label->height()));
            EXPECT_LE(right.x(), sheet->width());
            EXPECT_LE(right.y(), sheet->height());
        }
    };
    // The far corner of the map gives the longest cursor texts.
    const TDEMArray& dem = Form().Document().CurrentDEM;
    Mouse(QEvent::MouseMove, dem.Cols() - 1, 1, Qt::NoButton);
    QApplication::processEvents(); // the layouts follow the new texts
    expectWhole("DEMSheet", {"NWNorthDis", "NWEastDis", "CursorEastDis", "CursorNorthDis", "NENorthDis", "NEEastDis",
                             "SWNorthDis", "SWEastDis", "PointsDis", "SENorthDis", "SEEastDis"});

    Form().TopoEdit(); // the whole map
    QApplication::processEvents();
    TDEMImageView& topo = Form().TopoSheet().TopoImage();
    // Any point inside the topo image gives its readouts a value to show.
    const QPointF inside(topo.width() / 2, topo.height() / 2);
    QMouseEvent move(QEvent::MouseMove, inside, topo.mapToGlobal(inside), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&topo, &move);
    QApplication::processEvents();
    expectWhole("TopoSheet", {"PointDis", "ElevDis", "LocationDis", "SizeDis"});
}

TEST_F(KVMapPageTest, UnitsChangeRefreshesBarAndLabels)
{
    OpenSample();
    const TDEMInfo& info = Form().Document().CurrentDEM.Info;
    ASSERT_EQ(info.GroundRef, 0) << "the sample is a geographic grid";
    Form().show(); // the bar gets the height its labels need
    QApplication::processEvents();
    std::vector<QImage> bars;
    // Metres come first and then feet. Each change must recompute the bar's range for that unit
    // and redraw it.
    for (const bool feet : {false, true}) {
        SCOPED_TRACE(feet ? "feet" : "meters");
        Recorder.OnDialog = [&](QDialog& dialog) {
            dialog.findChild<QRadioButton*>(feet ? "FeetBtn" : "MetersBtn")->click();
            return int(QDialog::Accepted);
        };
        Find<QAction>("EnvironmentOptions1")->trigger();
        const TBarRange range = ColorBarRange(info, TUnits{feet});
        EXPECT_EQ(Form().DEMPage().ColorBar().Bar().Top(), range.Top);
        EXPECT_EQ(Form().DEMPage().ColorBar().Bar().Bottom(), range.Bottom);
        bars.push_back(Form().DEMPage().ColorBar().ToImage());
        // Geographic corners are degrees, minutes and seconds in either unit.
        EXPECT_TRUE(Text("SWEastDis").contains(QChar(0xB0)) && Text("SWEastDis").endsWith(" E"))
            << Text("SWEastDis").toStdString();
        EXPECT_TRUE(Text("NENorthDis").contains(QChar(0xB0)) && Text("NENorthDis").endsWith(" N"));
    }
    EXPECT_NE(ColorBarRange(info, TUnits{true}), ColorBarRange(info, TUnits{false}));
    // The two ranges differ, so the bar pictures must differ too.
    EXPECT_NE(bars[0], bars[1]) << "the bar's labels follow the units";
}

// Damaged copies of the sample opened through the window: each either opens and shows its map
// or reports one error, and the window stays usable either way.
TEST_F(KVMapPageTest, DamagedFilesOpenOrFailCleanly)
{
    std::ifstream in((test::SamplesDir() / "jacksboro.dem").string(), std::ios::binary);
    const std::string sample((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Replaces the first occurrence only. A pattern that is not found is recorded as a failure,
    // and that row runs on the unchanged sample.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = sample;
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
        return text;
    };
    const struct {
        const char* Name;
        std::string Content;
    } rows[] = {
        {"header only", sample.substr(0, 1024)},
        {"cut in the first profile", sample.substr(0, 3000)},
        {"cut half way", sample.substr(0, sample.size() / 2)},
        {"zero x resolution", replaced("03.000000D+003.000000D+00", "00.000000D+003.000000D+00")},
        {"huge column count", replaced("     1   403", "     1999999")},
        {"no columns", replaced("     1   403", "     1     0")},
        {"huge elevation in a profile", replaced("   236", "999999")},
        {"garbage corners", replaced("-3.038880000000000D+05", "-9.999999999999999D+99")},
    };
    int opened = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        const std::filesystem::path path = Files.Path() / "damaged.dem";
        // Each row overwrites the same file, truncating whatever the previous row wrote.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << row.Content;
        Recorder.Errors.clear();
        Form().OpenDEMFile(QString::fromStdString(path.string()));
        ASSERT_TRUE(Form().WaitForOpen(60000));
        const TDEMArray& dem = Form().Document().CurrentDEM;
        // A loaded file must have an image and a selection that fit its own size; a refused file
        // must give exactly one error and leave Redraw off.
        if (Form().Document().State().DEMLoaded) {
            ++opened;
            EXPECT_TRUE(Recorder.Errors.isEmpty());
            EXPECT_EQ(Form().DEMPage().DEMImage().size(), QSize(dem.Cols() + 4, dem.Rows() + 4));
            EXPECT_EQ(Form().Document().DemSelection, (TRect{0, 0, dem.Cols(), dem.Rows()}));
        } else {
            EXPECT_EQ(Recorder.Errors.size(), 1);
            EXPECT_FALSE(Find<QAction>("ReReadBtn")->isEnabled());
        }
    }
    // At least one damaged copy must still load.
    EXPECT_GT(opened, 0) << "some damage is tolerated";
    // The window still opens a good file afterwards.
    Recorder.Errors.clear();
    // After the damaged copies, the window must still open the sample and turn Redraw on again.
    OpenSample();
    EXPECT_TRUE(Find<QAction>("ReReadBtn")->isEnabled());
}

// "Export GeoTIFF..." writes the open grid; reading the file back gives the same cells.
TEST_F(KVMapPageTest, ExportGeoTIFFWritesTheGrid)
{
    EXPECT_FALSE(Find<QAction>("ExportGeoTIFF1")->isEnabled()) << "nothing to export before a file is open";
    OpenSample();
    const std::filesystem::path path = Files.Path() / "sample.tif";
    // The queued name answers the save chooser that the export shows.
    Recorder.SaveAnswers << QString::fromStdString(path.string());
    Find<QAction>("ExportGeoTIFF1")->trigger();
    ASSERT_TRUE(Recorder.Errors.isEmpty()) << Recorder.Errors.join("\n").toStdString();
    TDEMArray back;
    LoadElevationFile(path, back);
    const TDEMArray& dem = Form().Document().CurrentDEM;
    ASSERT_EQ(back.Cols(), dem.Cols());
    ASSERT_EQ(back.Rows(), dem.Rows());
    int differing = 0;
    // Cells are compared one by one, and the count of differences is reported.
    for (int32_t x = 0; x < dem.Cols(); ++x)
        for (int32_t y = 0; y < dem.Rows(); ++y)
            differing += back.GetValue(x, y) != dem.GetValue(x, y);
    EXPECT_EQ(differing, 0);
}

} // namespace
} // namespace kv
