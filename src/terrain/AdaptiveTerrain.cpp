/*
 * Turns an elevation grid into scene meshes through the adaptive mesh. ConvertAdaptiveTerrain
 * refuses an all-void grid, builds the mesh, measures its error and then calls
 * FillAdaptiveTerrain, which resets both GL meshes and fills them. TAdaptiveGeometry is derived
 * once from the source and the settings. It places each grid vertex in scene coordinates, centred
 * on the grid and on the middle height: Top gives the surface and Bottom the floor. The surface
 * goes to `terrain`; the floor and the walls under the boundary edges go to `base` when the
 * settings ask for a base.
 */
#include "terrain/AdaptiveTerrain.h"

#include "platform/KVError.h"
#include "terrain/AdaptiveSolid.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace kv {

// Takes the minimum and maximum over non-void cells only. If every cell is void, nothing is folded
// in and the default extents come back, which ConvertAdaptiveTerrain refuses through Valid().
TElevationExtents RasterExtents(const TElevationGridView& grid)
{
    TElevationExtents extents;
    const int64_t cells = grid.CellCount();
    for (int64_t k = 0; k < cells; ++k) {
        const float value = grid.Cells[k];
        if (grid.IsVoid(value))
            continue;
        extents.Min = std::min(extents.Min, double(value));
        extents.Max = std::max(extents.Max, double(value));
    }
    return extents;
}

// The topo grid is read column by column and the raster is written row by row, so each column goes
// down the raster with a stride of Width. For example, with Width 3, column 1 row 2 lands in cell
// 2*3+1 = 7. Samples at or below TerrainVoidLimit become NaN; the others are scaled to metres.
TElevationRaster ElevationRasterFromTopo(const TTerrainSource& source)
{
    const TTopoGrid& grid = *source.Grid;
    TElevationRaster raster;
    raster.Width = grid.Cols();
    raster.Height = grid.Rows();
    raster.Cells.resize(size_t(raster.Width) * size_t(raster.Height));
    for (int32_t c = 0; c < raster.Width; ++c) {
        const double* column = grid.Column(c);
        for (int32_t r = 0; r < raster.Height; ++r)
            raster.Cells[size_t(r) * size_t(raster.Width) + size_t(c)] =
                column[r] <= TerrainVoidLimit ? std::numeric_limits<float>::quiet_NaN()
                                              : float(column[r] * source.ElevationToMetres);
    }
    return raster;
}

TAdaptiveGeometry AdaptiveGeometry(const TAdaptiveTerrainSource& source, const TTerrainSettings& settings)
{
    TAdaptiveGeometry geometry;
    geometry.Width = source.Grid.Width;
    geometry.Height = source.Grid.Height;
    geometry.EastSpacing = source.EastSpacing;
    geometry.NorthSpacing = source.NorthSpacing;
    geometry.UnitFactor = source.UnitFactor;
    geometry.Exaggeration = settings.Exaggeration;
    geometry.Extents = RasterExtents(source.Grid);
    // The base depth is a percentage of the relief: a relief of 200 m at 10 % puts the floor 20 m
    // below the lowest sample.
    geometry.BaseDepth = (geometry.Extents.Max - geometry.Extents.Min) * settings.BaseHeightPercent / 100.0;
    return geometry;
}

// The even conversion's formulas (TTerrainGeometry) at a sample of the full grid.
Vector3D TAdaptiveGeometry::Top(const TGridVertex& v) const
{
    // The height is taken from the middle of the extents, and the horizontal coordinates are
    // offsets from the grid's centre. For example, with Width 5 and EastSpacing 10, column 0 lies
    // at -20 and column 4 at +20, both times UnitFactor. The third coordinate grows with the row
    // number.
    const double y = (double(v.Z) - Extents.Mid()) * UnitFactor * Exaggeration;
    return {(v.X * EastSpacing - (Width - 1) * EastSpacing / 2) * UnitFactor, double(float(y)),
            (v.Y * NorthSpacing - (Height - 1) * NorthSpacing / 2) * UnitFactor};
}

Vector3D TAdaptiveGeometry::Bottom(const TGridVertex& v) const
{
    // Every bottom vertex gets the same height, BaseDepth below the lowest sample, scaled and
    // exaggerated like the top.
    const double y = (Extents.Min - BaseDepth - Extents.Mid()) * UnitFactor * Exaggeration;
    return {(v.X * EastSpacing - (Width - 1) * EastSpacing / 2) * UnitFactor, double(float(y)),
            (v.Y * NorthSpacing - (Height - 1) * NorthSpacing / 2) * UnitFactor};
}

