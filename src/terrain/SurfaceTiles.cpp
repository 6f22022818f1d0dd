/*
 * Cuts a print surface into a grid of tiles. CutIntoTiles takes the surface's footprint and spaces
 * cut lines evenly across it. It splits first along x, then along y, so every resulting triangle
 * lies in one tile. Each piece is placed by its centroid, the pieces are grouped per tile by a
 * counting sort, and each tile numbers its own vertices. SplitAlong shares each crossing vertex
 * between the two triangles on an edge through a map keyed by edge and cut. FewestTilesThatFit
 * tries every tiling up to 100 by 100 against TileFitsBed.
 */
#include "terrain/SurfaceTiles.h"

#include "platform/KVError.h"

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

// A corner of a polygon being cut: its position and its vertex in the output surface.
struct TCorner {
    // P is the position; V is the vertex number in the output surface.
    TPoint3 P;
    uint32_t V;
};

// A triangle's piece between two parallel lines has at most five corners.
struct TPolygon {
    std::array<TCorner, 8> Corners;
    size_t Size = 0;
    void Add(const TCorner& c) { Corners[Size++] = c; }
};

// Where the edge p-q crosses coordinate `axis` = cut, computed from the edge's endpoints in one
// fixed order.
TPoint3 Crossing(const TPoint3& p, const TPoint3& q, int axis, float cut)
{
    // The endpoints are put in lexicographic order, so p-q and q-p, as the two triangles on an
    // edge see it, give the same point to the bit.
    const TPoint3& a = p < q ? p : q;
    const TPoint3& b = p < q ? q : p;
    // Called only when the endpoints lie strictly on opposite sides of the cut, so the divisor is
    // nonzero; for a = 2, b = 6 and a cut at 3, t = 0.25.
    const double t = (double(cut) - a[size_t(axis)]) / (double(b[size_t(axis)]) - a[size_t(axis)]);
    TPoint3 result;
    for (size_t k = 0; k < 3; ++k)
        result[k] = float(a[k] + t * (double(b[k]) - a[k]));
    // Setting the cut coordinate exactly keeps the point on the line despite rounding in the
    // interpolation.
    result[size_t(axis)] = cut;
    return result;
}

struct TEdgeKey {
    // The edge's two vertex numbers, smaller first, and the index of the cut line.
    uint32_t Low, High, Cut;
    bool operator==(const TEdgeKey&) const = default;
};

struct TEdgeHash {
    size_t operator()(const TEdgeKey& k) const
    {
        // Each field is multiplied by its own odd 64-bit constant, the products are XORed, and the
        // high bits are folded down.
        const uint64_t h = (uint64_t(k.Low) * 0x9E3779B97F4A7C15ull) ^ (uint64_t(k.High) * 0xBF58476D1CE4E5B9ull) ^
                           (uint64_t(k.Cut) * 0x94D049BB133111EBull);
        return size_t(h ^ (h >> 31));
    }
};

// Every triangle split along the lines coordinate `axis` = cuts[k] (ascending) that cross it. The
// input's vertices keep their numbers; each edge's crossing with a line becomes one new vertex,
// made once and shared by both triangles on the edge, so the pieces stay joined.
TPrintSurface SplitAlong(const TPrintSurface& in, int axis, std::span<const float> cuts)
{
    TPrintSurface out;
    // Input vertices keep their numbers; crossings are appended after them.
    out.Vertices = in.Vertices;
    out.Triangles.reserve(in.Triangles.size());
    out.Source.reserve(in.Source.size());
    std::unordered_map<TEdgeKey, uint32_t, TEdgeHash> crossings;
    const auto crossing = [&](const TCorner& p, const TCorner& q, uint32_t cut) {
        const TEdgeKey key{std::min(p.V, q.V), std::max(p.V, q.V), cut};
        // A crossing seen before reuses its number; the position is recomputed but equal, and is
        // appended only the first time.
        const auto [it, added] = crossings.try_emplace(key, uint32_t(out.VertexCount()));
        TCorner c{Crossing(p.P, q.P, axis, cuts[cut]), it->second};
        if (added)
            out.Vertices.insert(out.Vertices.end(), c.P.begin(), c.P.end());
        return c;
    };
    // A triangle clipped by parallel lines stays convex, so a fan from corner 0 covers it; fewer
    // than three corners emit nothing.
    const auto emit = [&](const TPolygon& polygon, int32_t source) {
        for (size_t k = 1; k + 1 < polygon.Size; ++k) {
            out.Triangles.insert(out.Triangles.end(),
                                 {polygon.Corners[0].V, polygon.Corners[k].V, polygon.Corners[k + 1].V});
            out.Source.push_back(source);
        }
    };
    const auto corner = [&](uint32_t v) {
        return TCorner{{in.Vertices[3 * v], in.Vertices[3 * v + 1], in.Vertices[3 * v + 2]}, v};
    };
    for (size_t t = 0; t < in.TriangleCount(); ++t) {
        TPolygon polygon;
        for (size_t k = 0; k < 3; ++k)
            polygon.Add(corner(in.Triangles[3 * t + k]));
        const float low = std::min({polygon.Corners[0].P[size_t(axis)], polygon.Corners[1].P[size_t(axis)],
                                    polygon.Corners[2].P[size_t(axis)]});
        const float high = std::max({polygon.Corners[0].P[size_t(axis)], polygon.Corners[1].P[size_t(axis)],
                                     polygon.Corners[2].P[size_t(axis)]});
        // Only cuts strictly inside (low, high) split the triangle; one that touches a line at a
        // vertex or along an edge stays whole.
        const auto first = uint32_t(std::upper_bound(cuts.begin(), cuts.end(), low) - cuts.begin());
        for (uint32_t cut = first; cut < cuts.size() && cuts[cut] < high; ++cut) {
            TPolygon below, above;
            // A corner on the line goes to both sides; a crossing is added only where an edge
            // strictly straddles the line.
            for (size_t k = 0; k < polygon.Size; ++k) {
                const TCorner& p = polygon.Corners[k];
                const TCorner& q = polygon.Corners[(k + 1) % polygon.Size];
                const float pc = p.P[size_t(axis)], qc = q.P[size_t(axis)];
                if (pc <= cuts[cut])
                    below.Add(p);
                if (pc >= cuts[cut])
                    above.Add(p);
                if ((pc < cuts[cut] && qc > cuts[cut]) || (pc > cuts[cut] && qc < cuts[cut])) {
                    const TCorner c = crossing(p, q, cut);
                    below.Add(c);
                    above.Add(c);
                }
            }
            emit(below, in.Source[t]);
            // Cuts ascend, so later cuts only need the part above this one.
            polygon = above;
        }
        emit(polygon, in.Source[t]);
    }
    return out;
}

