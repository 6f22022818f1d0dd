#pragma once
// The main window: it assembles the four pages (KVMainPages.h), the menus, the status line and
// the progress bar, and runs the open flow. The pages do their own work; the document
// (KVDocument), the enabling rule (KVCommands) and the dialogs' forms hold the logic. The
// commands are the rows of KVMainCommands; each runs through RunCommand so that no error ever
// reaches Qt's event loop.

#include "app/KVDocument.h"
#include "app/KVMainPages.h"
#include "app/KVServices.h"
#include "mapview/TopoGrid.h"
#include "platform/Rect.h"

#include <QMainWindow>

#include <filesystem>
#include <memory>
#include <optional>

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QTabWidget;
class QThread;
class QToolButton;

namespace kv {

class TDEMPage;
class TImageOutput;
class TMainDialogs;
class TModelPage;
class TTopoSheet;
class TOverlayPage;

struct TMainOptions {
    std::filesystem::path SettingsFolder; // where "Korvela.ini" and "XKorvela.ini" live
    QString CommandLineFile;              // the first command-line argument, or empty
    std::optional<TAppServices> Services; // default: the desktop's dialogs and message boxes
};

class TForm1 : public QMainWindow {
    Q_OBJECT

public:
    explicit TForm1(TMainOptions options);
    ~TForm1() override;

    TDocument& Document() { return Document_; }
    const TAppServices& Services() const { return Services_; }

    // The pages.
    TDEMPage& DEMPage() { return *DEMPage_; }
    TTopoSheet& TopoSheet() { return *TopoSheet_; }
    TModelPage& ModelPage() { return *ModelPage_; }
    TOverlayPage& OverlayPage() { return *OverlayPage_; }
    // Makes that page of the page control current.
    void ShowPage(TMainPage page);

    // "&Open Dem File...": the file chooser, then OpenDEMFile.
    void ChooseDEMFile();
    // The open flow. The file is read on a worker thread while the progress bar runs; the
    // window stays responsive and OpenFinished reports the end.
    void OpenDEMFile(const QString& fileName);
    // Waits (running the event loop) until no file is being read; false on timeout.
    bool WaitForOpen(int timeoutMs);
    // Runs once, at the first activation: the terrain meshes, then the file named on the
    // command line.
    void FirstActivate();

    // The dialogs that belong to no page: environment options, merge and help.
    TMainDialogs& Dialogs() { return *Dialogs_; }

    // Between the pages. "Edit" on the map page: the map selection into the topo editor, whose
    // page comes up.
    void TopoEdit();
    // The topo editor's document (what "Edit" copied).
    TTopoDocument& TopoDocument();
    // The map's selection box (picture pixels) copied into the topo document as "Edit" copies it,
    // then the 3D page's RunConversion: the --screenshot --box route.
    bool ConvertSelection(const TRect& box);
    // "Convert Selection (full resolution)": the raster cells under the map's selection read at
    // full resolution (however far the map is decimated) and meshed adaptively on the 3D page.
    void ConvertSelectionFullResolution();
    // "Add GPS Track...": a GPX file's tracks and routes join the document's, drawn over the map,
    // the topo editor's contours and the converted terrain. A file none of whose tracks lies on any
    // of them is refused.
    void ChooseGPSTrack();
    void AddGPSTrack(const QString& fileName);
    // "Remove GPS Tracks": the document's tracks gone from every page.
    void RemoveGPSTracks();

    // "Save Image As &Bitmap...", "&Copy Image", "&Print Image...": the picture of a page chosen
    // in "Select Image". The map and the 3D view offer theirs; the topo and overlay pages offer
    // theirs while they hold one (OfferPagePicture).
    TImageOutput& ImageOutput() { return *ImageOutput_; }

    // Applies the enabling rule of KVCommands to every command.
    void UpdateCommands();

signals:
    void OpenFinished(bool succeeded);

protected:
    void showEvent(QShowEvent* event) override;
    // Stores where and how large the window is, for the next run.
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct TReadResult;

    void CreateCommands();
    void CreateMenus();
    TPageHost PageHost();
    QWidget* CreateTopoSheet();
    QWidget* CreateOverlaySheet();
    QAction* Command(const char* name) const;
    QToolButton* ToolButton(QWidget* parent, const char* command);

    void OpenCommandLineFile();
    void FinishRead(TReadResult& result);
    void ShowStatus(const QString& text);
    // "Edit" of a raster the map shows decimated: the selected cells read at the finest resolution
    // that fits the topo grid; the status line says which.
    void EditRasterSelection();
    void ShowCaption();
    void RebuildReopenMenu();
    void ApplyUnits();
    void CreateImageOutput();

    TDocument Document_;
    TAppServices Services_;
    QString CommandLineFile_;
    bool FirstActivation_ = true;
    QThread* ReadThread_ = nullptr;

    QTabWidget* MainPageControl_ = nullptr;
    QProgressBar* ProgressBar1_ = nullptr;
    QLabel* StatusDis_ = nullptr;
    QMenu* ReopenMenu_ = nullptr;
    TDEMPage* DEMPage_ = nullptr;
    TTopoSheet* TopoSheet_ = nullptr;
    TModelPage* ModelPage_ = nullptr;
    TOverlayPage* OverlayPage_ = nullptr;

    std::unique_ptr<TMainDialogs> Dialogs_;
    std::unique_ptr<TImageOutput> ImageOutput_;
};

} // namespace kv
