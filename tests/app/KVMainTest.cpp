// The main window driven as a user drives it: by the objectNames of its commands and widgets.

#include "app/KVMain.h"

#include "AppTestSupport.h"
#include "app/KVDEMInfoDlg.h"
#include "app/KVDEMMergeDlg.h"
#include "app/KVDEMPage.h"
#include "app/KVEnvironDlg.h"
#include "app/KVHelp.h"
#include "app/KVMainCommands.h"
#include "app/KVMainDialogs.h"
#include "dem/DEMWriter.h"
#include "platform/INIFile.h"
#include "platform/KVError.h"
#include "support/DEMFixtures.h"
#include "support/TestData.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace kv {
namespace {

using test::TRecorder;
using test::TTempDir;

const QString SampleFile = QString::fromStdString((test::SamplesDir() / "jacksboro.dem").string());

class KVMainTest : public test::TWindowTest {
protected:
    // Destroys the window through Form_. The recent-files test relies on this to get the history
    // written before it reads the settings file.
    void CloseForm() { Form_.reset(); }

    // Looks an action up by its objectName. Enabled expects that action to exist, so each name
    // passed must match an objectName exactly.
    QAction* Command(const char* name) const { return Find<QAction>(name); }
    bool Enabled(const char* name) const { return Command(name)->isEnabled(); }