// parts - 1 inner lines: low 0, high 10 and 4 parts give 2.5, 5 and 7.5; one part gives none.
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
    // Stops at the last whole triple and ignores leftover floats.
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
    // The y pass splits the pieces the x pass made, so no triangle crosses any line afterwards.
    const TPrintSurface split = SplitAlong(SplitAlong(surface, 0, xCuts), 1, yCuts);

    // Each piece lies within one tile; its centre says which. Tiles take their pieces in order and
    // number their own vertices.
    const size_t tileCount = size_t(tiling.Columns) * size_t(tiling.Rows);
    std::vector<uint32_t> tileOf(split.TriangleCount());
    for (size_t t = 0; t < split.TriangleCount(); ++t) {
        float cx = 0, cy = 0;
        for (size_t k = 0; k < 3; ++k) {
            const float* v = split.Vertices.data() + 3 * split.Triangles[3 * t + k];
            cx += v[0] / 3;
            cy += v[1] / 3;
        }
        const auto column = size_t(std::upper_bound(xCuts.begin(), xCuts.end(), cx) - xCuts.begin());
        const auto fromSouth = size_t(std::upper_bound(yCuts.begin(), yCuts.end(), cy) - yCuts.begin());
        // Rows count from the north: with 3 rows, the southernmost strip (fromSouth 0) is row 2.
        tileOf[t] = uint32_t((size_t(tiling.Rows) - 1 - fromSouth) * size_t(tiling.Columns) + column);
    }
    // A counting sort: start[k] is where tile k's pieces begin in order, and pieces keep their
    // original order within a tile.
    std::vector<size_t> start(tileCount + 1, 0);
    for (const uint32_t tile : tileOf)
        ++start[tile + 1];
    for (size_t k = 0; k < tileCount; ++k)
        start[k + 1] += start[k];
    std::vector<uint32_t> order(tileOf.size());
    std::vector<size_t> next(start.begin(), start.end() - 1);
    for (size_t t = 0; t < tileOf.size(); ++t)
        order[next[tileOf[t]]++] = uint32_t(t);

    std::vector<TPrintSurface> tiles(tileCount);
    // stamp holds the last tile that numbered a vertex, so local needs no clearing between tiles;
    // UINT32_MAX is never a tile index, since there are at most 10000 tiles.
    std::vector<uint32_t> local(split.VertexCount()), stamp(split.VertexCount(), UINT32_MAX);
    for (uint32_t tile = 0; tile < tileCount; ++tile) {
        TPrintSurface& piece = tiles[tile];
        for (size_t k = start[tile]; k < start[tile + 1]; ++k) {
            const uint32_t t = order[k];
            for (size_t c = 0; c < 3; ++c) {
                const uint32_t v = split.Triangles[3 * t + c];
                if (stamp[v] != tile) {
                    stamp[v] = tile;
                    local[v] = uint32_t(piece.VertexCount());
                    piece.Vertices.insert(piece.Vertices.end(), split.Vertices.begin() + 3 * v,
                                          split.Vertices.begin() + 3 * v + 3);
                }
                piece.Triangles.push_back(local[v]);
            }
            piece.Source.push_back(split.Source[t]);
        }
    }
    return tiles;
}

bool TileFitsBed(double tileWidth, double tileDepth, double bedWidth, double bedDepth)
{
    return (tileWidth <= bedWidth && tileDepth <= bedDepth) || (tileWidth <= bedDepth && tileDepth <= bedWidth);
}

std::optional<TTiling> FewestTilesThatFit(double width, double depth, double bedWidth, double bedDepth)
{
    std::optional<TTiling> best;
    // Tries all 10000 tilings; columns run in the outer loop.
    for (int32_t columns = 1; columns <= MaxTilesAcross; ++columns)
        for (int32_t rows = 1; rows <= MaxTilesAcross; ++rows) {
            if (!TileFitsBed(width / columns, depth / rows, bedWidth, bedDepth))
                continue;
            const int64_t count = int64_t(columns) * rows;
            const int64_t bestCount = best ? int64_t(best->Columns) * best->Rows : INT64_MAX;
            // On equal counts the squarer tiling wins; on full ties the first found stays, so for
            // 6 tiles 2 columns by 3 rows beats 3 by 2.
            if (count < bestCount ||
                (count == bestCount && std::abs(columns - rows) < std::abs(best->Columns - best->Rows)))
                best = TTiling{columns, rows};
        }
    return best;
}

} // namespace kv
