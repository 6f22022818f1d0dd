/*
 * Ties the overlay editing logic to a Qt page. The constructor builds the buttons, spin boxes,
 * readouts and a scrolling paint box, and sends their clicks, toggles and mouse events through
 * RunCommand to members of the page. Loading, pasting or choosing a new size or format keeps the
 * picture as read in Loaded_. PrepareOverlay then resamples and pads it into Doc_.OverlayBitmap
 * and records PreparedSize_. Repaint traces the contours over the part in view into Screen_ and
 * converts that to Image_, which the paint box draws from a reference. Alignment, Apply and the
 * readouts reach the topo grid, units and mesh through Context_'s callbacks, and each of those
 * callbacks may be empty.
 */
#include "app/KVOverlayPage.h"

#include "app/KVOverlayDlg.h"
#include "gdalio/GeoPicture.h"
#include "gl/GLMesh.h"
#include "imaging/ImageLib.h"
#include "overlay/OverlayLayout.h"
#include "overlay/OverlayMouse.h"
#include "overlay/OverlayPaint.h"
#include "platform/KVError.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/MessageQueue.h"
#include "platform/gui/QtBitmap.h"

#include <QCheckBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace kv {

// The picture with the contours; passes the mouse on to the page.
class TOverlayPaintBox : public QWidget {
public:
    // Holds a reference to the page's Image_, so a repaint on the page only needs update() here
    // and no copy of the picture.
    explicit TOverlayPaintBox(const QImage& image, QWidget* parent) : QWidget(parent), Image_(image)
    {
        setObjectName(QStringLiteral("OverPaintBox"));
        // With tracking on, Moved fires without a button held, so the mouse readout follows the
        // cursor as well as drags.
        setMouseTracking(true);
    }

    // The three callbacks are called without a check. The page assigns them right after it creates
    // the box, before any mouse event can arrive.
    std::function<void(int, int)> Pressed;
    std::function<void(int, int, bool)> Moved;
    std::function<void()> Released;

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Image_ is null before the first repaint and whenever the trace produced an empty
        // Screen_.
        if (!Image_.isNull())
            QPainter(this).drawImage(0, 0, Image_);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        const QPoint p = event->position().toPoint();
        Pressed(p.x(), p.y());
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        const QPoint p = event->position().toPoint();
        // The left-button flag lets the page tell a drag from a plain hover.
        Moved(p.x(), p.y(), event->buttons().testFlag(Qt::LeftButton));
    }
    void mouseReleaseEvent(QMouseEvent*) override { Released(); }

private:
    const QImage& Image_;
};