    // Starts the background read and then blocks for up to 60000 ms. ASSERT_TRUE inside a void
    // helper returns only from the helper, so the calling test keeps running after a timeout and
    // fails on its later checks.
    void Open(const QString& fileName)
    {
        Form_->OpenDEMFile(fileName);
        ASSERT_TRUE(Form_->WaitForOpen(60000));
    }
    // Returns the texts of the Reopen submenu's actions in menu order, such as "&1 jacksboro.dem".
    // The list is empty while no file has been opened.
    QStringList ReopenCaptions() const
    {
        QStringList captions;
        for (QAction* item : Find<QMenu>("Reopen1")->actions())
            captions << item->text();
        return captions;
    }
};

// A fresh window with no file: its title and size, four tabs in a fixed order, all of them
// enabled, and the first one selected.
TEST_F(KVMainTest, StartUpState)
{
    TForm1& form = MakeForm();
    EXPECT_EQ(form.windowTitle(), "Korvela3D");
    EXPECT_EQ(form.size(), QSize(640, 478));

    auto* pages = Find<QTabWidget>("MainPageControl");
    ASSERT_EQ(pages->count(), 4);
    const char* captions[] = {"DEM Reader", "Topo Editor", "3D Model Editor", "Overlay Editor"};
    const char* sheets[] = {"DEMSheet", "TopoSheet", "DirectXSheet", "OverlayTabsheet"};
    for (int page = 0; page < 4; ++page) {
        EXPECT_EQ(pages->tabText(page), captions[page]);
        EXPECT_EQ(pages->widget(page)->objectName(), sheets[page]);
        EXPECT_TRUE(pages->isTabEnabled(page));
    }
    EXPECT_EQ(pages->currentIndex(), 0);

    // These commands need a loaded map, so they are off at start-up.
    for (const char* name : {"ReReadBtn", "TopoEditBtn", "SetBoxBtn", "SaveImage1", "PrintImage1", "CaptureBtn"})
        EXPECT_FALSE(Enabled(name)) << name;
    // These commands work without a map, so they are on before any open.
    for (const char* name :
         {"OpenDemFile1",      "Reopen1",        "DemInfo1",   "DemErrorInfo1",  "EnvironmentOptions1",
          "SaveUserDefaults1", "MergeDEMFiles1", "Contents1",  "KeyWordSearch1", "Exit1",
          "TestObjects1",      "SoccerBall1",    "Torus1",     "SceneSettings1", "ZoomInBtn",
          "PitchDownBtn",      "ResetScaleBtn",  "AnimateBtn", "StopBtn",        "SetTerrainColor1",
          "SetBaseColor1",     "Lighting1",      "Materials1"})
        EXPECT_TRUE(Enabled(name)) << name;
    // No file has been opened in this window, so the Reopen submenu holds no entries.
    EXPECT_TRUE(ReopenCaptions().isEmpty());

    // The idle range is 0 to 100; while a file is read the maximum drops to 0, as the chooser test
    // checks.
    auto* progress = Find<QProgressBar>("ProgressBar1");
    EXPECT_EQ(progress->minimum(), 0);
    EXPECT_EQ(progress->maximum(), 100);
}

// The first run opens at 640 x 478, the smallest size; closing the window stores where and how
// large it is with the settings, and the next run opens it there, keeping the other settings.
TEST_F(KVMainTest, WindowOpensWhereAndAsLargeAsItWasLeft)
{
    TForm1& first = MakeForm();
    first.show();
    QApplication::processEvents();
    EXPECT_EQ(first.size(), QSize(640, 478));
    EXPECT_EQ(first.minimumSize(), QSize(640, 478));
    Command("SaveUserDefaults1")->trigger(); // a settings file already holding the defaults
    // The new geometry is set after the defaults were saved, so closing must add Window/Geometry
    // to an existing file without dropping its Units/Feet entry.
    first.setGeometry(40, 50, 900, 700);
    QApplication::processEvents();
    // close() returns true only when the window accepts the close event, which is when the
    // geometry is stored.
    ASSERT_TRUE(first.close());
    const TINIFile ini = TINIFile::Load(Settings.Path() / "Korvela.ini");
    EXPECT_TRUE(ini.Value("Window", "Geometry").has_value());
    EXPECT_TRUE(ini.Value("Units", "Feet").has_value()) << "the other settings stay";

    // The second window reads the same settings folder and must come back at exactly the stored
    // rectangle, (40, 50) at 900 x 700.
    TForm1& next = MakeForm();
    next.show();
    QApplication::processEvents();
    EXPECT_EQ(next.geometry(), QRect(40, 50, 900, 700));
    ASSERT_TRUE(next.close());
}

// Checks the command table against the window in both directions: each table entry has exactly one
// QAction of that objectName, and each named plain action is in the table.
TEST_F(KVMainTest, EveryCommandHasOneActionAndEveryActionIsACommand)
{
    TForm1& form = MakeForm();
    for (const TCommandInfo& command : MainCommands()) {
        // The name is built from its data and its size, so it needs no terminating zero.
        const QString name = QString::fromLatin1(command.Name.data(), command.Name.size());
        EXPECT_EQ(form.findChildren<QAction*>(name).size(), 1) << command.Name;
    }
    for (QAction* action : form.findChildren<QAction*>()) {
        const QString name = action->objectName();
        // Skipped are unnamed actions, the generated ReopenItem history entries, and actions that
        // only hold a submenu. Reopen1 holds a submenu but is itself a command, so it is still
        // checked.
        if (!name.isEmpty() && !name.startsWith("ReopenItem") && (!action->menu() || name == "Reopen1")) {
            EXPECT_NE(FindCommand(name.toStdString()), nullptr) << name.toStdString();
        }
    }
}

// Each menu's title and its whole item list are compared as one list, so an added, dropped or
// moved item or separator fails the row.
TEST_F(KVMainTest, MenusShowTheirItemsInOrder)
{
    MakeForm();
    const struct {
        const char* Menu;
        const char* Title;
        QStringList Items; // "-" for a separator
    } menus[] = {
        {"File1",
         "&File",
         {"&Open Dem File...", "&Reopen", "-", "&Load Terrain File...", "&Save Terrain File...", "-", "Load &X File...",
          "S&ave X File...", "Export Model...", "Add GPS Track...", "Remove GPS Tracks", "-",
          "Save Image As &Bitmap...", "&Print Image...", "Export &GeoTIFF...", "-", "&Test Objects", "-", "Exit"}},
        {"Edit1",
         "&Edit",
         {"&Copy Image", "-", "Set &Terrain Color...", "Set &Base Color...", "-", "&Arm AVI Capture..."}},
        {"DEM1", "DEM", {"&Plot Options...", "-", "&Dem Info...", "Dem &Error Info..."}},
        {"Terrain1", "&Terrain", {"Special Effects..."}},
        {"Options1",
         "&Options",
         {"&Scene Settings...", "&Lighting...", "Materials...", "-", "&Environment Options...", "&Capture Options...",
          "-", "S&ave User Defaults"}},
        {"Tools1", "&Tools", {"&Merge DEM Files..."}},
        {"Help1", "&Help", {"&Contents", "Key Word Search"}},
        {"TestObjects1", "&Test Objects", {"&Soccer Ball", "&Torus"}},
    };
    for (const auto& row : menus) {
        // SCOPED_TRACE labels any failure with the menu's objectName. The ASSERT_NE ends the whole
        // test at the first menu that is missing.
        SCOPED_TRACE(row.Menu);
        auto* menu = Find<QMenu>(row.Menu);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->title(), row.Title);
        QStringList items;
        for (QAction* action : menu->actions())
            items << (action->isSeparator() ? QStringLiteral("-") : action->text());
        EXPECT_EQ(items, row.Items);
    }
}