namespace {

// Triangles go to the mesh in runs of this many, so the corner list stays small.
constexpr size_t RunTriangles = 65536;

// Adds triangles whose corners `corner(t, k)` gives, in runs.
template <typename TCorner> void AddRuns(TGLMesh& mesh, size_t triangles, uint32_t color, const TCorner& corner)
{
    std::vector<Vector3D> corners;
    corners.reserve(3 * std::min(triangles, RunTriangles));
    // For example, 150000 triangles make runs of 65536, 65536 and 18928, and the corner buffer is
    // reused for each run.
    for (size_t first = 0; first < triangles; first += RunTriangles) {
        corners.clear();
        const size_t last = std::min(triangles, first + RunTriangles);
        for (size_t t = first; t < last; ++t)
            for (int k = 0; k < 3; ++k)
                corners.push_back(corner(t, k));
        mesh.AddTriangles(corners, color);
    }
}

// Whether the triangles cover the box of their vertices completely: they never overlap, so their
// area (exact, in integers) is the box's exactly when they do.
bool CoversItsBox(const TAdaptiveMesh& mesh, int32_t west, int32_t north, int32_t east, int32_t south)
{
    int64_t twiceArea = 0;
    for (size_t t = 0; t < mesh.TriangleCount(); ++t) {
        const TGridVertex& a = mesh.Vertices[mesh.Triangles[3 * t]];
        const TGridVertex& b = mesh.Vertices[mesh.Triangles[3 * t + 1]];
        const TGridVertex& c = mesh.Vertices[mesh.Triangles[3 * t + 2]];
        // Twice a triangle's area is the absolute cross product of two of its edges, in int64. A
        // box from column 0 to 4 and row 0 to 3 needs a total of 2*4*3 = 24.
        twiceArea += std::llabs(int64_t(b.X - a.X) * (c.Y - a.Y) - int64_t(b.Y - a.Y) * (c.X - a.X));
    }
    return twiceArea == 2 * int64_t(east - west) * int64_t(south - north);
}

} // namespace

void AddAdaptiveSurface(const TAdaptiveMesh& mesh, const TAdaptiveGeometry& geometry, TGLMesh& terrain)
{
    // Each vertex is placed once, and the corners then look up this table instead of calling Top
    // again for every corner.
    std::vector<Vector3D> top(mesh.Vertices.size());
    for (size_t v = 0; v < top.size(); ++v)
        top[v] = geometry.Top(mesh.Vertices[v]);
    terrain.Reserve(terrain.FaceCount() + int32_t(mesh.TriangleCount()));
    AddRuns(terrain, mesh.TriangleCount(), TerrainColor,
            [&](size_t t, int k) { return top[mesh.Triangles[3 * t + size_t(k)]]; });
}

void AddAdaptiveBase(const TAdaptiveMesh& mesh, const TAdaptiveGeometry& geometry, TGLMesh& base)
{
    if (mesh.TriangleCount() == 0)
        return;
    // The box is in grid coordinates, so north is the smallest row and south the largest.
    int32_t west = INT32_MAX, east = INT32_MIN, north = INT32_MAX, south = INT32_MIN;
    for (const TGridVertex& v : mesh.Vertices) {
        west = std::min(west, v.X);
        east = std::max(east, v.X);
        north = std::min(north, v.Y);
        south = std::max(south, v.Y);
    }
    const std::vector<std::pair<uint32_t, uint32_t>> rim = BoundaryEdges(mesh);
    // A mesh that fills its box gets a floor of two triangles. Otherwise the floor is a reversed
    // copy of every surface triangle, so that it follows holes and a ragged edge exactly as the
    // walls do.
    const bool wholeBox = CoversItsBox(mesh, west, north, east, south);
    base.Reserve(base.FaceCount() + int32_t((wholeBox ? 2 : mesh.TriangleCount()) + 2 * rim.size()));
    const auto t = [&](uint32_t v) { return geometry.Top(mesh.Vertices[v]); };
    const auto b = [&](uint32_t v) { return geometry.Bottom(mesh.Vertices[v]); };
    // The floor, facing down.
    if (wholeBox) {
        const auto corner = [&](int32_t x, int32_t y) { return geometry.Bottom({x, y, 0.0f}); };
        // The two triangles split the box along its diagonal from (west, north) to (east, south).
        base.AddTriangle(corner(west, south), corner(west, north), corner(east, south), BaseColor);
        base.AddTriangle(corner(west, north), corner(east, north), corner(east, south), BaseColor);
    } else {
        std::vector<Vector3D> bottom(mesh.Vertices.size());
        for (size_t v = 0; v < bottom.size(); ++v)
            bottom[v] = geometry.Bottom(mesh.Vertices[v]);
        AddRuns(base, mesh.TriangleCount(), BaseColor, [&](size_t f, int k) {
            // Swapping the second and third corners reverses each triangle, so the floor copy
            // faces down.
            static constexpr int Reversed[3] = {0, 2, 1};
            return bottom[mesh.Triangles[3 * f + size_t(Reversed[k])]];
        });
    }
    // The surface lies left of a boundary edge a -> b, so its wall faces right: outwards.
    for (const auto& [a, c] : rim) {
        base.AddTriangle(t(a), b(a), b(c), BaseColor);
        base.AddTriangle(t(a), b(c), t(c), BaseColor);
    }
}

