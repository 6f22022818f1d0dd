#include "app/KVTopoSheet.h"

#include "app/KVDemFilter.h"
#include "app/KVElevEditor.h"
#include "app/KVMapTracks.h"
#include "app/KVMapView.h"
#include "mapview/TopoContours.h"
#include "platform/gui/CursorShapes.h"
#include "platform/gui/MessageQueue.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kv {

namespace {

// The picture's size before anything was drawn, which the first spacing fit uses when the page
// has not been laid out yet.
constexpr int StartImageWidth = 569;
constexpr int StartImageHeight = 329;

// A caption and its value label in a row of the readout grid, from `column` on.
QLabel* Readout(QGridLayout* grid, int row, int column, QWidget* parent, const char* caption, const char* name,
                int columnSpan = 1)
{
    grid->addWidget(new QLabel(QLatin1String(caption), parent), row, column);
    auto* value = new QLabel(parent);
    value->setObjectName(QLatin1String(name));
    value->setMinimumWidth(64);
    grid->addWidget(value, row, column + 1, 1, columnSpan);
    return value;
}

} // namespace

TTopoSheet::TTopoSheet(TPageHost host, const TColorBar& bar, QWidget* parent)
    : QWidget(parent), Host_(std::move(host)), Bar_(bar), Doc_(std::make_unique<TTopoDocument>())
{
    setObjectName(QStringLiteral("TopoSheet"));
    CreateControls();
    SetTopoInterval(*Doc_, Doc_->TopoInterval, Units());
    ShowOptions();
    // The dialogs are the window's children, as the other pages' are.
    KvxEditDlg_ = new TKvxEditDlg(Host_.DialogParent, Host_.Services, Host_.ShowHelp);
    FilterDlg_ = new TFilterDlg(Host_.DialogParent, Host_.Services);
}

TTopoSheet::~TTopoSheet() = default;

