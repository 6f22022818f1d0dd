// Pictures that know where they lie drape by their coordinates, and GPS tracks lie on the terrain:
// the whole path through the tool, from files written with GDAL to the scene it saves.
#include "gl/GLFrame.h"
#include "gl/GLLines.h"
#include "gl/GLTextureCoords.h"
#include "scenefiles/GLXMLReader.h"
#include "support/AdmeshPeer.h"
#include "support/GDALFixtures.h"
#include "support/TestData.h"
#include "terrain/TerrainFixtures.h"

#include <cpl_conv.h>
#include <gdal.h>
#include <gtest/gtest.h>
#include <ogr_srs_api.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace kv {
namespace {

using test::TTempDir;

// A UTM zone 16 north terrain of 60 x 50 cells of 90 m; its north-west corner is at (740000,
// 4060000) (east Tennessee).
constexpr int32_t DEMCols = 60, DEMRows = 50;
constexpr double DEMWest = 740000, DEMNorth = 4060000, DEMCell = 90;

void WriteUTMTerrain(const std::filesystem::path& file)
{
    test::TRasterFixture dem;
    dem.Cols = DEMCols;
    dem.Rows = DEMRows;
    dem.GeoTransform = {DEMWest, DEMCell, 0, DEMNorth, 0, -DEMCell};
    dem.CRS = "EPSG:32616";
    for (int32_t r = 0; r < DEMRows; ++r)
        for (int32_t c = 0; c < DEMCols; ++c)
            dem.Values.push_back(300 + 80 * std::sin(c * 0.2) * std::cos(r * 0.15));
    test::WriteRaster(file, dem);
}

// The picture, in longitude and latitude (EPSG:4326): red grows eastwards and green northwards
// across it, blue is 100, so every pixel says where it lies.
constexpr double Lon0 = -84.275, Lon1 = -84.245, Lat0 = 36.64, Lat1 = 36.665;
constexpr int32_t PicWidth = 600, PicHeight = 500;

struct TRGB {
    double R, G, B;
};

TRGB ColourAt(double lon, double lat)
{
    return {255 * (lon - Lon0) / (Lon1 - Lon0), 255 * (lat - Lat0) / (Lat1 - Lat0), 100};
}

std::string WKTOf(int epsg, bool esri)
{
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    OSRImportFromEPSG(srs, epsg);
    if (esri)
        OSRMorphToESRI(srs);
    char* wkt = nullptr;
    OSRExportToWkt(srs, &wkt);
    std::string text = wkt;
    CPLFree(wkt);
    OSRDestroySpatialReference(srs);
    return text;
}

// As a GeoTIFF (georeference inside), or as a PNG with a world file and an ESRI .prj beside it.
void WritePicture(const std::filesystem::path& file, bool png)
{
    GDALAllRegister();
    const double gt[6] = {Lon0, (Lon1 - Lon0) / PicWidth, 0, Lat1, 0, -(Lat1 - Lat0) / PicHeight};
    const std::filesystem::path tiff = png ? std::filesystem::path(file).replace_extension(".tmp.tif") : file;
    GDALDatasetH d = GDALCreate(GDALGetDriverByName("GTiff"), tiff.c_str(), PicWidth, PicHeight, 3, GDT_Byte, nullptr);
    ASSERT_TRUE(d);
    GDALSetGeoTransform(d, const_cast<double*>(gt));
    GDALSetProjection(d, WKTOf(4326, false).c_str());
    std::vector<uint8_t> band(size_t(PicWidth) * PicHeight);
    for (int b = 0; b < 3; ++b) {
        for (int32_t y = 0; y < PicHeight; ++y)
            for (int32_t x = 0; x < PicWidth; ++x) {
                const TRGB c = ColourAt(gt[0] + (x + 0.5) * gt[1], gt[3] + (y + 0.5) * gt[5]);
                band[size_t(y) * PicWidth + size_t(x)] = uint8_t(std::lround(b == 0 ? c.R : b == 1 ? c.G : c.B));
            }
        ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(d, b + 1), GF_Write, 0, 0, PicWidth, PicHeight, band.data(), PicWidth,
                               PicHeight, GDT_Byte, 0, 0),
                  CE_None);
    }
    if (png) {
        GDALClose(GDALCreateCopy(GDALGetDriverByName("PNG"), file.c_str(), d, FALSE, nullptr, nullptr, nullptr));
        GDALClose(d);
        std::filesystem::remove(tiff);
        std::filesystem::remove(file.string() + ".aux.xml");
        std::ofstream world(std::filesystem::path(file).replace_extension(".pgw"));
        world.precision(17);
        world << gt[1] << "\n0\n0\n" << gt[5] << "\n" << gt[0] + gt[1] / 2 << "\n" << gt[3] + gt[5] / 2 << "\n";
        std::ofstream(std::filesystem::path(file).replace_extension(".prj")) << WKTOf(4326, true);
    } else {
        GDALClose(d);
    }
}

