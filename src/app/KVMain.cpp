/*
 * TForm1 is the main window. It builds actions and menus from the command table, four tabbed
 * pages, a status line with a progress bar, and the image output. The pages reach the window and
 * each other through callbacks handed out in TPageHost and TOverlayContext. Opening a DEM reads on
 * a worker QThread: OpenDEMFile starts the read, and the thread's finished signal runs FinishRead
 * on the GUI thread. FinishRead hands the grid to the document and emits OpenFinished, which
 * WaitForOpen waits for. UpdateCommands derives each action's enabled state from the document
 * state after each change, and the first activation creates the terrain objects and opens a
 * command-line file.
 */
#include "app/KVMain.h"

#include "app/KVDEMPage.h"
#include "app/KVImageLib.h"
#include "app/KVMainCommands.h"
#include "app/KVMainDialogs.h"
#include "app/KVMapView.h"
#include "app/KVModelPage.h"
#include "app/KVOverlayPage.h"
#include "app/KVTopoSheet.h"
#include "app/KVWindowPlace.h"
#include "gdalio/KVElevationFile.h"
#include "glview/GLViewer.h"
#include "platform/KVError.h"
#include "platform/ScopeExit.h"
#include "platform/gui/QtBitmap.h"
#include "tracks/GPXReader.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>
#include <exception>
#include <iterator>

namespace kv {

namespace {

// "&1 a&b.dem" -> "&1 a&&b.dem": the number keeps its access key, the name shows its "&".
QString MenuCaption(const std::string& caption)
{
    const QString text = QString::fromStdString(caption);
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    // With no blank there is no number prefix, so every "&" is doubled.
    if (blank < 0)
        return QString(text).replace(QLatin1String("&"), QLatin1String("&&"));
    // Only the first blank splits. For "&1 a&b.dem" the blank is at index 2, so "&1 " is kept and
    // "a&b.dem" becomes "a&&b.dem".
    return text.left(blank + 1) + text.mid(blank + 1).replace(QLatin1String("&"), QLatin1String("&&"));
}

QString DecimatedMapStatus(const TRasterWindow& window)
{
    // The step fills %1 twice. For example, step 4 with a 4000 x 3000 box in 1000 x 750 pixels
    // gives "4 x 4 cells per pixel: the map shows the raster's 4000 x 3000 cells in 1000 x 750
    // pixels".
    return QStringLiteral("%1 x %1 cells per pixel: the map shows the raster's %2 x %3 cells in %4 x %5 pixels")
        .arg(window.Step)
        .arg(window.Box.Width())
        .arg(window.Box.Height())
        .arg(window.Cols)
        .arg(window.Rows);
}

QString EditReadStatus(const TRasterWindow& window)
{
    // Decimated() picks the wording; the full-resolution text has no step.
    if (!window.Decimated())
        return QStringLiteral("Edit: the selection's %1 x %2 cells read at full resolution")
            .arg(window.Box.Width())
            .arg(window.Box.Height());
    // TopoCapacity fills %4 twice, as the side of the square topo grid.
    return QStringLiteral("Edit: the selection's %1 x %2 cells read at %3 x %3 cells per grid cell to fit the %4 x "
                          "%4 topo grid")
        .arg(window.Box.Width())
        .arg(window.Box.Height())
        .arg(window.Step)
        .arg(TopoCapacity);
}

} // namespace

// Carries one read's output from the worker thread to FinishRead. Either Grid, plus Raster and
// Window when decimated, is filled, or Error is.
struct TForm1::TReadResult {
    TDEMArray Grid;
    // A raster too big for the map: kept open, and the window its picture was read through.
    std::unique_ptr<TRasterSource> Raster;
    // Meaningful only when Raster is set; otherwise it keeps its default.
    TRasterWindow Window;
    // Holds whatever the worker threw, so FinishRead can rethrow it on the GUI thread.
    std::exception_ptr Error;
};

TForm1::TForm1(TMainOptions options) : Document_(options.SettingsFolder), CommandLineFile_(options.CommandLineFile)
{
    // Services passed in the options take precedence over the desktop ones built on this window.
    Services_ = options.Services ? *options.Services : DesktopServices(this);
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QLatin1String(ApplicationTitle));

