#include "terrain/SurfaceTiles.h"

#include "platform/KVError.h"
#include "terrain/detail/CornerKey.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <span>
#include <unordered_map>

namespace kv {

namespace {

using TPoint3 = std::array<float, 3>;

constexpr int32_t MaxTilesAcross = 100;

// A surface being rebuilt from polygons: corners equal to the bit are one vertex.
class TWeldedSurface {
public:
    uint32_t Vertex(const TPoint3& p)
    {
        const auto [it, added] = Index_.try_emplace(detail::CornerKey(p[0], p[1], p[2]), uint32_t(Index_.size()));
        if (added)
            Surface.Vertices.insert(Surface.Vertices.end(), {p[0] + 0.0f, p[1] + 0.0f, p[2] + 0.0f});
        return it->second;
    }
    // A convex polygon, counter-clockwise from above, as a fan from its first corner.
    void AddPolygon(std::span<const TPoint3> polygon, int32_t source)
    {
        std::vector<uint32_t> v;
        for (const TPoint3& p : polygon) {
            const uint32_t k = Vertex(p);
            if (v.empty() || v.back() != k)
                v.push_back(k);
        }
        while (v.size() > 1 && v.back() == v.front())
            v.pop_back();
        for (size_t k = 1; k + 1 < v.size(); ++k) {
            Surface.Triangles.insert(Surface.Triangles.end(), {v[0], v[k], v[k + 1]});
            Surface.Source.push_back(source);
        }
    }
    TPrintSurface Surface;

private:
    std::unordered_map<detail::TCornerKey, uint32_t, detail::TCornerHash> Index_;
};

// Where the edge p-q crosses coordinate `axis` = cut; computed from the edge's endpoints in one
// fixed order, so the two triangles sharing the edge get the same point.
TPoint3 Crossing(const TPoint3& p, const TPoint3& q, int axis, float cut)
{
    const TPoint3& a = p < q ? p : q;
    const TPoint3& b = p < q ? q : p;
    const double t = (double(cut) - a[size_t(axis)]) / (double(b[size_t(axis)]) - a[size_t(axis)]);
    TPoint3 result;
    for (size_t k = 0; k < 3; ++k)
        result[k] = float(a[k] + t * (double(b[k]) - a[k]));
    result[size_t(axis)] = cut;
    return result;
}

// Every triangle split along the lines coordinate `axis` = cuts[k] (ascending) that cross it.
TPrintSurface SplitAlong(const TPrintSurface& in, int axis, std::span<const float> cuts)
{
    TWeldedSurface out;
    out.Surface.Vertices.reserve(in.Vertices.size());
    const auto point = [&](uint32_t v) {
        return TPoint3{in.Vertices[3 * v], in.Vertices[3 * v + 1], in.Vertices[3 * v + 2]};
    };
    std::vector<TPoint3> polygon, below, above;
    for (size_t t = 0; t < in.TriangleCount(); ++t) {
        polygon = {point(in.Triangles[3 * t]), point(in.Triangles[3 * t + 1]), point(in.Triangles[3 * t + 2])};
        for (const float cut : cuts) {
            below.clear();
            above.clear();
            for (size_t k = 0; k < polygon.size(); ++k) {
                const TPoint3& p = polygon[k];
                const TPoint3& q = polygon[(k + 1) % polygon.size()];
                const float pc = p[size_t(axis)], qc = q[size_t(axis)];
                if (pc <= cut)
                    below.push_back(p);
                if (pc >= cut)
                    above.push_back(p);
                if ((pc < cut && qc > cut) || (pc > cut && qc < cut)) {
                    const TPoint3 crossing = Crossing(p, q, axis, cut);
                    below.push_back(crossing);
                    above.push_back(crossing);
                }
            }
            if (below.size() >= 3 && above.size() >= 3) {
                out.AddPolygon(below, in.Source[t]);
                polygon.swap(above);
            } else if (below.size() >= 3) {
                break; // wholly below this cut, and so below the later ones
            }
        }
        out.AddPolygon(polygon, in.Source[t]);
    }
    return std::move(out.Surface);
}

std::vector<float> Cuts(float low, float high, int32_t parts)
{
    std::vector<float> cuts;
    for (int32_t k = 1; k < parts; ++k)
        cuts.push_back(float(low + (double(high) - low) * k / parts));
    return cuts;
}

} // namespace

TSurfaceBox FootprintOf(std::span<const float> coordinates)
{
    if (coordinates.size() < 3)
        return {};
    TSurfaceBox box{coordinates[0], coordinates[1], coordinates[0], coordinates[1]};
    for (size_t k = 0; k + 2 < coordinates.size(); k += 3) {
        box.West = std::min(box.West, coordinates[k]);
        box.East = std::max(box.East, coordinates[k]);
        box.South = std::min(box.South, coordinates[k + 1]);
        box.North = std::max(box.North, coordinates[k + 1]);
    }
    return box;
}

std::vector<TPrintSurface> CutIntoTiles(const TPrintSurface& surface, const TTiling& tiling)
{
    if (tiling.Columns < 1 || tiling.Rows < 1 || tiling.Columns > MaxTilesAcross || tiling.Rows > MaxTilesAcross)
        throw EKorvelaError("A print is cut into 1 to " + std::to_string(MaxTilesAcross) +
                            " tiles in each direction, found " + std::to_string(tiling.Columns) + " x " +
                            std::to_string(tiling.Rows) + ".");
    const TSurfaceBox box = FootprintOf(surface.Vertices);
    const std::vector<float> xCuts = Cuts(box.West, box.East, tiling.Columns);
    const std::vector<float> yCuts = Cuts(box.South, box.North, tiling.Rows);
    const TPrintSurface split = SplitAlong(SplitAlong(surface, 0, xCuts), 1, yCuts);

    // Each piece lies within one tile; its centre says which.
    std::vector<TWeldedSurface> tiles(size_t(tiling.Columns) * size_t(tiling.Rows));
    for (size_t t = 0; t < split.TriangleCount(); ++t) {
        std::array<TPoint3, 3> corners;
        float cx = 0, cy = 0;
        for (size_t k = 0; k < 3; ++k) {
            const float* v = split.Vertices.data() + 3 * split.Triangles[3 * t + k];
            corners[k] = {v[0], v[1], v[2]};
            cx += v[0] / 3;
            cy += v[1] / 3;
        }
        const auto column = int32_t(std::upper_bound(xCuts.begin(), xCuts.end(), cx) - xCuts.begin());
        const auto fromSouth = int32_t(std::upper_bound(yCuts.begin(), yCuts.end(), cy) - yCuts.begin());
        const int32_t row = tiling.Rows - 1 - fromSouth;
        tiles[size_t(row) * size_t(tiling.Columns) + size_t(column)].AddPolygon(corners, split.Source[t]);
    }
    std::vector<TPrintSurface> result;
    result.reserve(tiles.size());
    for (TWeldedSurface& tile : tiles)
        result.push_back(std::move(tile.Surface));
    return result;
}

bool TileFitsBed(double tileWidth, double tileDepth, double bedWidth, double bedDepth)
{
    return (tileWidth <= bedWidth && tileDepth <= bedDepth) || (tileWidth <= bedDepth && tileDepth <= bedWidth);
}

std::optional<TTiling> FewestTilesThatFit(double width, double depth, double bedWidth, double bedDepth)
{
    std::optional<TTiling> best;
    for (int32_t columns = 1; columns <= MaxTilesAcross; ++columns)
        for (int32_t rows = 1; rows <= MaxTilesAcross; ++rows) {
            if (!TileFitsBed(width / columns, depth / rows, bedWidth, bedDepth))
                continue;
            const int64_t count = int64_t(columns) * rows;
            const int64_t bestCount = best ? int64_t(best->Columns) * best->Rows : INT64_MAX;
            if (count < bestCount ||
                (count == bestCount && std::abs(columns - rows) < std::abs(best->Columns - best->Rows)))
                best = TTiling{columns, rows};
        }
    return best;
}

} // namespace kv