TEST_F(KVMainTest, PageControlsCarryTheirHintsDefaultsAndRanges)
{
    MakeForm();
    const struct {
        const char* Name;
        const char* Hint;
    } hints[] = {
        {"ReReadBtn", "Redraw Image"},  {"TopoEditBtn", "Edit Selected"},     {"SetBoxBtn", "Reset Selection Box"},
        {"EditGridBtn", "Manual Edit"}, {"ConvertBtn", "Convert To 3D Mesh"}, {"FilterBtn", "Filter Data"},
        {"ZoomInBtn", "Zoom In"},       {"PanLeftBtn", "Pan Left"},           {"PitchDownBtn", "Pitch Down"},
        {"StopBtn", "Stop Rotations"},  {"CaptureBtn", "Start/Stop Capture"}, {"AnimateBtn", "Animate"},
    };
    for (const auto& row : hints)
        EXPECT_EQ(Find<QToolButton>(row.Name)->toolTip(), row.Hint) << row.Name;

    auto* space = Find<QSpinBox>("SpaceSpin");
    // Comparing tuples checks range and value in one expectation, and a failure prints all of them
    // together.
    EXPECT_EQ(std::tuple(space->minimum(), space->maximum(), space->value()), std::tuple(1, 500, 5));
    auto* contour = Find<QDoubleSpinBox>("ContourSpinEdit");
    EXPECT_EQ(std::tuple(contour->minimum(), contour->maximum(), contour->singleStep(), contour->value()),
              std::tuple(0.1, 1000.0, 5.0, 246.06)); // 75 m in the working unit
    // The " Ft." suffix shows that feet are the working unit at start-up; 246.06 is 75 / 0.3048
    // rounded to two places.
    EXPECT_EQ(contour->suffix(), " Ft.");
    auto* increment = Find<QDoubleSpinBox>("IncSpin");
    EXPECT_EQ(std::tuple(increment->minimum(), increment->maximum(), increment->singleStep(), increment->value()),
              std::tuple(0.0, 100.0, 0.5, 5.0));
    EXPECT_TRUE(Find<QRadioButton>("SmoothBtn")->isChecked());
    EXPECT_TRUE(Command("AnimateBtn")->isCheckable());
    // Holding Zoom In repeats the command: first after 400 ms, then every 100 ms.
    EXPECT_TRUE(Find<QToolButton>("ZoomInBtn")->autoRepeat());
    EXPECT_EQ(Find<QToolButton>("ZoomInBtn")->autoRepeatDelay(), 400);
    EXPECT_EQ(Find<QToolButton>("ZoomInBtn")->autoRepeatInterval(), 100);
}

TEST_F(KVMainTest, OpenSampleThroughTheFileChooser)
{
    TForm1& form = MakeForm();
    // OpenAnswers queues the name the next open-file chooser returns; FileRequests records the
    // caption of each chooser shown.
    Recorder.OpenAnswers << SampleFile;
    Command("OpenDemFile1")->trigger();
    EXPECT_EQ(Recorder.FileRequests, QStringList{"Open Digital Elevation Model Files"});

    // The file is read off the user-interface thread: the window shows the reading state.
    EXPECT_TRUE(form.Document().State().Opening);
    // While a read is running, Open and Reopen stay off until it ends.
    EXPECT_FALSE(Enabled("OpenDemFile1"));
    EXPECT_FALSE(Enabled("Reopen1"));
    // A minimum and maximum of 0 make Qt show the bar as a busy indicator with no percentage.
    EXPECT_EQ(Find<QProgressBar>("ProgressBar1")->maximum(), 0) << "busy bar";
    // The title takes the file name as soon as the read starts, before any data arrives.
    EXPECT_EQ(form.windowTitle(), "jacksboro.dem - Korvela3D");

    ASSERT_TRUE(form.WaitForOpen(60000));
    EXPECT_TRUE(Recorder.Errors.isEmpty()) << Recorder.Errors.join("\n").toStdString();
    EXPECT_TRUE(form.Document().State().DEMLoaded);
    // The sample grid is 403 columns by 343 rows.
    EXPECT_EQ(form.Document().CurrentDEM.Cols(), 403);
    EXPECT_EQ(form.Document().CurrentDEM.Rows(), 343);
    EXPECT_TRUE(Enabled("OpenDemFile1"));
    EXPECT_EQ(Find<QProgressBar>("ProgressBar1")->maximum(), 100);
    // Each history entry's caption carries an accelerator numbered from 1.
    EXPECT_EQ(ReopenCaptions(), QStringList{"&1 jacksboro.dem"});
    EXPECT_EQ(Find<QLabel>("ErrorDis")->text(), "");
    // A successful open makes the file's folder the process's current directory.
    EXPECT_EQ(QDir::currentPath(), QFileInfo(SampleFile).absolutePath());

    // The map commands that work are on, the image output among them.
    for (const char* name :
         {"ReReadBtn", "SetBoxBtn", "Options2", "ExportGeoTIFF1", "TopoEditBtn", "SaveImage1", "PrintImage1"})
        EXPECT_TRUE(Enabled(name)) << name;
}

