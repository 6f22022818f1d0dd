// GPS tracks over the maps: "Add GPS Track..." with a DEM open draws the track over the DEM page's
// map and the Topo Editor's contours where it crosses them, "Convert 3D" then drapes it on the
// terrain, and "Remove GPS Tracks" takes it off every page.

#include "app/KVMain.h"

#include "AppTestSupport.h"
#include "app/KVDEMPage.h"
#include "app/KVMapView.h"
#include "app/KVModelPage.h"
#include "app/KVTopoSheet.h"
#include "glview/GLViewer.h"
#include "support/TestData.h"
#include "terrain/TrackDrape.h"

#include <QAction>
#include <QDialog>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace kv {
namespace {

using test::TRecorder;
using test::TTempDir;

// The sample: a geographic grid of 3 arc-second cells, 403 columns from 84.4133 degrees west and
// 343 rows from 36.7317 degrees north (its northern row).
constexpr double WestSeconds = -303888.0, NorthSeconds = 132234.0, CellSeconds = 3.0;
// The track: along grid row 100 (from the north), from column 150 to column 250.
constexpr int TrackRow = 100, TrackCol0 = 150, TrackCol1 = 250;
// Where the map selection for "Edit" lies (map pixels): it holds the whole track.
const TRect EditBox{100, 50, 300, 200};

std::string Degrees(double seconds)
{
    return std::to_string(seconds / 3600.0);
}

// One map picture and where it draws DEM cell (col, row from the north).
struct TMapCase {
    const char* Name;
    std::function<const TBitmap&(TForm1&)> Picture;
    std::function<QPointF(TForm1&, double col, double row)> Pixel;
    std::function<double(TForm1&)> PixelsPerCell;
};

const TMapCase Maps[] = {
    {"DEM page", [](TForm1& w) -> const TBitmap& { return w.DEMPage().DEMImage().Picture(); },
     [](TForm1&, double col, double row) { return QPointF(col, row + 1); }, [](TForm1&) { return 1.0; }},
    {"Topo Editor", [](TForm1& w) -> const TBitmap& { return w.TopoSheet().TopoImage().Picture(); },
     [](TForm1& w, double col, double row) {
         const TTopoDocument& topo = w.TopoSheet().Document();
         return QPointF((col - topo.SourceCells.Left) * topo.TopoSpacing,
                        (row - topo.SourceCells.Top) * topo.TopoSpacing);
     },
     [](TForm1& w) { return double(w.TopoSheet().Document().TopoSpacing); }},
};

int CountTrackPixels(const TBitmap& picture)
{
    int count = 0;
    for (int32_t y = 0; y < picture.Height(); ++y)
        for (int32_t x = 0; x < picture.Width(); ++x)
            count += picture.GetPixel(x, y) == DefaultTrackColor;
    return count;
}

class KVTrackMapTest : public test::TWindowTest {
protected:
    void SetUp() override
    {
        TWindowTest::SetUp();
        ASSERT_TRUE(test::ShowWindow(MakeForm()));
        ASSERT_TRUE(test::WaitForTerrainMesh(*Form_));
        ASSERT_TRUE(test::OpenSampleDEM(*Form_));
    }
    QAction& Command(const char* name) { return *Form_->findChild<QAction*>(QLatin1String(name)); }
    // A GPX file of one track from (col0, row) to (col1, row) of the sample's cells.
    QString WriteTrack(const char* name, double col0, double col1, double row)
    {
        const std::string lat = Degrees(NorthSeconds - row * CellSeconds);
        std::string points;
        for (double col : {col0, (col0 + col1) / 2, col1})
            points += "<trkpt lat=\"" + lat + "\" lon=\"" + Degrees(WestSeconds + col * CellSeconds) + "\"/>";
        test::WriteFileText(Files / name, "<gpx><trk><trkseg>" + points + "</trkseg></trk></gpx>");
        return QString::fromStdString((Files / name).string());
    }
    void AddTrack(const QString& file)
    {
        Recorder.OpenAnswers = {file};
        Command("AddGPSTrack1").trigger();
    }
};

TEST_F(KVTrackMapTest, TrackIsDrawnOverBothMapsThenDrapedAndRemoved)
{
    TForm1& form = *Form_;
    form.Document().DemSelection = EditBox;
    form.DEMPage().DEMImage().OverClipBox().SetRect(EditBox);
    form.TopoEdit();
    ASSERT_FALSE(form.TopoSheet().Document().Grid.Empty());
    for (const TMapCase& map : Maps)
        ASSERT_EQ(CountTrackPixels(map.Picture(form)), 0) << map.Name << " shows the track colour before any track";

    AddTrack(WriteTrack("walk.gpx", TrackCol0, TrackCol1, TrackRow));
    ASSERT_TRUE(Recorder.Errors.isEmpty()) << Recorder.Errors.join("\n").toStdString();
    ASSERT_EQ(form.Document().GPSTracks.size(), 1u);

    for (const TMapCase& map : Maps) {
        SCOPED_TRACE(map.Name);
        const TBitmap& picture = map.Picture(form);
        const double cell = map.PixelsPerCell(form);
        // Along the track: the line (3 pixels wide) crosses every column of the map within a cell
        // or two of the row (the grid's datum is not quite WGS84).
        for (int col = TrackCol0 + 5; col <= TrackCol1 - 5; col += 5) {
            const QPointF at = map.Pixel(form, col, TrackRow);
            bool found = false;
            for (int dy = -int(2.5 * cell) - 1; dy <= int(2.5 * cell) + 1 && !found; ++dy)
                found = picture.GetPixel(int(at.x()), int(std::lround(at.y())) + dy) == DefaultTrackColor;
            EXPECT_TRUE(found) << "column " << col;
        }
        // Away from it: no pixel of the track colour beyond three cells of the track.
        const QPointF west = map.Pixel(form, TrackCol0 - 3, TrackRow - 3);
        const QPointF east = map.Pixel(form, TrackCol1 + 3, TrackRow + 3);
        int astray = 0;
        for (int32_t y = 0; y < picture.Height(); ++y)
            for (int32_t x = 0; x < picture.Width(); ++x)
                if (picture.GetPixel(x, y) == DefaultTrackColor &&
                    (x < west.x() || x > east.x() || y < west.y() || y > east.y()))
                    ++astray;
        EXPECT_EQ(astray, 0);
    }

    // "Convert 3D" drapes the document's track on the terrain.
    Recorder.OnDialog = [](QDialog&) { return int(QDialog::Accepted); };
    ASSERT_TRUE(form.ConvertSelection(EditBox));
    const auto trackSegments = [&] {
        const TGLLineList& lines = form.ModelPage().GLViewer().BaseFrame().Lines();
        int32_t segments = 0;
        for (int32_t i = 0; i < lines.Count(); ++i)
            if (lines.Lines(i)->Name() == TrackLinesName)
                segments += lines.Lines(i)->SegmentCount();
        return segments;
    };
    EXPECT_GT(trackSegments(), 10);

    // A track beside the grid is refused and changes nothing.
    AddTrack(WriteTrack("elsewhere.gpx", 1000, 1100, TrackRow));
    ASSERT_EQ(Recorder.Errors.size(), 1);
    EXPECT_TRUE(Recorder.Errors[0].contains("elsewhere.gpx: no part of its tracks lies on the map"))
        << Recorder.Errors[0].toStdString();
    EXPECT_EQ(form.Document().GPSTracks.size(), 1u);

    Command("RemoveGPSTracks1").trigger();
    EXPECT_TRUE(form.Document().GPSTracks.empty());
    EXPECT_EQ(trackSegments(), 0);
    for (const TMapCase& map : Maps)
        EXPECT_EQ(CountTrackPixels(map.Picture(form)), 0) << map.Name;
}

} // namespace
} // namespace kv