// UTM zone 16 north (the test terrain's) to longitude and latitude, by the test's own OSR.
class TUTMToGeo {
public:
    TUTMToGeo()
    {
        OSRImportFromEPSG(Utm_, 32616);
        OSRImportFromEPSG(Geo_, 4326);
        OSRSetAxisMappingStrategy(Utm_, OAMS_TRADITIONAL_GIS_ORDER);
        OSRSetAxisMappingStrategy(Geo_, OAMS_TRADITIONAL_GIS_ORDER);
        Transform_ = OCTNewCoordinateTransformation(Utm_, Geo_);
    }
    ~TUTMToGeo()
    {
        OCTDestroyCoordinateTransformation(Transform_);
        OSRDestroySpatialReference(Utm_);
        OSRDestroySpatialReference(Geo_);
    }
    TUTMToGeo(const TUTMToGeo&) = delete;
    TUTMToGeo& operator=(const TUTMToGeo&) = delete;
    OGRCoordinateTransformationH Get() const { return Transform_; }

private:
    OGRSpatialReferenceH Utm_ = OSRNewSpatialReference(nullptr);
    OGRSpatialReferenceH Geo_ = OSRNewSpatialReference(nullptr);
    OGRCoordinateTransformationH Transform_ = nullptr;
};

// A walk of three points inside the terrain and a last one far east of it, chosen in UTM.
constexpr double WalkPoints[][2] = {{740500, 4059500}, {742000, 4056000}, {745000, 4058000}, {760000, 4058000}};

// The walk as a GPX file: longitude and latitude by the test's own OSR.
void WriteWalk(const std::filesystem::path& file)
{
    const TUTMToGeo toGeo;
    std::ofstream gpx(file);
    gpx.precision(15);
    gpx << "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\">"
           "<trk><name>walk</name><trkseg>\n";
    for (const auto& p : WalkPoints) {
        double lon = p[0], lat = p[1];
        EXPECT_TRUE(OCTTransform(toGeo.Get(), 1, &lon, &lat, nullptr));
        gpx << "<trkpt lat=\"" << lat << "\" lon=\"" << lon << "\"><ele>1</ele></trkpt>\n";
    }
    gpx << "</trkseg></trk></gpx>\n";
}