TEST_F(KVMainTest, RecentFilesKeepOneEntryPerFileAndAreWrittenAtClose)
{
    // A relative name is opened (and remembered) as the full path.
    std::filesystem::current_path(test::SamplesDir());
    // other.dem holds plain text, so it cannot be read as a DEM, yet it still enters the history
    // as a name that was opened.
    const std::string other = (Files / "other.dem").string();
    test::WriteFileText(other, "not a DEM");
    {
        MakeForm();
        Open("jacksboro.dem");
        Open(QString::fromStdString(other));
        Open(SampleFile);
        // The relative name, resolved against SamplesDir, and the full SampleFile are the same
        // file. The third open therefore moves jacksboro.dem back to the top instead of adding a
        // third entry.
        EXPECT_EQ(ReopenCaptions(), (QStringList{"&1 jacksboro.dem", "&2 other.dem"}));

        // A click on an entry opens it and moves it to the top.
        Find<QAction>("ReopenItem1")->trigger();
        // ReopenItem1 is the second entry, other.dem: the item objectNames count from 0 while the
        // captions count from &1.
        ASSERT_TRUE(Form_->WaitForOpen(60000));
        EXPECT_EQ(Form_->windowTitle(), "other.dem - Korvela3D");
        EXPECT_EQ(ReopenCaptions(), (QStringList{"&1 other.dem", "&2 jacksboro.dem"}));
        // The history is read back only after the window is destroyed. The braces keep the
        // window's lifetime inside this block.
        CloseForm();
    }
    // The history is stored most recent first, as Count plus Path0..PathN, each an absolute path.
    const TINIFile ini = TINIFile::Load(Settings / "XKorvela.ini");
    EXPECT_EQ(ini.ReadInteger("History", "Count", 0), 2);
    EXPECT_EQ(ini.ReadString("History", "Path0", ""), other);
    EXPECT_EQ(ini.ReadString("History", "Path1", ""), QFileInfo(SampleFile).absoluteFilePath().toStdString());
}

// A missing file gives exactly one error that names it. The title still switches to that name, the
// map stays unloaded, and Open comes back on.
TEST_F(KVMainTest, FailedOpenShowsTheErrorAndKeepsMapCommandsOff)
{
    TForm1& form = MakeForm();
    Open(SampleFile);
    const QString missing = QString::fromStdString((Files / "missing.dem").string());
    Open(missing);
    ASSERT_EQ(Recorder.Errors.size(), 1);
    EXPECT_TRUE(Recorder.Errors[0].contains("missing.dem")) << Recorder.Errors[0].toStdString();
    EXPECT_EQ(form.windowTitle(), "missing.dem - Korvela3D");
    EXPECT_FALSE(form.Document().State().DEMLoaded);
    EXPECT_TRUE(Enabled("OpenDemFile1"));
    // The failed name still enters the history at the top, ahead of the file that did load.
    EXPECT_EQ(ReopenCaptions(), (QStringList{"&1 missing.dem", "&2 jacksboro.dem"}));
}

TEST_F(KVMainTest, DefectSummaryFollowsTheLastOpen)
{
    // The grid is built in memory with a zero GroundRef, empty corners and 180 x 180 resolution.
    // It is written with CRLF line breaks so that reading it records defects.
    TDEMArray geo = test::MakeSampleDEM(3, 20);
    geo.Info.GroundRef = 0;
    geo.Info.Corners = {}; // read with fixed corners: a defect
    geo.Info.Resolution = {180.0, 180.0, 1.0};
    const std::filesystem::path defective = Files / "defective.dem";
    test::WriteFileText(defective, test::WithLineBreaks(FormatDEMText(geo), "\r\n"));

    TForm1& form = MakeForm();
    Open(QString::fromStdString(defective.string()));
    EXPECT_TRUE(form.Document().State().DEMLoaded);
    EXPECT_EQ(Find<QLabel>("ErrorDis")->text(), "Embedded Carriage Returns: 3  Invalid Corners: 1");
    // Accepting every modal dialog at once lets trigger() return without user input.
    Recorder.OnDialog = [](QDialog&) { return int(QDialog::Accepted); };
    Command("DemErrorInfo1")->trigger();
    EXPECT_EQ(form.DEMPage().DemErrorDlg().Lines(),
              (std::vector<std::string>{"Embedded Carriage Returns: 3", "Invalid Corners: 1"}));

    // A clean file empties both the label and the error dialog, so the summary describes only the
    // most recent open.
    Open(SampleFile);
    EXPECT_EQ(Find<QLabel>("ErrorDis")->text(), "");
    Command("DemErrorInfo1")->trigger();
    EXPECT_TRUE(form.DEMPage().DemErrorDlg().Lines().empty());
}