namespace {

// Sets the object name and returns the same pointer, so a widget is created and named in one
// expression.
template <typename T> T* Named(T* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Adds a caption label and then a sunken panel label to the row, and returns the panel for the
// page to fill in later.
QLabel* Readout(QWidget* parent, QHBoxLayout* row, const char* caption, const char* name)
{
    row->addWidget(new QLabel(QLatin1String(caption), parent));
    auto* label = Named(new QLabel(parent), name);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setMinimumWidth(44);
    row->addWidget(label);
    return label;
}

} // namespace

TOverlayPage::TOverlayPage(TAppServices services, TOverlayContext context, QWidget* parent)
    : QWidget(parent), Services_(std::move(services)), Context_(std::move(context))
{
    setObjectName(QStringLiteral("OverlayTabsheet"));
    OptionsDlg_ = new TOverlayDlg(this);

    auto* tools = new QHBoxLayout;
    auto* load = Named(new QPushButton(QStringLiteral("Load Image"), this), "LoadBtn");
    auto* paste = Named(new QPushButton(QStringLiteral("Paste Image"), this), "PasteBtn");
    auto* options = Named(new QPushButton(QStringLiteral("Options"), this), "OptsBtn");
    // Every handler here goes through RunCommand with the message services rather than calling the
    // member directly.
    connect(load, &QPushButton::clicked, this,
            [this] { RunCommand(Services_.Messages, [this] { LoadOverlayImage(); }); });
    connect(paste, &QPushButton::clicked, this,
            [this] { RunCommand(Services_.Messages, [this] { PasteOverlayImage(); }); });
    connect(options, &QPushButton::clicked, this,
            [this] { RunCommand(Services_.Messages, [this] { ShowOptions(); }); });
    tools->addWidget(load);
    tools->addWidget(paste);
    tools->addWidget(options);
    tools->addStretch();

    GroupBox2_ = Named(new QGroupBox(QStringLiteral("Manipulate Contours"), this), "GroupBox2");
    auto* grid = new QGridLayout(GroupBox2_);
    struct TButton {
        const char* Name;
        const char* Caption;
        TOverlayStep Step;
        int Row, Col;
    };
    // Eight step buttons laid out on a 2×4 grid. Row 0 holds the four pans, and row 1 holds zoom
    // and rotation.
    const TButton buttons[] = {
        {"OverlayPanLeftBtn", "Move Contours Left", osPanLeft, 0, 0},
        {"OverlayPanRightBtn", "Move Contours Right", osPanRight, 0, 1},
        {"OverlayPanUpBtn", "Move Contours Up", osPanUp, 0, 2},
        {"OverlayPanDownBtn", "Move Contours Down", osPanDown, 0, 3},
        {"OverlayZoomInBtn", "Expand Contours", osZoomIn, 1, 0},
        {"OverlayZoomOutBtn", "Shrink Contours", osZoomOut, 1, 1},
        {"OverlayRotRightBtn", "Rotate Right", osRotateRight, 1, 2},
        {"OverlayRotLeftBtn", "Rotate Left", osRotateLeft, 1, 3},
    };
    for (const TButton& b : buttons) {
        auto* button = Named(new QPushButton(QLatin1String(b.Caption), GroupBox2_), b.Name);
        // Held down, the button steps again and again.
        button->setAutoRepeat(true);
        // The first repeat comes after 400 ms and the rest every 100 ms, so holding a button gives
        // about ten steps a second.
        button->setAutoRepeatDelay(400);
        button->setAutoRepeatInterval(100);
        // The step is copied into a local so the lambda captures a value and not the loop's
        // reference b.
        const TOverlayStep step = b.Step;
        connect(button, &QPushButton::clicked, this,
                [this, step] { RunCommand(Services_.Messages, [this, step] { Step(step); }); });
        grid->addWidget(button, b.Row, b.Col);
    }
    OverIncSpin_ = Named(new QDoubleSpinBox(GroupBox2_), "OverIncSpin");
    // The step size in percent, 0.1 to 99 and 5 by default, which Step passes to OverlayStep.
    OverIncSpin_->setRange(0.1, 99);
    OverIncSpin_->setSingleStep(0.1);
    OverIncSpin_->setDecimals(1);
    OverIncSpin_->setValue(5);
    OverIncSpin_->setSuffix(QStringLiteral(" %"));
    OverlayIntervalSpin_ = Named(new QSpinBox(GroupBox2_), "OverlayIntervalSpin");
    // The interval in the working units. Repaint divides it by UnitFactor to get metres.
    OverlayIntervalSpin_->setRange(1, 32000);
    OverlayIntervalSpin_->setSingleStep(5);
    OverlayIntervalSpin_->setValue(50);
    // The settings under the buttons, so that the page fits the window's start width.
    auto* settings = new QHBoxLayout;
    settings->addWidget(new QLabel(QStringLiteral("Increment"), GroupBox2_));
    settings->addWidget(OverIncSpin_);
    settings->addWidget(new QLabel(QStringLiteral("Contour Interval"), GroupBox2_));
    settings->addWidget(OverlayIntervalSpin_);
    auto* reset = Named(new QPushButton(QStringLiteral("Reset"), this), "ResetOverlayBtn");
    InvertChk_ = Named(new QCheckBox(QStringLiteral("Invert Image"), GroupBox2_), "InvertChk");
    HideContourChk_ = Named(new QCheckBox(QStringLiteral("Hide Contours"), GroupBox2_), "HideContourChk");
    ApplyOverBtn_ = Named(new QPushButton(QStringLiteral("Apply Overlay"), this), "ApplyOverBtn");
    settings->addWidget(InvertChk_);
    settings->addWidget(HideContourChk_);
    settings->addStretch();
    // The settings row spans all four columns of grid row 2.
    grid->addLayout(settings, 2, 0, 1, 4);
    AlignGeoBtn_ = Named(new QPushButton(QStringLiteral("Align By Coordinates"), this), "AlignGeoBtn");
    // Starts disabled; UpdateApplyEnabled sets it from CanAlignByCoordinates.
    AlignGeoBtn_->setEnabled(false);
    // The tool row holds Load, Paste, Options and a stretch at index 3. Inserting at 3, 4 and 5
    // puts Reset, Align and Apply before the stretch, which ends up last.
    tools->insertWidget(3, reset);
    tools->insertWidget(4, AlignGeoBtn_);
    tools->insertWidget(5, ApplyOverBtn_);
    connect(AlignGeoBtn_, &QPushButton::clicked, this,
            [this] { RunCommand(Services_.Messages, [this] { AlignByCoordinates(); }); });
    connect(reset, &QPushButton::clicked, this, [this] { RunCommand(Services_.Messages, [this] { ResetOverlay(); }); });
    connect(ApplyOverBtn_, &QPushButton::clicked, this,
            [this] { RunCommand(Services_.Messages, [this] { ApplyOverlayToTerrain(); }); });
    // A shared handler for settings that only change the drawing, not the overlay's frame.
    const auto repaint = [this] { RunCommand(Services_.Messages, [this] { Repaint(); }); };
    connect(OverlayIntervalSpin_, &QSpinBox::valueChanged, this, repaint);
    connect(InvertChk_, &QCheckBox::toggled, this, repaint);
    connect(HideContourChk_, &QCheckBox::toggled, this, repaint);

    auto* readouts = new QHBoxLayout;
    MouseDis_ = Readout(this, readouts, " Mouse: ", "MouseDis");
    RotationDis_ = Readout(this, readouts, " Rotation: ", "RotationDis");
    OriginDis_ = Readout(this, readouts, " Origin:", "OriginDis");
    ScaleDis_ = Readout(this, readouts, " Scale:", "ScaleDis");
    MouseDis_->setMinimumWidth(64);
    OriginDis_->setMinimumWidth(110);
    ScaleDis_->setMinimumWidth(150);
    readouts->addStretch();

    OverScrollBox_ = Named(new QScrollArea(this), "OverScrollBox");
    // The box starts at 1×1. PrepareOverlay later sizes it to the padded bitmap so the scroll area
    // can reach all of it.
    OverPaintBox_ = new TOverlayPaintBox(Image_, OverScrollBox_);
    OverPaintBox_->resize(1, 1);
    OverScrollBox_->setWidget(OverPaintBox_);
    // The inner lambda captures x and y by reference from the outer call's parameters.
    OverPaintBox_->Pressed = [this](int x, int y) { RunCommand(Services_.Messages, [&] { MousePressed(x, y); }); };
    OverPaintBox_->Moved = [this](int x, int y, bool left) {
        RunCommand(Services_.Messages, [&] { MouseMoved(x, y, left); });
    };
    OverPaintBox_->Released = [this] { RunCommand(Services_.Messages, [this] { MouseReleased(); }); };
    // Only the part in view is traced, so scrolling traces the part that comes into view.
    for (QScrollBar* bar : {OverScrollBox_->horizontalScrollBar(), OverScrollBox_->verticalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, repaint);

    // The options dialog's buttons.
    connect(OptionsDlg_->OverResizeBtn, &QPushButton::clicked, this,
            [this] { RunCommand(Services_.Messages, [this] { ResizeOverlay(); }); });
    connect(OptionsDlg_->NewOverlayColorBtn, &QPushButton::clicked, this,
            [this] { RunCommand(Services_.Messages, [this] { NewColorFormat(); }); });
    connect(OptionsDlg_->OverlayColorBtn, &QPushButton::clicked, this,
            [this] { RunCommand(Services_.Messages, [this] { ChooseLineColor(); }); });
    connect(OptionsDlg_->LineWidthSpin, &QSpinBox::valueChanged, this, repaint);
    connect(OptionsDlg_->OverMarkChk, &QCheckBox::toggled, this, repaint);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(GroupBox2_);
    layout->addLayout(readouts);
    layout->addWidget(OverScrollBox_, 1);
    // No picture is loaded yet, so Apply starts disabled.
    UpdateApplyEnabled();
}

TOverlayPage::~TOverlayPage() = default;

int32_t TOverlayPage::GridCols() const
{
    // Gives 0 when there is no topo callback or it returns null. GridRows works the same way.
    const TTopoDocument* topo = Context_.Topo ? Context_.Topo() : nullptr;
    return topo ? topo->Grid.Cols() : 0;
}

int32_t TOverlayPage::GridRows() const
{
    const TTopoDocument* topo = Context_.Topo ? Context_.Topo() : nullptr;
    return topo ? topo->Grid.Rows() : 0;
}

TOverlayGround TOverlayPage::Ground() const
{
    const TTopoDocument* topo = Context_.Topo ? Context_.Topo() : nullptr;
    TOverlayGround ground;
    if (topo) {
        ground.Cols = topo->Grid.Cols();
        ground.Rows = topo->Grid.Rows();
        ground.EastSpacing = topo->Spacing.East;
        ground.NorthSpacing = topo->Spacing.North;
    }
    // With no units callback the factor is 1.0. Without a grid the size and spacing keep
    // TOverlayGround's defaults.
    ground.UnitFactor = Context_.Units ? Context_.Units().UnitFactor() : 1.0;
    return ground;
}

void TOverlayPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Deferred with a zero timer so the scroll happens after the show completes, once the scroll
    // area has its ranges.
    if (CornerPending_)
        QTimer::singleShot(0, this, [this] { ShowPictureCorner(); });
    const TUnits units = Context_.Units ? Context_.Units() : TUnits{};
    // The suffix is refreshed on every show because the working units can change while the page is
    // hidden.
    OverlayIntervalSpin_->setSuffix(QStringLiteral(" ") + QLatin1String(units.UnitSuffix()));
    UpdateApplyEnabled();
}

void TOverlayPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A larger view shows cells the last trace left out.
    if (isVisible() && !Doc_.OverlayBitmap.Empty())
        RunCommand(Services_.Messages, [this] { Repaint(); });
}

