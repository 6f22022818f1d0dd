/*
 * Builds the page that shows the document's elevation map in a scroll area, with a colour bar,
 * corner and cursor readouts and a one-line defect display, and runs the page's DEM commands. The
 * host supplies the document, the tool buttons, the dialogs' parent and the services. Drawing goes
 * from the document through DrawMap into the image view's picture. The readouts are worked out
 * from the grid's header, the scroll bars and the working units. The open flow calls ClearDefects
 * when it starts and ShowOpenedGrid when it ends; mouse work on the selection box is copied back
 * into Document_.DemSelection.
 */
#include "app/KVDEMPage.h"

#include "app/KVDEMInfoDlg.h"
#include "app/KVImageLib.h"
#include "app/KVMapTracks.h"
#include "app/KVMapView.h"
#include "app/KVPlotOptsDlg.h"
#include "dem/DEMLib.h"
#include "dem/KVDEMInfo.h"
#include "gdalio/GeoTIFFWriter.h"
#include "mapview/MapCoords.h"
#include "platform/Units.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv {

// Document_ is bound through Host_.Document, so Host_ has to be declared before Document_ in the
// class; it is then moved in before it is dereferenced.
TDEMPage::TDEMPage(TPageHost host, QWidget* parent)
    : QWidget(parent), Host_(std::move(host)), Document_(*Host_.Document)
{
    setObjectName(QStringLiteral("DEMSheet"));

    auto* tools = new QHBoxLayout;
    tools->addWidget(Host_.ToolButton(this, "ReReadBtn"));
    tools->addWidget(Host_.ToolButton(this, "TopoEditBtn"));
    tools->addWidget(Host_.ToolButton(this, "ConvertFullBtn"));
    // The defect label gets stretch factor 1, so it takes whatever width the buttons leave.
    ErrorDis_ = PageLabel(this, "ErrorDis");
    ErrorDis_->setFrameShape(QFrame::Panel);
    ErrorDis_->setFrameShadow(QFrame::Sunken);
    ErrorDis_->setMinimumWidth(120);
    tools->addWidget(ErrorDis_, 1);
    tools->addWidget(Host_.ToolButton(this, "SetBoxBtn"));

    auto* depthPanel = new QFrame(this);
    depthPanel->setObjectName(QStringLiteral("DepthPanel"));
    depthPanel->setFrameShape(QFrame::StyledPanel);
    depthPanel->setFixedWidth(64);
    ColorBar1_ = new TColorBarView(depthPanel);
    auto* depthLayout = new QVBoxLayout(depthPanel);
    depthLayout->setContentsMargins(2, 2, 2, 2);
    depthLayout->addWidget(ColorBar1_);

    auto* top = new QHBoxLayout;
    // The readout labels are found later by these object names through SetLabel, so renaming one
    // here silently stops its updates.
    AddReadout(top, this, "", {"NWNorthDis", "NWEastDis"});
    top->addStretch();
    // The cursor's position on two lines, so that the row keeps both corners and the cursor
    // whole at the window's smallest size.
    top->addWidget(PageLabel(this, "", QStringLiteral(" Cursor:")));
    auto* cursor = new QVBoxLayout;
    cursor->setSpacing(0);
    for (const char* name : {"CursorEastDis", "CursorNorthDis"}) {
        QLabel* value = PageLabel(this, name);
        value->setMinimumWidth(48);
        cursor->addWidget(value);
    }
    top->addLayout(cursor);
    top->addStretch();
    AddReadout(top, this, "", {"NENorthDis", "NEEastDis"});

    auto* scroll = new QScrollArea(this);
    DEMScrollBox_ = scroll;
    scroll->setObjectName(QStringLiteral("DEMScrollBox"));
    QPalette white = scroll->palette();
    white.setColor(QPalette::Window, Qt::white);
    scroll->viewport()->setPalette(white);
    scroll->viewport()->setAutoFillBackground(true);
    scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The image view keeps the picture's own size, so the scroll bar values are picture pixel
    // offsets; UpdateCornerLabels and Picture rely on this.
    scroll->setWidgetResizable(false);
    DEMImage_ = new TDEMImageView(scroll);
    scroll->setWidget(DEMImage_);
    connect(DEMImage_, &TDEMImageView::CursorMoved, this, &TDEMPage::ShowCursor);
    // After any mouse action the document's selection is taken from the box, so the Points readout
    // and SelectedRasterCells follow the box as the user leaves it.
    connect(DEMImage_, &TDEMImageView::MouseAction, this, [this] {
        Document_.DemSelection = DEMImage_->OverClipBox().Rect();
        UpdateSelectionSize();
    });
    for (QScrollBar* bar : {scroll->horizontalScrollBar(), scroll->verticalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, [this] {
            // Without a loaded grid the header has no position to read, so scrolling leaves the
            // labels alone.
            if (Document_.State().DEMLoaded)
                UpdateCornerLabels();
        });

    auto* bottom = new QHBoxLayout;
    AddReadout(bottom, this, "", {"SWNorthDis", "SWEastDis"});
    bottom->addStretch();
    AddReadout(bottom, this, " Points:", {"PointsDis"});
    bottom->addStretch();
    AddReadout(bottom, this, "", {"SENorthDis", "SEEastDis"});

    auto* mapColumn = new QVBoxLayout;
    mapColumn->addLayout(top);
    mapColumn->addWidget(scroll, 1);
    mapColumn->addLayout(bottom);
    auto* body = new QHBoxLayout;
    body->addWidget(depthPanel);
    body->addLayout(mapColumn, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addLayout(body, 1);
    // A page built before any grid is loaded gets no tool tip here, because ShowDocumentSummary
    // returns at once.
    ShowDocumentSummary();

    // A light button takes effect at once, whether the dialog is confirmed or not.
    QWidget* owner = Host_.DialogParent;
    // The callback writes the light direction straight into the document's plot options, so
    // ShowPlotOptions does not store it on OK.
    PlotOptsDlg_ = new TPlotOptsDlg(owner, [this](uint8_t light) { Document_.PlotOptions().LightDirection = light; });
    DemErrorDlg_ = new TDemErrorDlg(owner, Host_.ShowHelp);
    DemInfoDlg_ = new TDemInfoDlg(owner, Host_.ShowHelp);
}

void TDEMPage::ShowDocumentSummary()
{
    // The map itself is the summary of the document; the tool tip names the grid.
    if (!Document_.State().DEMLoaded)
        return;
    const TDEMArray& dem = Document_.CurrentDEM;
    const TUnits units = Document_.Units();
    // Each raw grid value is turned into metres through the header, then formatted in the working
    // units and trimmed.
    const auto elevation = [&](double value) {
        return QString::fromStdString(FormatElevation(ElevationInMeters(dem.Info, value), 8, 0, units)).trimmed();
    };
    DEMImage_->setToolTip(QStringLiteral("%1: %2 columns x %3 rows, elevations %4 to %5")
                              .arg(QFileInfo(QString::fromStdString(Document_.FileName())).fileName())
                              .arg(dem.Cols())
                              .arg(dem.Rows())
                              .arg(elevation(dem.Info.DataMin), elevation(dem.Info.DataMax)));
}

void TDEMPage::ClearDefects()
{
    ErrorDis_->clear();
}

void TDEMPage::ShowOpenedGrid()
{
    // The colour bar's range has to be set before DrawMap, which paints with ColorBar1_->Bar().
    UpdateColorBarRange();
    TSelectionBox& box = DEMImage_->OverClipBox();
    box.Hide();
    DrawMap();
    const TDEMInfo& info = Document_.CurrentDEM.Info;
    // Defect text is shown only when the reader counted errors. Line breaks are flattened so the
    // text fits the one-line label: "a\r\nb\nc" becomes "a  b c". The tool tip keeps the full text
    // either way.
    QString defects = QString::fromStdString(info.ErrorCount > 0 ? info.ErrorText : std::string());
    defects.replace(QLatin1String("\r\n"), QLatin1String("  ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
    ErrorDis_->setText(defects.trimmed());
    ErrorDis_->setToolTip(QString::fromStdString(info.ErrorText).trimmed());
    // The box is reset over the whole new map, then its rectangle is copied to the document so the
    // Points readout matches it.
    box.SetRectIfChanged(Document_.FullImageRect);
    box.Show();
    DEMImage_->Refresh();
    Document_.DemSelection = box.Rect();
    UpdateSelectionSize();
    UpdateCornerLabels();
    ShowDocumentSummary();
}

void TDEMPage::UnitsChanged()
{
    // Corner labels and the colour bar depend on the grid's header, so they change only when a
    // grid is loaded; the summary checks this itself.
    if (Document_.State().DEMLoaded) {
        UpdateCornerLabels();
        UpdateColorBarRange();
    }
    ShowDocumentSummary();
}

void TDEMPage::TracksChanged()
{
    if (!Document_.State().DEMLoaded)
        return;
    RedrawUnderTheBox();
}

bool TDEMPage::TracksOnMap(const std::vector<TGPSPath>& tracks) const
{
    if (!Document_.State().DEMLoaded)
        return false;
    const TDEMArray& dem = Document_.CurrentDEM;
    // The tracks are placed on the grid's cells, then clipped to the map frame; any segment that
    // survives means part of a track lies on the map.
    return !TrackSegmentsOnMap(TrackCellPaths(tracks, dem.Info, dem.Rows()), ElevationMapFrame(dem.Cols(), dem.Rows()))
                .empty();
}

bool TDEMPage::ShowPlotOptions()
{
    // The dialog is given the metres that one grid unit stands for, so it can show elevations in
    // the working units.
    PlotOptsDlg_->LoadOptions(Document_.PlotOptions(), Document_.Units(),
                              ElevationInMeters(Document_.CurrentDEM.Info, 1.0));
    if (Host_.Services.RunDialog(*PlotOptsDlg_) != QDialog::Accepted)
        return false;
    // The dialog stores into a copy of the current options, so any fields it does not store keep
    // their values. SetPlotOptions then also copies the modes and contrast into the settings.
    TPlotOptions options = Document_.PlotOptions();
    PlotOptsDlg_->StoreOptions(options);
    Document_.SetPlotOptions(options);
    return true;
}

void TDEMPage::RedrawUnderTheBox()
{
    TSelectionBox& box = DEMImage_->OverClipBox();
    box.Hide();
    DrawMap();
    box.Show();
    DEMImage_->Refresh();
}

void TDEMPage::RedrawImage()
{
    // A grid with no columns or no rows has nothing to draw, so neither the dialog nor a redraw is
    // offered.
    if (Document_.CurrentDEM.Cols() == 0 || Document_.CurrentDEM.Rows() == 0)
        return;
    if (!ShowPlotOptions())
        return;
    RedrawUnderTheBox();
}

void TDEMPage::ResetBox()
{
    TSelectionBox& box = DEMImage_->OverClipBox();
    box.SetRectIfChanged(Document_.FullImageRect);
    DEMImage_->Refresh();
    Document_.DemSelection = box.Rect();
}

void TDEMPage::ExportGeoTIFF()
{
    // The default name keeps every dot but the last: "area.v2.dem" is offered as "area.v2.tif".
    const QString base = QFileInfo(QString::fromStdString(Document_.FileName())).completeBaseName();
    const QString path = Host_.Services.Files.SaveFile(
        {QStringLiteral("Export GeoTIFF"), QStringLiteral("GeoTIFF (*.tif *.tiff);;All Files(*)"), QDir::currentPath(),
         base + QStringLiteral(".tif"), QStringLiteral("tif")});
    if (path.isEmpty())
        return;
    SaveGeoTIFFFile(Document_.CurrentDEM, path.toStdString());
}

void TDEMPage::ShowDemInfo()
{
    // ColorSpacing_ is the band spacing from the last DrawMap, so the info lines describe the
    // bands as drawn.
    DemInfoDlg_->SetLines(DEMInfoLines(Document_.CurrentDEM.Info, ColorSpacing_, Document_.Units()));
    Host_.Services.RunDialog(*DemInfoDlg_);
}

void TDEMPage::ShowDemErrors()
{
    DemErrorDlg_->SetLines(DEMErrorLines(Document_.CurrentDEM.Info));
    Host_.Services.RunDialog(*DemErrorDlg_);
}

TBitmap TDEMPage::Picture(bool whole)
{
    // Saving takes the whole map (margins and selection box included), copying and printing
    // the part the scroll window shows.
    if (whole)
        return DEMImage_->Picture();
    // The page is shown and pending events are run so the viewport has its real size and scroll
    // positions before the grab. Scrolled to (100, 40) with a 300 x 200 viewport, the grab covers
    // picture pixels 100 to 400 across and 40 to 240 down.
    Host_.ShowPage(mpDEM);
    QCoreApplication::processEvents();
    const QWidget* view = DEMScrollBox_->viewport();
    return GrabRect(DEMImage_->Picture(), DEMScrollBox_->horizontalScrollBar()->value(),
                    DEMScrollBox_->verticalScrollBar()->value(), view->width(), view->height());
}

// The map view.

void TDEMPage::DrawMap()
{
    const TDEMArray& dem = Document_.CurrentDEM;
    DrawElevationImage(DEMImage_->Picture(), dem, Document_.PlotOptions(), ColorBar1_->Bar(), Document_.Units(),
                       ImageState_);
    // A map read decimated carries the header of the grid read, so the tracks land on its cells.
    DrawTracksOverMap(DEMImage_->Picture(), Document_.GPSTracks, dem.Info, dem.Rows(),
                      ElevationMapFrame(dem.Cols(), dem.Rows()));
    // One fifteenth of the data range: elevations 100 to 400 give a spacing of 20 grid units.
    ColorSpacing_ = (dem.Info.DataMax - dem.Info.DataMin) / 15.0;
    // The view is told only after both the map and the tracks are in the picture.
    DEMImage_->PictureChanged();
}

void TDEMPage::SetLabel(const char* name, const std::string& text)
{
    // A name with no matching child label is skipped without error.
    if (auto* label = findChild<QLabel*>(QLatin1String(name)))
        label->setText(QString::fromStdString(text));
}

void TDEMPage::UpdateCornerLabels()
{
    const QScrollBar* horz = DEMScrollBox_->horizontalScrollBar();
    const QScrollBar* vert = DEMScrollBox_->verticalScrollBar();
    const int clientHeight = DEMScrollBox_->viewport()->height();
    TScrollState scroll;
    // Width and height are the scroll area's outer size, while ClientHeight is the viewport's
    // alone.
    scroll.Width = DEMScrollBox_->width();
    scroll.Height = DEMScrollBox_->height();
    scroll.HorzPosition = horz->value();
    // The range is the whole picture's height, so range - position - client height is the
    // part of the picture below the visible area.
    scroll.VertRange = vert->maximum() + clientHeight;
    scroll.VertPosition = vert->value();
    scroll.ClientHeight = clientHeight;
    const TCornerLabels labels = CornerLabels(Document_.CurrentDEM.Info, scroll, Document_.Units());
    SetLabel("SWEastDis", labels.SWEast);
    SetLabel("SWNorthDis", labels.SWNorth);
    SetLabel("NWEastDis", labels.NWEast);
    SetLabel("NWNorthDis", labels.NWNorth);
    SetLabel("NEEastDis", labels.NEEast);
    SetLabel("NENorthDis", labels.NENorth);
    SetLabel("SEEastDis", labels.SEEast);
    SetLabel("SENorthDis", labels.SENorth);
}

void TDEMPage::UpdateColorBarRange()
{
    const TBarRange range = ColorBarRange(Document_.CurrentDEM.Info, Document_.Units());
    ColorBar1_->Bar().SetRange(range.Top, range.Bottom);
    ColorBar1_->update();
}

void TDEMPage::UpdateSelectionSize()
{
    // A decimated map counts the raster's cells under the box, not its pixels.
    if (Document_.Raster) {
        const TCellBox cells = Document_.SelectedRasterCells();
        SetLabel("PointsDis", SelectionSizeText({cells.C0, cells.R0, cells.C1, cells.R1}));
        return;
    }
    SetLabel("PointsDis", SelectionSizeText(Document_.DemSelection));
}

void TDEMPage::ShowCursor(int x, int y)
{
    // Cursor moves before a grid is loaded leave the readout unchanged.
    if (!Document_.State().DEMLoaded)
        return;
    const TCursorReadout readout = CursorReadout(Document_.CurrentDEM.Info, x, y, Document_.Units());
    SetLabel("CursorEastDis", readout.East);
    SetLabel("CursorNorthDis", readout.North);
}

} // namespace kv