    // Actions come first because the menus and the pages' tool buttons look them up by object name
    // through Command.
    CreateCommands();
    CreateMenus();

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The progress bar comes first: the pages take it for their progress.
    auto* progressPanel = new QWidget(central);
    progressPanel->setObjectName(QStringLiteral("ProgressPanel"));
    auto* progressLayout = new QHBoxLayout(progressPanel);
    progressLayout->setContentsMargins(2, 0, 2, 0);
    // The status line: short notices that need no answer (why a command did nothing).
    StatusDis_ = new QLabel(progressPanel);
    StatusDis_->setObjectName(QStringLiteral("StatusDis"));
    StatusDis_->setMinimumWidth(1); // a long notice is cut, never widens the window
    progressLayout->addWidget(StatusDis_, 3);
    ProgressBar1_ = new QProgressBar(progressPanel);
    ProgressBar1_->setObjectName(QStringLiteral("ProgressBar1"));
    // The bar counts percent; FinishRead returns it to this range after the busy state of a read.
    ProgressBar1_->setRange(0, 100);
    ProgressBar1_->setValue(0);
    ProgressBar1_->setMaximumHeight(14);
    ProgressBar1_->setTextVisible(false);
    progressLayout->addWidget(ProgressBar1_, 2);

    MainPageControl_ = new QTabWidget(central);
    MainPageControl_->setObjectName(QStringLiteral("MainPageControl"));
    // The DEM page must exist before CreateTopoSheet, which takes its colour bar.
    DEMPage_ = new TDEMPage(PageHost());
    MainPageControl_->addTab(DEMPage_, QStringLiteral("DEM Reader"));
    MainPageControl_->addTab(CreateTopoSheet(), QStringLiteral("Topo Editor"));
    ModelPage_ = new TModelPage(PageHost());
    MainPageControl_->addTab(ModelPage_, QStringLiteral("3D Model Editor"));
    MainPageControl_->addTab(CreateOverlaySheet(), QStringLiteral("Overlay Editor"));
    // The overlay editor's contour interval follows the topo editor's at each conversion.
    ModelPage_->SetConversionStarted(
        [this](const TTopoDocument& topo) { OverlayPage_->SetContourInterval(topo.TopoInterval); });
    // The tab index follows TMainPage, so the four tabs must be added in the enum's order.
    ShowPage(mpDEM);
    layout->addWidget(MainPageControl_, 1);
    layout->addWidget(progressPanel);
    setCentralWidget(central);

    // The window's own dialogs live as long as it; the pages make theirs.
    Dialogs_ = std::make_unique<TMainDialogs>(this, Services_, Document_, [this] {
        // Reapplies the unit suffixes and the topo sheet's units, then tells the DEM page.
        ApplyUnits();
        DEMPage_->UnitsChanged();
    });
    // Built after the pages; until then the overlay page's PictureChanged reports are ignored.
    CreateImageOutput();

    // Stored settings replace the built-in defaults, then the units apply and the list is read.
    Document_.LoadStartSettings();
    ApplyUnits();
    RebuildReopenMenu();
    UpdateCommands();

    // The first run opens at 640 x 478 in the middle of the screen; later runs where and as
    // large as the window was left (Qt keeps a restored window on an available screen).
    setMinimumSize(640, 478);
    resize(640, 478);
    // The window is centred first, so a stored geometry, when present, overrides the first-run
    // placement.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // An empty result means no geometry was stored, as on the first run.
    if (const QByteArray geometry = LoadWindowGeometry(Document_.SettingsFolder()); !geometry.isEmpty())
        restoreGeometry(geometry);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    try {
        SaveWindowGeometry(Document_.SettingsFolder(), saveGeometry());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what()); // the window closes all the same
    }
    QMainWindow::closeEvent(event);
}

TForm1::~TForm1()
{
    // A movie still being recorded is finished, not dropped with the window.
    ModelPage_->FinishCapture();
    // A read still running is waited for, so the thread object is never deleted while it runs;
    // ReadThread_ is non-null only between start and the finished handler.
    if (ReadThread_) {
        ReadThread_->wait();
        delete ReadThread_;
    }
    // The recent-file list is written as the window goes.
    Document_.SaveRecent();
}