void TOverlayPage::SetContourInterval(double metres)
{
    const TUnits units = Context_.Units ? Context_.Units() : TUnits{};
    // Metres are converted and rounded to whole units. For example, 20 m with a factor of 3.28084
    // gives 65.6, which is shown as 66.
    OverlayIntervalSpin_->setValue(static_cast<int>(std::lround(metres * units.UnitFactor())));
}

void TOverlayPage::UpdateApplyEnabled()
{
    TGLMesh* mesh = Context_.TerrainMesh ? Context_.TerrainMesh() : nullptr;
    // Apply needs a prepared picture, a mesh with faces and a grid with columns.
    // ApplyOverlayToTerrain itself only checks the mesh.
    ApplyOverBtn_->setEnabled(!Doc_.OverlayBitmap.Empty() && mesh != nullptr && mesh->FaceCount() > 0 &&
                              GridCols() > 0);
    AlignGeoBtn_->setEnabled(CanAlignByCoordinates());
}

bool TOverlayPage::CanAlignByCoordinates() const
{
    const TTopoDocument* topo = Context_.Topo ? Context_.Topo() : nullptr;
    // SourceRows > 0 is the sign that the grid was copied from a placed DEM. At least two columns
    // and two rows are needed because AlignByCoordinates divides by cols − 1 and rows − 1.
    return !GeoSource_.empty() && !Doc_.OverlayBitmap.Empty() && topo && topo->SourceRows > 0 &&
           topo->Grid.Cols() > 1 && topo->Grid.Rows() > 1;
}