void TTopoSheet::CreateControls()
{
    const TToolButtonMaker& toolButton = Host_.ToolButton;
    auto* tools = new QHBoxLayout;
    for (const char* name : {"ClipArrayBtn", "EditGridBtn", "ConvertBtn", "FilterBtn"})
        tools->addWidget(toolButton(this, name));
    tools->addStretch();

    // Panel10: the viewing options and the Update button. A click here stops a running drawing
    // (the click waits in the queue) before it changes an option.
    Panel10_ = new QFrame(this);
    Panel10_->setObjectName(QStringLiteral("Panel10"));
    auto* panelLayout = new QHBoxLayout(Panel10_);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    auto* options = new QGroupBox(QStringLiteral("Viewing Options"), Panel10_);
    options->setObjectName(QStringLiteral("ViewingOptions"));
    auto* grid = new QGridLayout(options);
    SpaceSpin_ = new QSpinBox(options);
    SpaceSpin_->setObjectName(QStringLiteral("SpaceSpin"));
    SpaceSpin_->setRange(TopoSpacingMin, TopoSpacingMax);
    grid->addWidget(new QLabel(QStringLiteral("Zoom/Spacing"), options), 0, 0);
    grid->addWidget(SpaceSpin_, 0, 1);
    ContourSpinEdit_ = new QDoubleSpinBox(options);
    ContourSpinEdit_->setObjectName(QStringLiteral("ContourSpinEdit"));
    ContourSpinEdit_->setRange(TopoIntervalMin, TopoIntervalMax);
    ContourSpinEdit_->setSingleStep(5.0);
    ContourSpinEdit_->setDecimals(2);
    ContourSpinEdit_->setKeyboardTracking(false);
    grid->addWidget(new QLabel(QStringLiteral("Contour Interval"), options), 1, 0);
    grid->addWidget(ContourSpinEdit_, 1, 1);
    const auto check = [&](const char* name, const char* caption, int row, int column) {
        auto* box = new QCheckBox(QLatin1String(caption), options);
        box->setObjectName(QLatin1String(name));
        grid->addWidget(box, row, column);
        return box;
    };
    MarkPointChk_ = check("MarkPointChk", "Mark Points", 0, 2);
    ColorDepthChk_ = check("ColorDepthChk", "Color-By-Elevation", 1, 2);
    AutoUpdateChk_ = check("AutoUpdateChk", "Auto Update", 0, 3);
    panelLayout->addWidget(options);
    panelLayout->addWidget(toolButton(Panel10_, "UpdateBtn"), 0, Qt::AlignBottom);
    panelLayout->addStretch();

    ScrollBox1_ = new QScrollArea(this);
    ScrollBox1_->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ScrollBox1_->setWidgetResizable(false);
    TopoImage_ = new TDEMImageView(ScrollBox1_, QStringLiteral("TopoImage"));
    TopoImage_->Picture().SetPixelFormat(pf32bit);
    TopoImage_->OverClipBox().SetDrawingSurface(&TopoImage_->Picture());
    ScrollBox1_->setWidget(TopoImage_);

    // Two rows, so that a UTM location in feet stays whole beside the others at the window's
    // smallest size.
    auto* readouts = new QGridLayout;
    readouts->setVerticalSpacing(0);
    PointDis_ = Readout(readouts, 0, 0, this, "Point:", "PointDis");
    ElevDis_ = Readout(readouts, 0, 2, this, " Elevation:", "ElevDis");
    SizeDis_ = Readout(readouts, 0, 4, this, " Size:", "SizeDis");
    LocationDis_ = Readout(readouts, 1, 0, this, " Location: ", "LocationDis", 5);
    readouts->setColumnStretch(6, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(Panel10_);
    layout->addWidget(ScrollBox1_, 1);
    layout->addLayout(readouts);

    connect(SpaceSpin_, &QSpinBox::valueChanged, this, [this](int value) {
        Doc_->TopoSpacing = value;
        OptionChanged();
    });
    connect(ContourSpinEdit_, &QDoubleSpinBox::valueChanged, this, [this](double value) {
        Doc_->TopoInterval = value / Units().UnitFactor();
        OptionChanged();
    });
    connect(MarkPointChk_, &QCheckBox::toggled, this, [this](bool on) {
        Doc_->MarkPoints = on;
        OptionChanged();
    });
    connect(ColorDepthChk_, &QCheckBox::toggled, this, [this](bool on) {
        Doc_->ColorByElevation = on;
        OptionChanged();
    });
    connect(AutoUpdateChk_, &QCheckBox::toggled, this, [this](bool on) { Doc_->AutoUpdate = on; });
    connect(TopoImage_, &TDEMImageView::CursorMoved, this, &TTopoSheet::ShowReadouts);
    connect(TopoImage_, &TDEMImageView::MouseAction, this, [this] { ShowSize(); });
}

void TTopoSheet::ShowOptions()
{
    // The fields show the document; their change signals are not the user's.
    ShowingOptions_ = true;
    SpaceSpin_->setValue(Doc_->TopoSpacing);
    ContourSpinEdit_->setValue(Doc_->TopoInterval * Units().UnitFactor());
    MarkPointChk_->setChecked(Doc_->MarkPoints);
    ColorDepthChk_->setChecked(Doc_->ColorByElevation);
    AutoUpdateChk_->setChecked(Doc_->AutoUpdate);
    ShowingOptions_ = false;
}

void TTopoSheet::OptionChanged()
{
    if (!ShowingOptions_ && Doc_->AutoUpdate)
        RunCommand(Host_.Services.Messages, [this] { UpdateTopoView(); });
}

void TTopoSheet::UnitsChanged()
{
    const QSignalBlocker blocker(ContourSpinEdit_);
    ContourSpinEdit_->setValue(SetTopoInterval(*Doc_, Doc_->TopoInterval, Units()));
}

QSize TTopoSheet::FitArea() const
{
    // The grid is fitted into the visible part of the scrolling window once the page has been
    // laid out; the picture's last size would keep a small first drawing small forever.
    // The area without scroll bars: a fitted picture needs none.
    const QSize view = ScrollBox1_->maximumViewportSize();
    if (view.width() > 1 && view.height() > 1 && window()->isVisible())
        return view;
    const TBitmap& picture = TopoImage_->Picture();
    if (!picture.Empty())
        return {picture.Width(), picture.Height()};
    return {StartImageWidth, StartImageHeight};
}

bool TTopoSheet::LoadSelection(const TDEMArray& dem, const TRect& selection, const std::function<void()>& showPage)
{
    if (Busy_)
        return false; // the grid must not change under a running drawing
    // The copy checks the selection before it touches the document, so an empty selection or
    // one beside the map leaves the page as it was.
    const TLoadOutcome outcome = kv::LoadSelection(*Doc_, dem, selection, Units());
    if (outcome == loNothingSelected) {
        Host_.Services.Messages.Information(QLatin1String(NoTerrainSelectedMessage));
        return false;
    }
    if (showPage)
        showPage();
    if (outcome == loClipped)
        Host_.Services.Messages.Information(QLatin1String(SelectionClippedMessage));
    const QSize area = FitArea();
    FitSpacing(*Doc_, area.width(), area.height());
    ShowOptions();
    TSelectionBox& box = TopoImage_->OverClipBox();
    box.Hide();
    box.SetRect({0, 0, 0, 0});
    UpdateTopoView();
    ShowSize();
    return true;
}

bool TTopoSheet::AbortRequested()
{
    ++RowsDrawn_;
    // A key press, a mouse click or a timer tick meant for this window stops the drawing and
    // is delivered afterwards. A mouse release (the end of the click that started the drawing)
    // only ends the capture; key releases and mouse moves go on waiting.
    for (const TWaitingInput& input : WaitingInput(window())) {
        switch (input.Type) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Timer:
            return true;
        case QEvent::MouseButtonRelease:
            ReleaseCapture();
            break;
        default:
            break;
        }
    }
    return false;
}