// Each page gets its own copy of the services and of these callbacks into the window;
// ProgressBar1_ must already exist when this runs.
TPageHost TForm1::PageHost()
{
    TPageHost host;
    host.Services = Services_;
    host.Document = &Document_;
    host.DialogParent = this;
    host.ToolButton = [this](QWidget* parent, const char* command) { return ToolButton(parent, command); };
    host.Command = [this](const char* name) { return Command(name); };
    host.ShowPage = [this](TMainPage page) { ShowPage(page); };
    host.ShowHelp = [this](int context) { Dialogs_->ShowHelp(context); };
    host.CommandsChanged = [this] { UpdateCommands(); };
    host.ShowStatus = [this](const QString& text) { ShowStatus(text); };
    host.ProgressBar = ProgressBar1_;
    return host;
}

QWidget* TForm1::CreateTopoSheet()
{
    TopoSheet_ = new TTopoSheet(PageHost(), DEMPage_->ColorBar().Bar());
    // ModelPage_ is created after this sheet; the lambda reads it only when a conversion is run.
    TopoSheet_->SetConversion([this](const TTopoDocument& topo) { ModelPage_->RunConversion(topo); });
    return TopoSheet_;
}

QWidget* TForm1::CreateOverlaySheet()
{
    TOverlayContext context;
    // Each context member is a callback, so the overlay page sees the topo sheet and model page as
    // they are at the time of each call.
    context.Topo = [this] { return static_cast<const TTopoDocument*>(&TopoSheet_->Document()); };
    context.Units = [this] { return Document_.Units(); };
    context.TerrainMesh = [this] { return ModelPage_->TerrainTargets().Terrain; };
    context.ShowOverlayPage = [this] { ShowPage(mpOverlay); };
    context.ShowModelPage = [this] { ShowPage(mpModel); };
    context.TerrainChanged = [this] { ModelPage_->GLViewer().update(); };
    context.Progress = [this](int percent) { ProgressBar1_->setValue(percent); };
    // When shown is false, a null picture function withdraws the overlay choice from Select Image.
    context.PictureChanged = [this](bool shown) {
        if (!ImageOutput_)
            return; // the page reports before the image commands exist
        ImageOutput_->OfferPagePicture(
            itOverlayScreen, [this] { ShowPage(mpOverlay); },
            shown ? std::function<TBitmap()>([this] { return QImageToBitmap(OverlayPage_->Picture()); }) : nullptr);
    };
    OverlayPage_ = new TOverlayPage(Services_, std::move(context));
    return OverlayPage_;
}

void TForm1::ShowPage(TMainPage page)
{
    // The TMainPage value is used directly as the tab index.
    MainPageControl_->setCurrentIndex(page);
}

QAction* TForm1::Command(const char* name) const
{
    // Finds the action by object name among this window's children, returning null if no action
    // has that name.
    return findChild<QAction*>(QLatin1String(name));
}

QToolButton* TForm1::ToolButton(QWidget* parent, const char* command)
{
    auto* button = new QToolButton(parent);
    // The button shares the action, so its text, enabled state and triggering follow the command.
    button->setDefaultAction(Command(command));
    button->setObjectName(QLatin1String(command));
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return button;
}

void TForm1::CreateCommands()
{
    // Each triggered handler keeps a reference to its table row, so the command table must outlive
    // the actions.
    for (const TCommandInfo& command : MainCommands()) {
        if (!command.Run)
            continue; // a submenu: CreateMenus makes it
        auto* action = new QAction(QString::fromUtf8(command.Caption), this);
        action->setObjectName(QLatin1String(command.Name.data(), command.Name.size()));
        // An empty hint leaves the tooltip and status tip unset.
        if (*command.Hint) {
            action->setToolTip(QLatin1String(command.Hint));
            action->setStatusTip(QLatin1String(command.Hint));
        }
        action->setCheckable(command.Checkable);
        connect(action, &QAction::triggered, this, [this, &command](bool checked) {
            // Each command's body runs inside RunCommand, so its errors go to the message service
            // instead of escaping the slot.
            RunCommand(Services_.Messages, [this, &command, checked] { command.Run(*this, checked); });
        });
    }
}