void TOverlayPage::AlignByCoordinates()
{
    // The check is repeated here because the method is public and can be called when the button is
    // not what triggered it.
    if (!CanAlignByCoordinates())
        throw EKorvelaError("Align By Coordinates needs a picture that knows where it lies (a GeoTIFF, or a world "
                            "file and a .prj beside it) and a topo grid copied from a DEM whose position is known.");
    const TTopoDocument& topo = *Context_.Topo();
    const int32_t cols = topo.Grid.Cols(), rows = topo.Grid.Rows();
    const double c0 = topo.SourceCells.Left, r0 = topo.SourceCells.Top;
    // Centre cell in source-grid coordinates. For example, Left 100 and 51 columns give midC =
    // 125.
    const double midC = c0 + (cols - 1) / 2.0, midR = r0 + (rows - 1) / 2.0;
    // The middle and the grid's extreme columns and rows, for the steps averaged over the grid.
    const TCellPoint cells[] = {{midC, midR}, {c0, midR}, {c0 + cols - 1, midR}, {midC, r0}, {midC, r0 + rows - 1}};
    // Maps the five source cells to pixel positions in the picture file as it was loaded, before
    // any resampling.
    const std::vector<TCellPoint> loaded =
        PicturePixelsOfCells(Doc_.OverlayFileName, topo.SourceInfo, topo.SourceRows, cells);
    // From the picture as loaded to the prepared one: resampled to PreparedSize_, centred in the padding.
    const double w = Doc_.OverlayBitmap.Width(), h = Doc_.OverlayBitmap.Height();
    const double a = PreparedSize_.width(), b = PreparedSize_.height();
    // The padding offset, matching ShowPictureCorner's integer halving. A 1024-wide bitmap holding
    // an 800-wide picture gives left = 112.
    const double left = std::trunc((w - a) / 2), top = std::trunc((h - b) / 2);
    const auto prepared = [&](const TCellPoint& p) {
        // Scales from Loaded_'s size to PreparedSize_, then shifts by the padding offset.
        return TPointD{left + p.Col * a / Loaded_.Width(), top + p.Row * b / Loaded_.Height()};
    };
    for (const TCellPoint& p : loaded)
        if (!std::isfinite(p.Col) || !std::isfinite(p.Row))
            throw EKorvelaError("The topo grid cannot be placed on this picture: its reference system does not reach "
                                "the grid's position.");
    const TPointD middle = prepared(loaded[0]);
    const TPointD west = prepared(loaded[1]), east = prepared(loaded[2]);
    const TPointD north = prepared(loaded[3]), south = prepared(loaded[4]);
    // The per-column step is (east − west) / (cols − 1). With west x = 100, east x = 600 and 51
    // columns, that is 10 pixels per column. The per-row step comes from north and south the same
    // way.
    AlignOverlay(Doc_, cols, rows, middle, {(east.X - west.X) / (cols - 1), (east.Y - west.Y) / (cols - 1)},
                 {(south.X - north.X) / (rows - 1), (south.Y - north.Y) / (rows - 1)});
    Repaint();
    UpdateReadouts();
}