void FillAdaptiveTerrain(const TAdaptiveMesh& mesh, const TAdaptiveTerrainSource& source,
                         const TTerrainSettings& settings, TGLMesh& terrain, TGLMesh& base,
                         const TConvertProgress& progress)
{
    const auto action = [&](const std::string& text) {
        if (progress.Action)
            progress.Action(text);
    };
    if (mesh.TriangleCount() == 0)
        throw EKorvelaError(EmptyAdaptiveMeshMessage);
    // The cap is on the index count, three per triangle, so at most about 715 million triangles
    // pass. This matches the int32_t face counts given to Reserve.
    if (mesh.Triangles.size() > size_t(std::numeric_limits<int32_t>::max()))
        throw EKorvelaError("The adaptive mesh has too many triangles for the scene (" +
                            std::to_string(mesh.TriangleCount()) + ").");
    const TAdaptiveGeometry geometry = AdaptiveGeometry(source, settings);
    action("Resetting Scene");
    if (progress.ResetScene)
        progress.ResetScene();
    action("Allocating Memory");
    terrain.ResetAll();
    base.ResetAll();
    action("Converting Points");
    // Without DrawBase, `base` stays empty after its reset.
    if (settings.DrawBase)
        AddAdaptiveBase(mesh, geometry, base);
    AddAdaptiveSurface(mesh, geometry, terrain);

    // Vertex normals from the corners of each vertex: a counting sort of the corners by vertex.
    action("Setting Vertices Normals");
    terrain.CalcNormals(false, TerrainSmoothingAngle);
    // starts[v + 1] first counts the corners of vertex v, and the running sum then turns the
    // counts into each vertex's first slot in `grouped`. For example, triangles {0,1,2, 0,2,3}
    // give counts 2,1,2,1 and starts 0,2,3,5,6; vertex 0's corners, 0 and 3, fill grouped[0] and
    // grouped[1].
    std::vector<int32_t> starts(mesh.Vertices.size() + 1, 0);
    for (const uint32_t v : mesh.Triangles)
        ++starts[size_t(v) + 1];
    for (size_t v = 0; v < mesh.Vertices.size(); ++v)
        starts[v + 1] += starts[v];
    // Each vertex's next free slot starts at its first slot and moves on as a corner is placed, so
    // a vertex's corners keep ascending order.
    std::vector<int32_t> next(starts.begin(), starts.end() - 1);
    std::vector<int32_t> grouped(mesh.Triangles.size());
    for (size_t k = 0; k < mesh.Triangles.size(); ++k)
        grouped[size_t(next[mesh.Triangles[k]]++)] = int32_t(k);
    terrain.SmoothVertexNormals(starts, grouped, TerrainSmoothingAngle);
    action("Done");
}

TAdaptiveTerrainResult ConvertAdaptiveTerrain(const TAdaptiveTerrainSource& source, const TTerrainSettings& settings,
                                              const TAdaptiveLimits& limits, TGLMesh& terrain, TGLMesh& base,
                                              const TConvertProgress& progress)
{
    if (progress.Point)
        progress.Point("0");
    // A grid with no valid sample is refused before any meshing work.
    if (!RasterExtents(source.Grid).Valid())
        throw EKorvelaError(NoValidSampleMessage);
    if (progress.Action)
        progress.Action("Building Adaptive Mesh");
    // This callback only reports the count and always returns true, so the build is never stopped
    // early from here.
    const TAdaptiveMesh mesh = BuildAdaptiveMesh(source.Grid, limits, [&](int64_t triangles) {
        if (progress.Point)
            progress.Point(std::to_string(triangles));
        return true;
    });
    // A grid with data can still give no triangles, for example one row or one column, or samples
    // too scattered for any triangle to cover data only.
    if (mesh.TriangleCount() == 0)
        throw EKorvelaError(EmptyAdaptiveMeshMessage);
    if (progress.Action)
        progress.Action("Measuring Error");
    TAdaptiveTerrainResult result;
    result.Triangles = int64_t(mesh.TriangleCount());
    result.Vertices = int64_t(mesh.Vertices.size());
    // The error is measured against the full grid before the mesh is turned into scene geometry.
    result.Error = MeasureMeshError(source.Grid, mesh.Vertices, mesh.Triangles);
    if (progress.Point)
        progress.Point(std::to_string(result.Triangles));
    FillAdaptiveTerrain(mesh, source, settings, terrain, base, progress);
    return result;
}

} // namespace kv