void TForm1::CreateMenus()
{
    const auto addMenu = [this](const char* name, const char* caption) {
        QMenu* menu = menuBar()->addMenu(QString::fromLatin1(caption));
        menu->setObjectName(QLatin1String(name));
        // Both the menu and its menu action carry the name, so lookups by name, including
        // UpdateCommands, find the menu action.
        menu->menuAction()->setObjectName(QLatin1String(name));
        return menu;
    };
    // A submenu takes its caption from its row of the command table.
    const auto addSubmenu = [](QMenu* parent, const char* name) {
        QMenu* menu = parent->addMenu(QString::fromUtf8(FindCommand(name)->Caption));
        menu->setObjectName(QLatin1String(name));
        menu->menuAction()->setObjectName(QLatin1String(name));
        return menu;
    };
    const auto add = [this](QMenu* menu, std::initializer_list<const char*> names) {
        // A name starting with "-" adds a separator instead of an action.
        for (const char* name : names)
            if (*name == '-')
                menu->addSeparator();
            else
                menu->addAction(Command(name));
    };

    QMenu* file = addMenu("File1", "&File");
    add(file, {"OpenDemFile1"});
    // Kept so RebuildReopenMenu can refill it.
    ReopenMenu_ = addSubmenu(file, "Reopen1");
    add(file, {"-", "LoadTerrainFile1", "SaveTerrainFile1", "-", "LoadXFile1", "SaveXFile1", "ExportModel1",
               "AddGPSTrack1", "RemoveGPSTracks1", "-", "SaveImage1", "PrintImage1", "ExportGeoTIFF1", "-"});
    QMenu* testObjects = addSubmenu(file, "TestObjects1");
    add(testObjects, {"SoccerBall1", "Torus1"});
    add(file, {"-", "Exit1"});

    add(addMenu("Edit1", "&Edit"), {"CopyImage1", "-", "SetTerrainColor1", "SetBaseColor1", "-", "ArmAVICapture1"});
    add(addMenu("DEM1", "DEM"), {"Options2", "-", "DemInfo1", "DemErrorInfo1"});
    add(addMenu("Terrain1", "&Terrain"), {"SpecialEffects1"});
    add(addMenu("Options1", "&Options"), {"SceneSettings1", "Lighting1", "Materials1", "-", "EnvironmentOptions1",
                                          "CaptureOptions1", "-", "SaveUserDefaults1"});
    add(addMenu("Tools1", "&Tools"), {"MergeDEMFiles1"});
    add(addMenu("Help1", "&Help"), {"Contents1", "KeyWordSearch1"});
}

void TForm1::UpdateCommands()
{
    TDocumentState state = Document_.State();
    // A page may report a change before ModelPage_ is set during construction, so it is checked
    // before reading the capture flag.
    state.CaptureArmed = ModelPage_ && ModelPage_->CaptureArmed();
    // Each table row whose name matches an action is enabled from its Need against the state;
    // submenu rows match through their named menu actions.
    for (const TCommandInfo& command : MainCommands())
        if (QAction* action = findChild<QAction*>(QLatin1String(command.Name.data(), command.Name.size())))
            action->setEnabled(CommandEnabled(command.Need, state));
}

void TForm1::ShowCaption()
{
    setWindowTitle(QString::fromStdString(Document_.Caption()));
}

void TForm1::RebuildReopenMenu()
{
    ReopenMenu_->clear();
    const std::vector<std::string>& entries = Document_.Recent.Entries();
    // The full path is stored in the item's data and captured by value in its handler; the caption
    // is only for display.
    for (size_t i = 0; i < entries.size(); ++i) {
        QAction* item = ReopenMenu_->addAction(MenuCaption(Document_.Recent.Caption(i)));
        item->setObjectName(QStringLiteral("ReopenItem%1").arg(i));
        const QString path = QString::fromStdString(entries[i]);
        item->setData(path);
        connect(item, &QAction::triggered, this, [this, path] { OpenDEMFile(path); });
    }
}