void TOverlayPage::LoadOverlayImage()
{
    TFileRequest request;
    request.Title = QStringLiteral("Open Bitmap Overlay Files");
    request.Filter = QStringLiteral("All (*.bmp *.jpg *.tif *.drg *.jpeg *.png *.gif *.tiff *.tga *.pcx *.lbm);;"
                                    "Bitmaps (*.bmp);;JPEG Files (*.jpg);;Tiff Files (*.tif);;DRG Files (*.drg)");
    request.Folder = QDir::currentPath();
    const QString file = Services_.Files.OpenFile ? Services_.Files.OpenFile(request) : QString();
    if (file.isEmpty())
        return;
    // An empty Confirm service means no reset.
    const bool reset = Services_.Messages.Confirm && Services_.Messages.Confirm(QStringLiteral("Reset Parameters?"));
    LoadOverlayFile(file, reset);
    // The current directory moves to the file's folder, so the next chooser opens there
    // (request.Folder reads currentPath).
    QDir::setCurrent(QFileInfo(file).absolutePath());
}

void TOverlayPage::LoadOverlayFile(const QString& fileName, bool reset)
{
    TBitmap loaded;
    {
        // The dialog is scoped to close when loading ends, and it only appears for loads over 300
        // ms. Because the load goes into a local first, a throw from LoadImageFile leaves Loaded_
        // and Doc_ as they were.
        QProgressDialog progress(QStringLiteral("Loading Bitmap"), QString(), 0, 100, this);
        progress.setWindowTitle(QStringLiteral("Loading Bitmap"));
        progress.setMinimumDuration(300);
        LoadImageFile(loaded, fileName.toStdString(),
                      [&progress](TProgressStage, int percent) { progress.setValue(percent); });
    }
    Loaded_ = std::move(loaded);
    TakeLoadedPicture(Doc_, Loaded_, fileName.toStdString(), reset);
    // Cleared before preparing, so alignment stays disabled unless the georeference read below
    // succeeds.
    GeoSource_.clear();
    if (Context_.ShowOverlayPage)
        Context_.ShowOverlayPage();
    PrepareOverlay(reset);
    // A picture that knows where it lies offers its own alignment (a broken world file is said
    // after the picture is in place).
    if (const std::optional<TPictureGeoreference> geo = PictureGeoreference(fileName.toStdString()))
        GeoSource_ = geo->Source;
    UpdateApplyEnabled();
    // The question is asked only when CanAlignByCoordinates holds, which needs both the
    // georeference and a placed grid.
    if (CanAlignByCoordinates() && Services_.Messages.Confirm &&
        Services_.Messages.Confirm(QStringLiteral("This picture knows where it lies (%1). Align By Coordinates?")
                                       .arg(QString::fromStdString(GeoSource_))))
        AlignByCoordinates();
}