TEST_F(KVMainTest, CommandLineFileOpensAtTheFirstActivationOnly)
{
    // The file passed to MakeForm is the one named on the command line; it is opened at the first
    // activation.
    TForm1& form = MakeForm(SampleFile);
    form.FirstActivate();
    ASSERT_TRUE(form.WaitForOpen(60000));
    EXPECT_EQ(form.windowTitle(), "jacksboro.dem - Korvela3D");

    Open(QString::fromStdString((Files / "missing.dem").string()));
    // After the first activation, a second call opens nothing: the title still shows the file
    // opened by hand.
    form.FirstActivate();
    EXPECT_EQ(form.windowTitle(), "missing.dem - Korvela3D");
}

// None of these three files opens as a DEM, so the title stays plain and no read remains pending.
// Only the scene file, which a reader did try to parse, reports an error.
TEST_F(KVMainTest, CommandLineFilesThatDoNotOpenAsDEMs)
{
    const struct {
        const char* Name;
        const char* Contents; // nullptr: the file does not exist
        QStringList Errors;
    } rows[] = {
        {"missing.dem", nullptr, {}},
        {"notes.TXT", "text", {}},
        {"scene.txml", "<OpenGLXML/>", {"The scene file's root element OpenGLXML holds no frame"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        const std::filesystem::path path = Files / row.Name;
        // A null Contents leaves the file absent.
        if (row.Contents)
            test::WriteFileText(path, row.Contents);
        // Recorder belongs to the fixture and outlives each form, so its lists are cleared at the
        // start of every row.
        Recorder.Informations.clear();
        Recorder.Errors.clear();
        TForm1& form = MakeForm(QString::fromStdString(path.string()));
        form.FirstActivate();
        EXPECT_EQ(form.windowTitle(), "Korvela3D");
        EXPECT_FALSE(form.Document().State().Opening);
        EXPECT_TRUE(Recorder.Informations.isEmpty());
        // A reader's message starts with the file it names.
        ASSERT_EQ(Recorder.Errors.size(), row.Errors.size()) << Recorder.Errors.join(QLatin1Char('\n')).toStdString();
        // The errors are compared index by index: each must start with the full path and end with
        // the expected reader text.
        for (qsizetype i = 0; i < row.Errors.size(); ++i) {
            EXPECT_TRUE(Recorder.Errors[i].startsWith(QString::fromStdString(path.string())))
                << Recorder.Errors[i].toStdString();
            EXPECT_TRUE(Recorder.Errors[i].endsWith(row.Errors[i])) << Recorder.Errors[i].toStdString();
        }
    }
}

TEST_F(KVMainTest, UnitsChangeThroughTheEnvironmentOptions)
{
    TForm1& form = MakeForm();
    Open(SampleFile);
    const struct {
        const char* Name;
        const char* Choice;
        bool Accept;
        bool FeetAfter;
        const char* Suffix;
    } rows[] = {
        {"meters, OK", "MetersBtn", true, false, " M."},
        {"feet, cancelled", "FeetBtn", false, false, " M."},
        {"feet, OK", "FeetBtn", true, true, " Ft."},
    };
    // The rows run in sequence on the same window, so each row starts from the previous row's
    // units. The cancelled feet row must leave metres in place.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        // The units are read before the dialog opens, so the handler can check that the dialog
        // shows the current setting.
        const bool feetBefore = form.Document().Units().UseFeet;
        Recorder.OnDialog = [&](QDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), "Environment Options");
            EXPECT_EQ(dialog.findChild<QRadioButton*>("FeetBtn")->isChecked(), feetBefore);
            dialog.findChild<QRadioButton*>(row.Choice)->click();
            return row.Accept ? int(QDialog::Accepted) : int(QDialog::Rejected);
        };
        Command("EnvironmentOptions1")->trigger();
        EXPECT_EQ(form.Document().Units().UseFeet, row.FeetAfter);
        EXPECT_EQ(Find<QDoubleSpinBox>("ContourSpinEdit")->suffix(), row.Suffix);
        // The map's tooltip carries the unit text without the leading space that the suffix has.
        EXPECT_TRUE(Find<QWidget>("DEMImage")->toolTip().contains(QString(row.Suffix).trimmed()));
    }

    // The information dialog shows its elevations in the working units.
    Recorder.OnDialog = [](QDialog&) { return int(QDialog::Accepted); };
    Command("DemInfo1")->trigger();
    const std::vector<std::string> lines = form.DEMPage().DemInfoDlg().Lines();
    ASSERT_GT(lines.size(), 3u);
    // The sample's highest point, 1076 m, is 1076 / 0.3048 ≈ 3530 ft, and it is shown in the feet
    // chosen by the last row.
    EXPECT_EQ(lines[2], "High Point: 3530 Ft.");
}