void TForm1::ApplyUnits()
{
    // The suffix, with a leading blank, goes onto the height spin boxes, found by name wherever
    // the pages placed them; a box not found is skipped.
    const QString suffix = QLatin1Char(' ') + QLatin1String(Document_.Units().UnitSuffix());
    for (const char* name : {"ContourSpinEdit", "OverlayIntervalSpin"})
        if (auto* spin = findChild<QDoubleSpinBox*>(QLatin1String(name)))
            spin->setSuffix(suffix);
    TopoSheet_->UnitsChanged();
}

// Start-up and the first activation.

void TForm1::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // A window manager may never activate the window (a virtual display has none); the
    // first showing counts as the first activation then.
    if (FirstActivation_)
        QTimer::singleShot(0, this, [this] { FirstActivate(); });
}

void TForm1::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Deferred with a zero timer, so the start-up work runs after this event is handled.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && FirstActivation_)
        QTimer::singleShot(0, this, [this] { FirstActivate(); });
}

void TForm1::FirstActivate()
{
    // showEvent and changeEvent may both queue a call, and only the first gets past this check.
    if (!FirstActivation_)
        return;
    FirstActivation_ = false;
    // Two separate RunCommand calls, so a failure creating the terrain objects is reported and the
    // command-line file still opens.
    RunCommand(Services_.Messages, [this] { ModelPage_->CreateTerrainObjects(); });
    RunCommand(Services_.Messages, [this] { OpenCommandLineFile(); });
}

void TForm1::OpenCommandLineFile()
{
    if (CommandLineFile_.isEmpty())
        return;
    const QFileInfo info(CommandLineFile_);
    if (!info.isFile())
        return;
    // The working folder becomes the file's folder, so later file dialogs that start at
    // QDir::currentPath open there.
    QDir::setCurrent(info.absolutePath());
    switch (CommandLineKind(info.absoluteFilePath().toStdString())) {
    case ckDEM:
        OpenDEMFile(info.absoluteFilePath());
        break;
    case ckTerrainFile:
        ModelPage_->LoadTerrainFile(info.absoluteFilePath());
        break;
    case ckXFile:
        // As "Load X File" reads it: the 3D page shows the scene, fitted.
        ModelPage_->LoadXFile(info.absoluteFilePath(), true);
        break;
    case ckNone:
        break;
    }
}

// The open flow.

void TForm1::ChooseDEMFile()
{
    const QString path =
        Services_.Files.OpenFile({QStringLiteral("Open Digital Elevation Model Files"),
                                  QStringLiteral("DEM Data (*.DEM *.dem);;SDTS CEL File (????CEL?.ddf ????CEL?.DDF);;"
                                                 "GeoTIFF (*.tif *.tiff *.TIF *.TIFF);;SRTM Height File (*.hgt *.HGT);;"
                                                 "ASCII Grid (*.asc *.ASC);;All Files(*)"),
                                  QDir::currentPath(), QStringLiteral("*.DEM"), QStringLiteral("DEM")});
    // An empty path means the dialog was cancelled.
    if (!path.isEmpty())
        OpenDEMFile(path);
}