void TOverlayPage::PasteOverlayImage()
{
    // An empty result from the clipboard makes SetOverlayPicture throw.
    TBitmap pasted = ReadClipboardBitmap();
    SetOverlayPicture(pasted, QString());
}

void TOverlayPage::SetOverlayPicture(const TBitmap& picture, const QString& fileName)
{
    if (picture.Empty())
        throw EKorvelaError("The picture has no pixels.");
    // A copy, because the caller keeps its own picture.
    Loaded_ = picture;
    TakeLoadedPicture(Doc_, Loaded_, fileName.toStdString(), true);
    GeoSource_.clear();
    PrepareOverlay(true);
}

void TOverlayPage::PrepareOverlay(bool reset)
{
    TOverlayDlg& dlg = *OptionsDlg_;
    // Only a reset refreshes the format labels from the newly loaded picture.
    if (reset) {
        dlg.BaseFormatDis->setText(QString::fromStdString(PixelFormatName(Doc_.LoadedFormat)));
        dlg.ShowFormat(Doc_.ChosenFormat);
    }
    dlg.DisSize1->setText(QString::fromStdString(OverlayDimensionsText(Loaded_.Width(), Loaded_.Height())));
    // The size list is rebuilt on a reset or when it is empty. Otherwise the user's earlier choice
    // stays selected.
    if (reset || dlg.SizeList->count() == 0) {
        const std::vector<TOverlaySize> sizes = OverlaySizeList(Loaded_.Width(), Loaded_.Height());
        dlg.SetSizes(sizes, DefaultOverlaySizeIndex(sizes, Loaded_.Width(), Loaded_.Height()));
    }
    TOverlaySize size;
    // With no selection the picture keeps its loaded size.
    if (!dlg.SelectedSize(size))
        size = {Loaded_.Width(), Loaded_.Height()};
    const auto progress = [this](int percent) {
        if (Context_.Progress)
            Context_.Progress(percent);
    };
    Doc_.OverlayBitmap = ResampleAndPad(Loaded_, size, SharpnessFilter(dlg.Sharpness()), Doc_.ChosenFormat, progress);
    // Zero hides the main window's progress bar again once resampling ends.
    progress(0);
    dlg.CurFormatDis->setText(QString::fromStdString(PixelFormatName(Doc_.OverlayBitmap.PixelFormat())));
    dlg.DisSize2->setText(
        QString::fromStdString(OverlayDimensionsText(Doc_.OverlayBitmap.Width(), Doc_.OverlayBitmap.Height())));
    // The paint box takes the padded bitmap's size, so the scroll area covers the whole bitmap.
    OverPaintBox_->resize(Doc_.OverlayBitmap.Width(), Doc_.OverlayBitmap.Height());
    PreparedSize_ = QSize(size.Width, size.Height);
    if (reset) {
        FitOverlay(Doc_, GridCols(), GridRows());
        // The scroll bars' signals are blocked so that ShowPictureCorner's scrolling does not
        // start repaints. The single Repaint below covers it.
        const QSignalBlocker horizontal(OverScrollBox_->horizontalScrollBar());
        const QSignalBlocker vertical(OverScrollBox_->verticalScrollBar());
        ShowPictureCorner();
    }
    Repaint();
    UpdateApplyEnabled();
}