TEST_F(KVMainTest, SaveUserDefaultsWritesTheUnits)
{
    MakeForm();
    Recorder.OnDialog = [](QDialog& dialog) {
        dialog.findChild<QRadioButton*>("MetersBtn")->click();
        return int(QDialog::Accepted);
    };
    Command("EnvironmentOptions1")->trigger();
    // Choosing units alone writes no file; only "Save User Defaults" creates Korvela.ini.
    EXPECT_FALSE(std::filesystem::exists(Settings / "Korvela.ini")) << "nothing is written unasked";
    Command("SaveUserDefaults1")->trigger();
    EXPECT_TRUE(Recorder.Errors.isEmpty());
    const TINIFile ini = TINIFile::Load(Settings / "Korvela.ini");
    EXPECT_EQ(ini.ReadString("Units", "Feet", ""), "0");
    // The plot contrast default of 3 is saved together with the units.
    EXPECT_EQ(ini.ReadString("Plot", "Contrast", ""), "3");
}

TEST_F(KVMainTest, InformationDialogsBeforeAnyOpen)
{
    TForm1& form = MakeForm();
    Recorder.OnDialog = [](QDialog&) { return int(QDialog::Accepted); };
    Command("DemInfo1")->trigger();
    const std::vector<std::string> lines = form.DEMPage().DemInfoDlg().Lines();
    // With no file open, the information dialog still fills every line, from an empty name and
    // zero columns to Radians as the ground unit.
    ASSERT_GT(lines.size(), 12u);
    EXPECT_EQ(form.DEMPage().DemInfoDlg().windowTitle(), "DEM Information");
    EXPECT_EQ(lines[0], "Map Name: ");
    EXPECT_EQ(lines[1], "Columns: 0");
    EXPECT_EQ(lines[10], "Ground Units: Radians");
    Command("DemErrorInfo1")->trigger();
    EXPECT_EQ(form.DEMPage().DemErrorDlg().windowTitle(), "DEM Error Information");
    EXPECT_TRUE(form.DEMPage().DemErrorDlg().Lines().empty());
}

// One refusal row: the merge direction, whether the first and second inputs exist, and the single
// notice expected.
struct TRefusalCase {
    const char* Name;
    TMergeDirection Direction;
    bool FirstExists;
    bool SecondExists;
    const char* Notice;
};

// The first input is checked before the second, so when both are missing only the West notice
// appears.
const TRefusalCase RefusalCases[] = {
    {"west missing", mdWestEast, false, true, "Invalid West File"},
    {"both missing", mdWestEast, false, false, "Invalid West File"},
    {"east missing", mdWestEast, true, false, "Invalid East File"},
    {"south missing", mdSouthNorth, false, true, "Invalid South File"},
    {"north missing", mdSouthNorth, true, false, "Invalid North File"},
};

TEST_F(KVMainTest, MergeRefusesMissingInputs)
{
    MakeForm();
    const QString existing = SampleFile;
    const QString missing = QString::fromStdString((Files / "missing.dem").string());
    for (const TRefusalCase& row : RefusalCases) {
        SCOPED_TRACE(row.Name);
        Recorder.Informations.clear();
        Recorder.FileRequests.clear();
        // The handler fills both edits for the chosen direction and clicks that direction's
        // button. It then rejects the dialog, so any notice comes from the click itself.
        Recorder.OnDialog = [&](QDialog& dialog) {
            // The cast to a reference throws std::bad_cast if some other dialog is shown here.
            auto& merge = dynamic_cast<TMergeDlg&>(dialog);
            EXPECT_EQ(merge.windowTitle(), "Merge DEM Files");
            const bool westEast = row.Direction == mdWestEast;
            dialog.findChild<QLineEdit*>(westEast ? "WestEdit" : "SouthEdit")
                ->setText(row.FirstExists ? existing : missing);
            dialog.findChild<QLineEdit*>(westEast ? "EastEdit" : "NorthEdit")
                ->setText(row.SecondExists ? existing : missing);
            dialog.findChild<QPushButton*>(westEast ? "WestEastBtn" : "SouthNorthBtn")->click();
            return int(QDialog::Rejected);
        };
        Command("MergeDEMFiles1")->trigger();
        // A refused merge shows exactly one notice and never asks for an output file.
        EXPECT_EQ(Recorder.Informations, QStringList{row.Notice});
        EXPECT_TRUE(Recorder.FileRequests.isEmpty()) << "no output file is asked for";
    }
}