void TForm1::OpenDEMFile(const QString& fileName)
{
    if (Document_.State().Opening)
        return; // one read at a time; the commands that start one are disabled meanwhile
    // The lambda runs at once, so capturing fileName by reference is enough; it is used only
    // before the thread starts.
    RunCommand(Services_.Messages, [&] {
        ShowPage(mpDEM);
        // The working folder changes below, so a relative name must not be read relative to it.
        const std::string path = QFileInfo(fileName).absoluteFilePath().toStdString();
        {
            // The caption and the reopen list show the file whether or not it could be opened.
            const TScopeExit shown([this] {
                ShowCaption();
                RebuildReopenMenu();
            });
            // If BeginOpen throws, the guard still updates the caption and the reopen list before
            // the error leaves the block.
            Document_.BeginOpen(path);
        }
        DEMPage_->ClearDefects();
        // The document now reports that it is opening, so this update disables the commands that
        // start a read; repaint draws the window at once, without waiting for the event loop.
        UpdateCommands();
        repaint();
        if (Document_.PlotOptions().ImageContourInterval == 0)
            Document_.PlotOptions().ImageContourInterval = 1;
        DEMPage_->ShowPlotOptions(); // confirmed or not, the file is read

        // Shared by the worker and the finished handler, so the result lives until both are done
        // with it.
        auto result = std::make_shared<TReadResult>();
        // The worker captures only the result and a copy of the path, and touches no widget.
        ReadThread_ = QThread::create([result, path] {
            try {
                // A raster the map cannot show one pixel per cell is read decimated and stays
                // open for the boxes "Edit" and the full-resolution conversion read later.
                std::unique_ptr<TRasterSource> raster = OpenElevationRaster(path);
                // The raster is kept only when the window is decimated; otherwise it is closed
                // when the try block ends.
                const TRasterWindow window = FitWindow(raster->Whole(), MapPixelBudget);
                raster->Read(window, result->Grid);
                if (window.Decimated()) {
                    result->Raster = std::move(raster);
                    result->Window = window;
                }
            } catch (...) {
                // Any exception, std::exception or not, is captured for the GUI thread.
                result->Error = std::current_exception();
            }
        });
        // With this window as context, the handler runs on the GUI thread; deleteLater frees the
        // thread object once the signal has been handled.
        connect(ReadThread_, &QThread::finished, this, [this, result] {
            ReadThread_->deleteLater();
            ReadThread_ = nullptr;
            FinishRead(*result);
        });
        ProgressBar1_->setRange(0, 0); // a read reports no percentage: the bar runs busy
        ReadThread_->start();
    });
}

void TForm1::FinishRead(TReadResult& result)
{
    // The busy state ends first, on success and failure alike.
    ProgressBar1_->setRange(0, 100);
    ProgressBar1_->setValue(0);
    if (result.Error) {
        Document_.FailOpen();
        UpdateCommands();
        // Rethrowing inside RunCommand shows the worker's error through the message service.
        RunCommand(Services_.Messages, [&] { std::rethrow_exception(result.Error); });
        // Wakes WaitForOpen on failure as well as on success.
        emit OpenFinished(false);
        return;
    }
    Document_.FinishOpen(std::move(result.Grid), std::move(result.Raster), result.Window);
    DEMPage_->ShowOpenedGrid();
    // A kept raster means the map is decimated, so the status line gives the ratio.
    if (Document_.Raster)
        ShowStatus(DecimatedMapStatus(Document_.MapWindow));
    UpdateCommands();
    emit OpenFinished(true);
}

bool TForm1::WaitForOpen(int timeoutMs)
{
    // Returns true at once when no read is running.
    if (!Document_.State().Opening)
        return true;
    QEventLoop loop;
    connect(this, &TForm1::OpenFinished, &loop, &QEventLoop::quit);
    // The loop quits on the finish signal or the timeout, whichever comes first; the result checks
    // the state again instead of telling which one fired.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return !Document_.State().Opening;
}

void TForm1::ShowStatus(const QString& text)
{
    StatusDis_->setText(text);
    // The tooltip repeats the text, since the label may cut a long notice.
    StatusDis_->setToolTip(text);
}

// Between the pages.

void TForm1::TopoEdit()
{
    // With a kept raster the selection is read again from the file; otherwise it is cut from the
    // grid in memory.
    if (Document_.Raster)
        EditRasterSelection();
    else
        TopoSheet_->LoadSelection(Document_.CurrentDEM, Document_.DemSelection, [this] { ShowPage(mpTopo); });
    // The topo picture is offered only when the topo grid holds data; an empty grid leaves any
    // earlier offer in place.
    if (!TopoSheet_->Document().Grid.Empty())
        ImageOutput_->OfferPagePicture(
            itTopoMap, [this] { ShowPage(mpTopo); }, [this] { return TopoSheet_->TopoImage().Picture(); });
}

void TForm1::EditRasterSelection()
{
    const TCellBox cells = Document_.SelectedRasterCells();
    // Fewer than 2 cells either way counts as no selection, so a 1 x 50 box shows the message.
    if (cells.Width() < 2 || cells.Height() < 2) {
        Services_.Messages.Information(QLatin1String(NoTerrainSelectedMessage));
        return;
    }
    // The map shows the raster decimated: the selection is read again from the raster itself, at
    // the finest resolution the topo grid holds.
    TDEMArray part;
    // The returned window tells the status line whether, and by how much, the part was decimated.
    const TRasterWindow window = Document_.Raster->ReadFitted(cells, TopoPixelBudget, part);
    // The whole part is loaded, from (0, 0) to its size; the status line changes only when the
    // load succeeds.
    if (TopoSheet_->LoadSelection(part, {0, 0, part.Cols(), part.Rows()}, [this] { ShowPage(mpTopo); }))
        ShowStatus(EditReadStatus(window));
}