void TOverlayPage::ResetOverlay()
{
    // Keeps the picture and only refits the frame to the grid and clears the turn.
    FitOverlay(Doc_, GridCols(), GridRows());
    Doc_.Rotation = 0.0;
    Repaint();
}

void TOverlayPage::ResizeOverlay()
{
    if (Context_.ShowOverlayPage)
        Context_.ShowOverlayPage();
    // A picture with a file name is read again from disk. A pasted one has no name and is
    // resampled from the Loaded_ kept in memory.
    if (!Doc_.OverlayFileName.empty()) {
        TBitmap reloaded;
        LoadImageFile(reloaded, Doc_.OverlayFileName);
        Loaded_ = std::move(reloaded);
    }
    // With no picture at all, only the reset runs.
    if (!Loaded_.Empty())
        PrepareOverlay(false);
    ResetOverlay();
}

void TOverlayPage::NewColorFormat()
{
    if (Context_.ShowOverlayPage)
        Context_.ShowOverlayPage();
    if (!Doc_.OverlayFileName.empty()) {
        // The new format is applied only to a picture with a file. For a pasted picture this only
        // resets the frame.
        Doc_.ChosenFormat = OptionsDlg_->SelectedFormat();
        TBitmap reloaded;
        LoadImageFile(reloaded, Doc_.OverlayFileName);
        Loaded_ = std::move(reloaded);
        PrepareOverlay(false);
    }
    ResetOverlay();
}

void TOverlayPage::ChooseLineColor()
{
    uint32_t color = Doc_.LineColor;
    // An empty service or a false return leaves the line colour unchanged.
    if (Services_.ChooseColor && Services_.ChooseColor(color)) {
        Doc_.LineColor = color;
        OptionsDlg_->ShowLineColor(color);
        Repaint();
    }
}

void TOverlayPage::ShowOptions()
{
    if (Services_.RunDialog)
        Services_.RunDialog(*OptionsDlg_);
}

void TOverlayPage::Step(TOverlayStep step)
{
    // OverIncSpin_'s value is the step in percent.
    OverlayStep(Doc_, step, OverIncSpin_->value());
    Repaint();
}

void TOverlayPage::Repaint()
{
    // Peeking the queue during the trace can deliver a click that asks for another repaint; it
    // runs when this one ends.
    if (Painting_) {
        PaintAgain_ = true;
        return;
    }
    // While Painting_ is set, a nested request only sets PaintAgain_. The loop then traces again
    // with the settings as they are at that moment.
    Painting_ = true;
    try {
        do {
            PaintAgain_ = false;
            const TTopoDocument* topo = Context_.Topo ? Context_.Topo() : nullptr;
            TOverlayPaintOptions options;
            options.InvertImage = InvertChk_->isChecked();
            options.HideContours = HideContourChk_->isChecked();
            const TUnits units = Context_.Units ? Context_.Units() : TUnits{};
            options.IntervalMetres = OverlayIntervalSpin_->value() / units.UnitFactor();
            options.LineWidth = OptionsDlg_->LineWidth();
            options.Clip = VisiblePart();
            PaintOverlay(Doc_, topo ? &topo->Grid : nullptr, Screen_, options,
                         [this] { return InputWaiting(ikKey | ikMouseButton | ikTimer, GroupBox2_); });
            // An empty Screen_ gives a null image, which PictureChanged reports as false.
            Image_ = Screen_.Empty() ? QImage() : BitmapToQImage(Screen_);
        } while (PaintAgain_);
    } catch (...) {
        // The flag is cleared before rethrowing; otherwise every later Repaint would only set
        // PaintAgain_ and return.
        Painting_ = false;
        throw;
    }
    Painting_ = false;
    // Reported once after the loop, not after each pass.
    if (Context_.PictureChanged)
        Context_.PictureChanged(!Image_.isNull());
    OverPaintBox_->update();
    UpdateReadouts();
}

