#pragma once
// The "DEM Reader" page: the map of the open grid in its scrolling window with the selection
// box, the elevation colour bar, the corner and cursor readouts, the reader's defects, and the
// DEM commands (plot options, redraw, reset box, DEM info, defects, GeoTIFF export). The open
// flow itself is the window's; this page shows what it read.

#include "app/KVMainPages.h"
#include "mapview/DEMImage.h"
#include "platform/Bitmap.h"
#include "tracks/GPXReader.h"

#include <QWidget>

#include <vector>

class QLabel;
class QScrollArea;

namespace kv {

class TColorBarView;
class TDEMImageView;
class TDemErrorDlg;
class TDemInfoDlg;
class TPlotOptsDlg;

class TDEMPage : public QWidget {
    Q_OBJECT

public:
    explicit TDEMPage(TPageHost host, QWidget* parent = nullptr);

    TDEMImageView& DEMImage() { return *DEMImage_; }
    TColorBarView& ColorBar() { return *ColorBar1_; }
    TPlotOptsDlg& PlotOptsDlg() { return *PlotOptsDlg_; }
    TDemInfoDlg& DemInfoDlg() { return *DemInfoDlg_; }
    TDemErrorDlg& DemErrorDlg() { return *DemErrorDlg_; }

    // "&Plot Options...": true when the user confirmed the dialog.
    bool ShowPlotOptions();
    // "Redraw": the plot options, then a new drawing of the map on OK.
    void RedrawImage();
    // "Reset Box": the selection back over the whole map.
    void ResetBox();
    // "Export GeoTIFF...": the current grid as a GeoTIFF.
    void ExportGeoTIFF();
    void ShowDemInfo();
    void ShowDemErrors();

    // A file is being opened: the last file's defects go.
    void ClearDefects();
    // The open flow's end: the document's new grid drawn, the selection over all of it, the
    // readouts and the defects the reader tolerated shown.
    void ShowOpenedGrid();
    // The working units changed: the readouts and the colour bar follow.
    void UnitsChanged();
    // The document's GPS tracks changed: the map is drawn again with them over it.
    void TracksChanged();
    // Whether any part of the tracks lies on the map's grid. Throws EKorvelaError when the grid's
    // position on the ground is unknown.
    bool TracksOnMap(const std::vector<TGPSPath>& tracks) const;
    // The map's picture for the image commands: all of it for saving, else the part the
    // scrolling window shows (the page comes up first).
    TBitmap Picture(bool whole);

private:
    void DrawMap();
    // Draws the map again with the selection box taken off and put back (it keeps the pixels it covers).
    void RedrawUnderTheBox();
    void ShowDocumentSummary();
    void UpdateCornerLabels();
    void UpdateColorBarRange();
    void UpdateSelectionSize();
    void ShowCursor(int x, int y);
    void SetLabel(const char* name, const std::string& text);

    TPageHost Host_;
    TDocument& Document_;
    QLabel* ErrorDis_ = nullptr;
    QScrollArea* DEMScrollBox_ = nullptr;
    TDEMImageView* DEMImage_ = nullptr;
    TColorBarView* ColorBar1_ = nullptr;
    TDEMImageState ImageState_;
    double ColorSpacing_ = 0.0; // band spacing of the last drawing, in the grid's unit
    TPlotOptsDlg* PlotOptsDlg_ = nullptr;
    TDemErrorDlg* DemErrorDlg_ = nullptr;
    TDemInfoDlg* DemInfoDlg_ = nullptr;
};

} // namespace kv