TEST_F(KVMainTest, MergeAsksBeforeJoiningDistantFilesAndRunsTheGauge)
{
    TForm1& form = MakeForm();
    TMergeDlg& merge = form.Dialogs().MergeDlg();
    EXPECT_EQ(merge.Page(), mdSouthNorth) << "the dialog opens on the north-south page";
    auto* pan = merge.findChild<QDoubleSpinBox*>("WEPanSpin");
    // The pan value runs from 0 to 1 in steps of 0.01, with two decimals and a default of 0.5.
    EXPECT_EQ(std::tuple(pan->minimum(), pan->maximum(), pan->singleStep(), pan->decimals(), pan->value()),
              std::tuple(0.0, 1.0, 0.01, 2, 0.5));

    // The sample side by side with itself: the corners that should meet are far apart.
    const std::filesystem::path output = Files / "merged.dem";
    // The request is the direction, the west and east inputs, and the pan value.
    merge.SetRequest({mdWestEast, SampleFile, SampleFile, 0.5});
    // "No" is tried before "Yes". The merged file persists once it is written, so the reverse
    // order would find it already present after a "No".
    for (const bool answer : {false, true}) {
        SCOPED_TRACE(answer ? "Yes" : "No");
        Recorder.ConfirmAnswer = answer;
        Recorder.Questions.clear();
        // A save name is queued for each click, because a confirmed merge asks for its output
        // file.
        Recorder.SaveAnswers << QString::fromStdString(output.string());
        merge.findChild<QPushButton*>("WestEastBtn")->click();
        ASSERT_EQ(Recorder.Questions.size(), 1);
        EXPECT_TRUE(Recorder.Questions[0].startsWith("DEM Files Are "));
        EXPECT_TRUE(Recorder.Questions[0].endsWith(" Meters Appart\nMerge Anyway?"));
        EXPECT_EQ(std::filesystem::exists(output), answer);
        // Whatever the answer, the gauge is back at 0 after the click.
        EXPECT_EQ(merge.findChild<QProgressBar*>("MergeGauge")->value(), 0);
    }
    EXPECT_TRUE(Recorder.Errors.isEmpty()) << Recorder.Errors.join("\n").toStdString();
}

TEST_F(KVMainTest, HelpOpensThePageOfEachContext)
{
    TForm1& form = MakeForm();
    // Contents shows the help window on its index page.
    Command("Contents1")->trigger();
    EXPECT_TRUE(form.Dialogs().HelpWindow().isVisible());
    EXPECT_EQ(form.Dialogs().HelpWindow().CurrentPage(), "index.html");

    // Each dialog's Help button moves the single help window to that dialog's page.
    form.Dialogs().EnvironDlg().findChild<QPushButton*>("HelpBtn")->click();
    EXPECT_EQ(form.Dialogs().HelpWindow().CurrentPage(), "units.html");
    form.Dialogs().MergeDlg().findChild<QPushButton*>("HelpBtn")->click();
    EXPECT_EQ(form.Dialogs().HelpWindow().CurrentPage(), "merge.html");
    form.DEMPage().DemErrorDlg().findChild<QPushButton*>("HelpBtn")->click();
    EXPECT_EQ(form.Dialogs().HelpWindow().CurrentPage(), "dem-info.html");

    form.Dialogs().HelpWindow().findChild<QLineEdit*>("KeywordEdit")->setText("unit");
    Command("KeyWordSearch1")->trigger();
    // Keyword search clears the keyword edit, even when the edit already held text.
    EXPECT_EQ(form.Dialogs().HelpWindow().findChild<QLineEdit*>("KeywordEdit")->text(), "") << "an empty keyword";
}