std::optional<TRect> TOverlayPage::VisiblePart() const
{
    // A page not on screen has no view yet: the whole picture.
    if (!isVisible())
        return std::nullopt;
    // The viewport's rectangle in the picture's pixels (the paint box is the whole picture).
    const QRect view(OverPaintBox_->mapFrom(OverScrollBox_->viewport(), QPoint(0, 0)),
                     OverScrollBox_->viewport()->size());
    return TRect{view.left(), view.top(), view.left() + view.width(), view.top() + view.height()};
}

void TOverlayPage::ShowPictureCorner()
{
    // The prepared picture sits in the middle of its padding: the view opens on its top-left
    // corner, not on the blank padding above and beside it. A hidden page has no scroll range
    // yet; it scrolls when it is shown.
    CornerPending_ = !isVisible();
    if (CornerPending_)
        return;
    // The same centring as the alignment. A 1024×768 bitmap holding 800×600 scrolls to 112,84.
    const int left = (Doc_.OverlayBitmap.Width() - PreparedSize_.width()) / 2;
    const int top = (Doc_.OverlayBitmap.Height() - PreparedSize_.height()) / 2;
    OverScrollBox_->horizontalScrollBar()->setValue(std::max(left, 0));
    OverScrollBox_->verticalScrollBar()->setValue(std::max(top, 0));
}

void TOverlayPage::UpdateReadouts()
{
    const TOverlayGround ground = Ground();
    const TOverlayReadouts readouts = OverlayReadouts(Doc_, ground.EastSpacing, ground.NorthSpacing, ground.UnitFactor);
    OriginDis_->setText(QString::fromStdString(readouts.Origin));
    // Without a scale, the scale and rotation panels keep their previous text.
    if (readouts.HasScale) {
        ScaleDis_->setText(QString::fromStdString(readouts.Scale));
        RotationDis_->setText(QString::fromStdString(readouts.Rotation));
    }
}

void TOverlayPage::MousePressed(int x, int y)
{
    OverlayMouseDown(Doc_, x, y);
}

void TOverlayPage::MouseMoved(int x, int y, bool leftDown)
{
    MouseDis_->setText(QString::fromStdString(OverlayMouseText(x, y)));
    // Repaints only when OverlayMouseMove reports a change, and it is given the paint box's size.
    if (OverlayMouseMove(Doc_, x, y, leftDown, OverPaintBox_->width(), OverPaintBox_->height()))
        Repaint();
}

void TOverlayPage::MouseReleased()
{
    OverlayMouseUp(Doc_);
    // Each release repaints, whether or not the press moved anything.
    Repaint();
}

void TOverlayPage::ApplyOverlayToTerrain()
{
    TGLMesh* mesh = Context_.TerrainMesh ? Context_.TerrainMesh() : nullptr;
    // Checked again here because the method can be called while the button's enabled state is out
    // of date.
    if (mesh == nullptr || mesh->FaceCount() == 0)
        throw EKorvelaError("There is no terrain to drape the overlay on; convert the topo grid to 3D first.");
    if (Context_.ShowModelPage)
        Context_.ShowModelPage();
    // Ground supplies the grid size, spacing and unit factor used to drape the picture.
    ApplyOverlay(Doc_, Ground(), *mesh);
    if (Context_.TerrainChanged)
        Context_.TerrainChanged();
}

} // namespace kv