void TForm1::ConvertSelectionFullResolution()
{
    const TCellBox cells = Document_.SelectedRasterCells();
    if (cells.Width() < 2 || cells.Height() < 2) {
        Services_.Messages.Information(QLatin1String(NoTerrainSelectedMessage));
        return;
    }
    // Without a raster the whole grid is in memory and already at full resolution.
    if (!Document_.Raster) {
        ModelPage_->ConvertCellsAdaptively(Document_.CurrentDEM, cells);
        return;
    }
    TDEMArray part;
    // ReadBox reads every cell of the box undecimated, unlike ReadFitted in EditRasterSelection.
    Document_.Raster->ReadBox(cells, part);
    ModelPage_->ConvertCellsAdaptively(part, {0, 0, part.Cols(), part.Rows()});
}

TTopoDocument& TForm1::TopoDocument()
{
    return TopoSheet_->Document();
}

bool TForm1::ConvertSelection(const TRect& box)
{
    // The box goes into both the document and the map's clip box before TopoEdit reads the
    // selection.
    Document_.DemSelection = box;
    DEMPage_->DEMImage().OverClipBox().SetRect(box);
    TopoEdit();
    // An empty topo grid after the edit means nothing was loaded, so no conversion runs.
    if (TopoSheet_->Document().Grid.Empty())
        return false;
    return ModelPage_->RunConversion(TopoSheet_->Document());
}

void TForm1::ChooseGPSTrack()
{
    const QString path =
        Services_.Files.OpenFile({QStringLiteral("Add GPS Track"), QStringLiteral("GPS Tracks (*.gpx)"),
                                  QDir::currentPath(), QStringLiteral("*.gpx"), QStringLiteral("gpx")});
    if (!path.isEmpty())
        AddGPSTrack(path);
}

void TForm1::AddGPSTrack(const QString& fileName)
{
    // The file is read before anything changes, so a read error leaves the document as it was.
    std::vector<TGPSPath> tracks = ReadGPXFile(fileName.toStdString());
    const bool onMap = DEMPage_->TracksOnMap(tracks);
    // The file is rejected only when neither the map nor the converted terrain shows any part of
    // it.
    if (ModelPage_->DrapeGPSTracks(tracks) == 0 && !onMap)
        throw EKorvelaError(fileName.toStdString() +
                            ": no part of its tracks lies on the map or the converted terrain.");
    // New tracks are moved onto the end of the document's list, after the earlier ones.
    Document_.GPSTracks.insert(Document_.GPSTracks.end(), std::make_move_iterator(tracks.begin()),
                               std::make_move_iterator(tracks.end()));
    DEMPage_->TracksChanged();
    TopoSheet_->UpdateTopoView();
}

void TForm1::RemoveGPSTracks()
{
    // The document's list is cleared first, then each page redraws without the tracks.
    Document_.GPSTracks.clear();
    DEMPage_->TracksChanged();
    TopoSheet_->UpdateTopoView();
    ModelPage_->RemoveGPSTracks();
}

// The image commands: the pictures of the pages, taken as a user sees them.

void TForm1::CreateImageOutput()
{
    // The DEM map and 3D model pictures are registered here; the topo and overlay pictures are
    // offered later, by TopoEdit and by the overlay page.
    ImageOutput_ = std::make_unique<TImageOutput>(this, Services_, DesktopPrinterChooser(this));
    // Only saving asks the DEM page for the whole map; copying and printing take what is visible.
    ImageOutput_->SetGrabber(itDEMMap, [this](TImageUse use) { return DEMPage_->Picture(use == iuSave); });
    ImageOutput_->SetGrabber(it3DTerrainModel, [this](TImageUse) { return ModelPage_->Picture(); });
}

} // namespace kv