// Gathers every help target: the keyword table's pages, the pages for the listed context ids, and
// every href in the :/help resource pages. Each target must name an existing page, and any anchor
// must appear there as name="...".
TEST(KVHelpTest, EveryKeywordContextAndLinkNamesAnExistingPage)
{
    QStringList targets;
    for (const THelpKeyword& keyword : HelpKeywords())
        targets << QString::fromLatin1(keyword.Page);
    for (const int context : {1, 3, 5, 6, 7, 8, 0})
        targets << HelpPageForContext(context);
    QDir pages(QStringLiteral(":/help"));
    const QStringList files = pages.entryList({"*.html"});
    ASSERT_FALSE(files.isEmpty());
    for (const QString& file : files) {
        QFile page(pages.filePath(file));
        ASSERT_TRUE(page.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(page.readAll());
        // The static pattern is compiled once and captures each href value up to its closing
        // quote.
        static const QRegularExpression link(QStringLiteral("href=\"([^\"]+)\""));
        for (auto match = link.globalMatch(text); match.hasNext();)
            targets << match.next().captured(1);
    }
    for (const QString& target : targets) {
        // For a target such as "page.html#part", section(0, 0) gives "page.html" and section(1)
        // gives "part". A target without '#' has an empty anchor and skips the anchor check.
        const QString name = target.section(QLatin1Char('#'), 0, 0);
        EXPECT_TRUE(QFile::exists(":/help/" + name)) << target.toStdString();
        const QString anchor = target.section(QLatin1Char('#'), 1);
        if (!anchor.isEmpty()) {
            QFile page(":/help/" + name);
            ASSERT_TRUE(page.open(QIODevice::ReadOnly));
            EXPECT_TRUE(page.readAll().contains(("name=\"" + anchor + "\"").toUtf8())) << target.toStdString();
        }
    }
}

// RunCommand must catch every exception kind, pass one message to the sink's Error, and return
// false. A command that returns normally yields true.
TEST(KVServicesTest, NoExceptionEscapesACommand)
{
    const struct {
        const char* Name;
        std::function<void()> Command;
        const char* Message;
    } rows[] = {
        {"program error", [] { throw EKorvelaError("Cannot open file x.dem"); }, "Cannot open file x.dem"},
        {"out of memory", [] { throw std::bad_alloc(); }, "Out of memory."},
        {"library error", [] { throw std::runtime_error("stoi"); }, "stoi"},
        {"anything else", [] { throw 42; }, "An unknown error occurred."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        QStringList errors;
        TMessageSink messages;
        messages.Error = [&](const QString& text) { errors << text; };
        bool succeeded = true;
        EXPECT_NO_THROW(succeeded = RunCommand(messages, row.Command));
        EXPECT_FALSE(succeeded);
        EXPECT_EQ(errors, QStringList{row.Message});
    }
    TMessageSink throwing;
    throwing.Error = [](const QString&) { throw std::runtime_error("the box failed too"); };
    // Even when the sink's own Error throws, nothing leaves RunCommand.
    EXPECT_NO_THROW(RunCommand(throwing, [] { throw 1; }));
    EXPECT_TRUE(RunCommand(throwing, [] {}));
}

} // namespace
} // namespace kv

namespace kv {
namespace {

// The program as a user starts it: it opens the sample, paints and writes its picture.
TEST(KVStartupTest, ScreenshotOfTheProgramOnTheSample)
{
    test::TestApplication();
    TTempDir folder;
    const QString picture = QString::fromStdString((folder / "window.png").string());
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // XDG_CONFIG_HOME points at the temporary folder, so the started program writes its settings
    // under folder/Korvela3D instead of the user's configuration.
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(folder.Path().string()));
    program.setProcessEnvironment(environment);
    // KV_APP_PATH names the built program. --screenshot makes it write the window's picture to the
    // given file once the sample is shown.
    program.start(QStringLiteral(KV_APP_PATH), {"--screenshot", picture, SampleFile});
    ASSERT_TRUE(program.waitForFinished(120000));
    // The program's stderr is printed if it exits with a nonzero code.
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();

    const QImage image(picture);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(640, 478));
    const TINIFile ini = TINIFile::Load(folder / "Korvela3D" / "XKorvela.ini");
    // A run from the command line records the sample in the history just as an open from the
    // window does.
    EXPECT_EQ(ini.ReadString("History", "Path0", ""), QFileInfo(SampleFile).absoluteFilePath().toStdString());
}

} // namespace
} // namespace kv

namespace kv {
namespace {

TEST(KVHelpTest, KeywordsAreAlphabetical)
{
    QString previous;
    for (const THelpKeyword& keyword : HelpKeywords()) {
        const QString current = QString::fromLatin1(keyword.Keyword);
        // Each keyword must sort strictly after the one before it, ignoring case, so a duplicate
        // keyword also fails.
        EXPECT_LT(previous.compare(current, Qt::CaseInsensitive), 0) << keyword.Keyword;
        previous = current;
    }
}

} // namespace
} // namespace kv