int RunConvert(const std::string& args, const TTempDir& scratch, std::string& err)
{
    const std::string command = "XDG_CONFIG_HOME='" + scratch.Path().string() + "' '" KV_CLI_PATH "' convert " + args +
                                " >/dev/null 2>'" + (scratch / "err.txt").string() + "' </dev/null";
    const int status = std::system(command.c_str());
    err = test::ReadFileText(scratch / "err.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

const TGLMesh* TerrainOf(const TGLBaseFrame& frame)
{
    for (int32_t i = 0; i < frame.Meshes().Count(); ++i)
        if (frame.Meshes().Mesh(i)->Name() == "Terrain Mesh")
            return frame.Meshes().Mesh(i);
    return nullptr;
}

// The texture's colour at (s, t) (t from the bottom row), bilinear as the viewer samples it.
TRGB Sample(const TGLObjectTexture& texture, double s, double t)
{
    const double x = std::clamp(s * texture.Width - 0.5, 0.0, texture.Width - 1.0);
    const double y = std::clamp(t * texture.Height - 0.5, 0.0, texture.Height - 1.0);
    const auto x0 = int32_t(x), y0 = int32_t(y);
    const int32_t x1 = std::min(x0 + 1, texture.Width - 1), y1 = std::min(y0 + 1, texture.Height - 1);
    const double fx = x - x0, fy = y - y0;
    const auto at = [&](int32_t px, int32_t py, int k) {
        return double(texture.Image.Items()[(size_t(py) * size_t(texture.Width) + size_t(px)) * 4 + size_t(k)]);
    };
    double v[3];
    for (int k = 0; k < 3; ++k)
        v[k] = (at(x0, y0, k) * (1 - fx) + at(x1, y0, k) * fx) * (1 - fy) +
               (at(x0, y1, k) * (1 - fx) + at(x1, y1, k) * fx) * fy;
    return {v[0], v[1], v[2]};
}

// At every vertex of the terrain, the draped texture shows the colour the picture has at the
// vertex's ground position (found through OSR from UTM to longitude and latitude); where the
// picture does not reach, the terrain's own silver.
TEST(CLIGeoDrape, AGeoreferencedPictureInAnotherCRSDrapesByItsCoordinates)
{
    TTempDir scratch;
    WriteUTMTerrain(scratch / "utm.tif");
    const TUTMToGeo toGeo;
    for (const bool png : {false, true}) {
        SCOPED_TRACE(png ? "PNG with world file and .prj" : "GeoTIFF");
        const auto picture = scratch / (png ? "colours.png" : "colours.tif");
        WritePicture(picture, png);
        const auto scene = scratch / "geo.txml";
        std::string err;
        ASSERT_EQ(RunConvert("'" + (scratch / "utm.tif").string() + "' '" + scene.string() +
                                 "' --cells 0,0,60,50 --budget 1000 --meters --drape '" + picture.string() + "'",
                             scratch, err),
                  0)
            << err;
        EXPECT_NE(err.find("draped by its coordinates"), std::string::npos) << err;
        TGLBaseFrame frame;
        LoadXMLScene(frame, scene);
        const TGLMesh* terrain = TerrainOf(frame);
        ASSERT_TRUE(terrain && terrain->Texture->Enabled);
        const std::vector<Vector2D> coords = CornerTexCoords(*terrain);
        int inside = 0, outside = 0;
        for (int32_t k = 0; k < terrain->Vertices.Count(); ++k) {
            const Vector3D p = terrain->Vertices.Get(k);
            // Every cell is a sample: the vertex's grid point, then its cell centre in UTM.
            const double c = p.x / DEMCell + (DEMCols - 1) / 2.0, r = p.z / DEMCell + (DEMRows - 1) / 2.0;
            double x = DEMWest + (c + 0.5) * DEMCell, y = DEMNorth - (r + 0.5) * DEMCell;
            ASSERT_TRUE(OCTTransform(toGeo.Get(), 1, &x, &y, nullptr));
            const TRGB got = Sample(*terrain->Texture, coords[size_t(k)].x, coords[size_t(k)].y);
            // Within a cell (90 m, four texels) of the picture's edge the colours blend: not compared.
            const double mx = 0.0011, my = 0.00081;
            if (x > Lon0 + mx && x < Lon1 - mx && y > Lat0 + my && y < Lat1 - my) {
                const TRGB want = ColourAt(x, y);
                ASSERT_NEAR(got.R, want.R, 3) << "vertex " << k << " at " << x << ", " << y;
                ASSERT_NEAR(got.G, want.G, 3) << "vertex " << k << " at " << x << ", " << y;
                ASSERT_NEAR(got.B, want.B, 2);
                ++inside;
            } else if (x < Lon0 - mx || x > Lon1 + mx || y < Lat0 - my || y > Lat1 + my) {
                // Beyond the picture by more than a cell: the terrain colour.
                ASSERT_NEAR(got.R, 192, 1);
                ASSERT_NEAR(got.G, 192, 1);
                ASSERT_NEAR(got.B, 192, 1);
                ++outside;
            }
        }
        EXPECT_GT(inside, 500);
        EXPECT_GT(outside, 500);
    }
}

// A GPX track lands where its positions lie (WGS84 moved to UTM), on the terrain's surface in the
// scene, as lines in a .glb, and as a ridge on a closed STL solid.
TEST(CLIGeoDrape, AGPSTrackLiesOnTheTerrainWhereItsPositionsAre)
{
    TTempDir scratch;
    WriteUTMTerrain(scratch / "utm.tif");
    WriteWalk(scratch / "walk.gpx");
    const std::string dem = "'" + (scratch / "utm.tif").string() + "' ";
    const std::string track =
        " --cells 0,0,60,50 --budget 5 --meters --track '" + (scratch / "walk.gpx").string() + "'";
    std::string err;
    ASSERT_EQ(
        RunConvert(dem + "'" + (scratch / "t.txml").string() + "'" + track + " --track-color 00ff80", scratch, err), 0)
        << err;
    EXPECT_NE(err.find("1 of the 4 track points"), std::string::npos) << err;
    TGLBaseFrame frame;
    LoadXMLScene(frame, scratch / "t.txml");
    const TGLMesh* terrain = TerrainOf(frame);
    ASSERT_TRUE(terrain);
    ASSERT_EQ(frame.Lines().Count(), 1);
    const TGLLines& lines = *frame.Lines().Lines(0);
    ASSERT_GT(lines.SegmentCount(), 10);
    EXPECT_EQ(lines.LineColor.Items()[0], RGBColor(0x00, 0xFF, 0x80));
    // The first vertex is the first position.
    const double x = WalkPoints[0][0], y = WalkPoints[0][1];
    const Vector3D first = lines.Vertices.Get(0);
    // Scene x and z from the terrain's centre, the centre of cell (29.5, 24.5).
    EXPECT_NEAR(first.x, x - (DEMWest + 30 * DEMCell), 1e-3);
    EXPECT_NEAR(first.z, (DEMNorth - 25 * DEMCell) - y, 1e-3);
    // Every vertex on the surface, lifted by the same small height; none beyond the east edge.
    const double lift = lines.Vertices.Get(0).y - *test::MeshHeightAt(*terrain, first.x, first.z);
    EXPECT_GT(lift, 0);
    EXPECT_LT(lift, 0.01 * DEMCols * DEMCell);
    for (int32_t k = 0; k < lines.Vertices.Count(); ++k) {
        const Vector3D v = lines.Vertices.Get(k);
        const std::optional<double> surface = test::MeshHeightAt(*terrain, v.x, v.z);
        ASSERT_TRUE(surface) << k;
        ASSERT_NEAR(v.y - *surface, lift, 1e-6) << k;
    }

    // The .glb carries the track as a primitive of lines.
    ASSERT_EQ(RunConvert(dem + "'" + (scratch / "t.glb").string() + "'" + track, scratch, err), 0) << err;
    const std::string glb = test::ReadFileText(scratch / "t.glb");
    EXPECT_NE(glb.find("\"name\":\"GPS Track\",\"primitives\":[{\"attributes\":{\"POSITION\":"), std::string::npos);
    EXPECT_NE(glb.find("\"mode\":1}"), std::string::npos);

    // An STL with the ridge is a closed solid whose top is the plain one's raised by 2 mm.
    ASSERT_EQ(RunConvert(dem + "'" + (scratch / "plain.stl").string() + "' --print-size 100" + track +
                             " --track-height 2 --track-width 3",
                         scratch, err),
              0)
        << err;
    if (test::AdmeshInstalled()) {
        const test::TAdmeshRun run = test::RunAdmesh(scratch / "plain.stl");
        EXPECT_EQ(test::AdmeshFigure(run.Report, "Number of parts"), 1.0) << run.Report;
        EXPECT_EQ(test::AdmeshFigure(run.Report, "Edges fixed"), 0.0) << run.Report;
        EXPECT_EQ(test::AdmeshFigure(run.Report, "Facets with 1 disconnected edge"), 0.0) << run.Report;
    }

    // A track wholly outside the cells is refused.
    EXPECT_EQ(RunConvert(dem + "'" + (scratch / "x.stl").string() + "' --cells 50,40,60,50 --track '" +
                             (scratch / "walk.gpx").string() + "'",
                         scratch, err),
              1);
    EXPECT_NE(err.find("none of its 4 track points lies on the converted cells"), std::string::npos) << err;
}

// The corners of a binary STL file, x, y, z each.
std::vector<float> STLCorners(const std::filesystem::path& file)
{
    const std::string bytes = test::ReadFileText(file);
    std::vector<float> corners;
    if (bytes.size() < 84)
        return corners;
    uint32_t count = 0;
    std::memcpy(&count, bytes.data() + 80, 4);
    if (bytes.size() != 84 + 50 * size_t(count))
        return corners;
    corners.resize(9 * size_t(count));
    for (size_t t = 0; t < count; ++t)
        std::memcpy(corners.data() + 9 * t, bytes.data() + 84 + 50 * t + 12, 36);
    return corners;
}

// On an adaptive solid the ridge is raised into the heights before they are meshed: every top
// corner within the ridge stands exactly its height above the terrain, every other corner on it,
// and the solid is closed.
TEST(CLIGeoDrape, AnAdaptiveSolidCarriesTheRidgeOfATrack)
{
    TTempDir scratch;
    WriteUTMTerrain(scratch / "utm.tif");
    WriteWalk(scratch / "walk.gpx");
    std::string err;
    ASSERT_EQ(RunConvert("'" + (scratch / "utm.tif").string() + "' '" + (scratch / "ridge.stl").string() +
                             "' --cells 0,0,60,50 --max-error 0.5 --meters --exaggeration 2 --print-size 100"
                             " --base-mm 3 --track-height 2 --track-width 3 --track '" +
                             (scratch / "walk.gpx").string() + "'",
                         scratch, err),
              0)
        << err;
    if (test::AdmeshInstalled()) {
        const test::TAdmeshRun run = test::RunAdmesh(scratch / "ridge.stl");
        EXPECT_EQ(test::AdmeshFigure(run.Report, "Number of parts"), 1.0) << run.Report;
        EXPECT_TRUE(test::AdmeshRepairs(run.Report).empty()) << run.Report;
    }
    const std::vector<float> corners = STLCorners(scratch / "ridge.stl");
    ASSERT_FALSE(corners.empty());
    // Millimetres a metre: the 59 x 90 m wide terrain is 100 mm wide; heights twice that.
    const double scale = 100.0 / (59 * DEMCell), exaggeration = 2 * scale;
    // The track in metres east and south of the north-west cell's centre; the ridge's half width.
    std::vector<std::array<double, 2>> path;
    for (const auto& p : WalkPoints)
        path.push_back({p[0] - (DEMWest + DEMCell / 2), (DEMNorth - DEMCell / 2) - p[1]});
    const double half = 1.5 / scale;
    const auto distanceToPath = [&](double east, double south) {
        double best = 1e300;
        for (size_t k = 0; k + 1 < path.size(); ++k) {
            const double dx = path[k + 1][0] - path[k][0], dy = path[k + 1][1] - path[k][1];
            const double t =
                std::clamp(((east - path[k][0]) * dx + (south - path[k][1]) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
            best = std::min(best, std::hypot(path[k][0] + t * dx - east, path[k][1] + t * dy - south));
        }
        return best;
    };
    // Each top corner's height less the terrain's own there: one value off the ridge, that plus
    // 2 mm on it (corners within a metre of the ridge's edge may be either).
    std::optional<double> offRidge;
    int onRidge = 0, off = 0;
    for (size_t k = 0; k < corners.size(); k += 3) {
        if (corners[k + 2] == 0)
            continue; // the floor
        const double col = corners[k] / scale / DEMCell, row = (DEMRows - 1) - corners[k + 1] / scale / DEMCell;
        ASSERT_NEAR(col, std::round(col), 1e-3);
        ASSERT_NEAR(row, std::round(row), 1e-3);
        const double c = std::round(col), r = std::round(row);
        // The grid holds whole metres.
        const double terrain = std::round(float(300 + 80 * std::sin(c * 0.2) * std::cos(r * 0.15)));
        const double lift = corners[k + 2] - terrain * exaggeration;
        const double distance = distanceToPath(c * DEMCell, r * DEMCell);
        if (std::abs(distance - half) < 1.0)
            continue;
        if (!offRidge && distance > half)
            offRidge = lift;
        if (!offRidge)
            continue;
        ASSERT_NEAR(lift - *offRidge, distance < half ? 2.0 : 0.0, 1e-3) << c << ", " << r;
        ++(distance < half ? onRidge : off);
    }
    EXPECT_GT(onRidge, 20);
    EXPECT_GT(off, 20);
}

} // namespace
} // namespace kv