bool TTopoSheet::UpdateTopoView()
{
    if (Busy_ || !Doc_->TopoLoaded || !kv::TopoTerrainLoaded(*Doc_))
        return true;
    Busy_ = true;
    RowsDrawn_ = 0;
    TSelectionBox& box = TopoImage_->OverClipBox();
    box.Hide();
    bool finished = false;
    try {
        TBitmap& picture = TopoImage_->Picture();
        picture.SetPixelFormat(pf32bit);
        finished = DrawTopo(
            *Doc_, picture, &Bar_, Units().UnitFactor(), [this] { return AbortRequested(); },
            // Only the picture so far is shown here: the abort test after every row already runs
            // the queue with input held back, while a plain processing of events here would
            // deliver (and so lose) the very key press or click that should stop the drawing.
            [this] { TopoImage_->PictureChanged(); });
        // The GPS tracks over the contours, on the DEM cells the grid was copied from.
        if (Doc_->SourceRows > 0)
            DrawTracksOverMap(picture, Host_.Document->GPSTracks, Doc_->SourceInfo, Doc_->SourceRows,
                              {Doc_->SourceCells.Left, Doc_->SourceCells.Top, Doc_->Grid.Cols(), Doc_->Grid.Rows(), 0.0,
                               0.0, double(std::max(Doc_->TopoSpacing, 1))});
    } catch (...) {
        TopoImage_->PictureChanged();
        box.Show();
        TopoImage_->Refresh();
        Busy_ = false;
        throw;
    }
    TopoImage_->PictureChanged();
    box.Show();
    TopoImage_->Refresh();
    Busy_ = false;
    return finished;
}

void TTopoSheet::CropToBox()
{
    if (Busy_ || !Doc_->TopoLoaded)
        return;
    TSelectionBox& box = TopoImage_->OverClipBox();
    const auto status = [this](const QString& text) {
        if (Host_.ShowStatus)
            Host_.ShowStatus(text);
    };
    if (const char* refusal = CropRefusal(*Doc_, box.Rect())) {
        status(QLatin1String(refusal));
        return;
    }
    kv::CropToBox(*Doc_, box.Rect());
    status(QStringLiteral("Cropped to %1 x %2 grid points.").arg(Doc_->Grid.Cols()).arg(Doc_->Grid.Rows()));
    box.Hide();
    box.SetRect({0, 0, 0, 0});
    UpdateTopoView();
    ShowSize();
}

void TTopoSheet::RefreshAfterEdit(bool updateInterval)
{
    if (Busy_)
        return;
    const QSize area = FitArea();
    kv::RefreshAfterEdit(*Doc_, updateInterval, Units(), area.width(), area.height());
    ShowOptions();
    UpdateTopoView();
}

bool TTopoSheet::TopoTerrainLoaded()
{
    if (kv::TopoTerrainLoaded(*Doc_))
        return true;
    Host_.Services.Messages.Error(QLatin1String(NoTerrainLoadedMessage));
    return false;
}

void TTopoSheet::EditGrid()
{
    if (!KvxEditDlg_->ShowElevationEditor(*Doc_, Units()))
        return;
    TWaitCursor wait;
    RefreshAfterEdit(KvxEditDlg_->UpdateContourIntervals());
    Host_.ShowPage(mpTopo);
}

void TTopoSheet::FilterGrid()
{
    FilterDlg_->ShowFilter(*Doc_);
}

void TTopoSheet::ConvertGrid()
{
    if (!TopoTerrainLoaded())
        return;
    if (Convert_)
        Convert_(*Doc_);
}

void TTopoSheet::ShowReadouts(int x, int y)
{
    if (!Doc_->TopoLoaded)
        return;
    const TTopoReadout readout = TopoReadouts(*Doc_, x, y, Units());
    PointDis_->setText(QString::fromStdString(readout.Point));
    LocationDis_->setText(QString::fromStdString(readout.Location));
    ElevDis_->setText(QString::fromStdString(readout.Elevation));
}

void TTopoSheet::ShowSize()
{
    if (!Doc_->TopoLoaded)
        return;
    const TRect cells = BoxCells(*Doc_, TopoImage_->OverClipBox().Rect());
    Doc_->TopoSelection = cells;
    SizeDis_->setText(QString::fromStdString(TopoSizeText(cells)));
}

} // namespace kv
