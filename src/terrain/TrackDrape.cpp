/*
 * Puts GPS paths, given in metres east and south of the grid's first point, onto the terrain in
 * two ways. TSurfaceLocator sorts the mesh's triangles into a uniform grid over x and z. It then
 * finds the triangle under a point and interpolates its height. DrapeTrackLines clips each path
 * segment to the mesh's box, cuts it into short pieces and lifts each end onto the surface. It
 * stops after a fixed number of segments. RidgeRaise marks the samples near a path, and RaiseRidge
 * and RaiseRidgeInRaster add that raise to a print surface or to a raster in metres.
 */
#include "terrain/TrackDrape.h"

#include "terrain/PrintSurface.h"
#include "terrain/STLWriter.h"

#include <algorithm>
#include <cmath>

namespace kv {

namespace {

// At most this many line vertices for all paths: a long track on a fine mesh stays drawable.
constexpr int64_t MaxTrackSegments = 4'000'000;

// The squared distance from p to the segment a-b (metres).
double SegmentDistance2(const TTrackPoint& p, const TTrackPoint& a, const TTrackPoint& b)
{
    const double dx = b.East - a.East, dy = b.South - a.South;
    const double length2 = dx * dx + dy * dy;
    // t is where p projects onto the line, as a fraction of a-b. A zero-length segment uses t = 0,
    // which measures the distance to a. For example, with p (1,1), a (0,0) and b (2,0): t = 2/4 =
    // 0.5, the nearest point is (1,0), and the result is 1.
    double t = length2 > 0 ? ((p.East - a.East) * dx + (p.South - a.South) * dy) / length2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = a.East + t * dx - p.East, ey = a.South + t * dy - p.South;
    return ex * ex + ey * ey;
}

bool Placed(const TTrackPoint& p)
{
    // An unplaced point is NaN, so every segment that touches it is skipped and the path breaks
    // there.
    return std::isfinite(p.East) && std::isfinite(p.South);
}

struct TTrackBox {
    double East0, East1, South0, South1;
};

// Narrows [t0, t1] of the segment a-b to its part inside the box (Liang-Barsky); false when none.
bool ClipToBox(const TTrackPoint& a, const TTrackPoint& b, const TTrackBox& box, double& t0, double& t1)
{
    const double d[2] = {b.East - a.East, b.South - a.South};
    const double p[2] = {a.East, a.South};
    const double lo[2] = {box.East0, box.South0}, hi[2] = {box.East1, box.South1};
    for (int k = 0; k < 2; ++k) {
        // A segment parallel to this axis is either wholly inside the slab or wholly outside it.
        if (d[k] == 0) {
            if (p[k] < lo[k] || p[k] > hi[k])
                return false;
            continue;
        }
        // These are the t values where the segment crosses this axis's low and high bounds. For
        // example, a = (-1,0), b = (3,0) and east bounds 0 to 2 give 0.25 and 0.75.
        double ta = (lo[k] - p[k]) / d[k], tb = (hi[k] - p[k]) / d[k];
        if (ta > tb)
            std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
    }
    return t0 <= t1;
}

} // namespace

TTrackFrame TrackFrameOf(int32_t cols, int32_t rows, double eastSpacing, double northSpacing, double unitFactor)
{
    // The grid's centre in metres. For example, 101 columns 30 m apart give CX = 1500.
    return {(cols - 1) * eastSpacing / 2, (rows - 1) * northSpacing / 2, unitFactor};
}

double TrackLift(const TGLMesh& terrain)
{
    const Vector3D lo = terrain.GetExtentMin(), hi = terrain.GetExtentMax();
    // For example, a mesh 10000 units across gives a lift of 20.
    return 0.002 * std::max(hi.x - lo.x, hi.z - lo.z);
}

TSurfaceLocator::TSurfaceLocator(const TGLMesh& terrain)
{
    const auto corners = terrain.Vertices.Items();
    const size_t faces = corners.size() / 3;
    // Only whole triangles are kept: a trailing one or two corners are dropped.
    Corners_.assign(corners.begin(), corners.begin() + std::ptrdiff_t(3 * faces));
    if (faces == 0)
        return;
    double x0 = Corners_[0].x, x1 = x0, z0 = Corners_[0].z, z1 = z0;
    for (const Vector3D& v : Corners_) {
        x0 = std::min(x0, v.x), x1 = std::max(x1, v.x);
        z0 = std::min(z0, v.z), z1 = std::max(z1, v.z);
    }
    // Buckets about as large as a triangle, so each holds a few.
    const double area = std::max((x1 - x0) * (z1 - z0), 1e-30);
    // If each triangle is about half of an e by e square, then e = sqrt(2 x area / faces). For
    // example, 10000 square units with 20000 triangles gives 1.
    Edge_ = std::sqrt(2.0 * area / double(faces));
    Cell_ = std::max(Edge_, 1e-12);
    X0_ = x0, Z0_ = z0;
    // At most 4096 cells per axis, which bounds the bucket memory for very fine meshes.
    NX_ = std::clamp(int32_t((x1 - x0) / Cell_) + 1, 1, 4096);
    NZ_ = std::clamp(int32_t((z1 - z0) / Cell_) + 1, 1, 4096);
    // The cell is widened so that NX by NZ cells just cover the box. The tiny growth keeps the far
    // edge inside the last cell instead of one past it.
    Cell_ = std::max((x1 - x0) / NX_, (z1 - z0) / NZ_) * (1 + 1e-9) + 1e-12;
    // Gives the range of cells that a triangle's bounding box touches. A triangle is listed in
    // every one of them.
    const auto range = [&](size_t f, int32_t& i0, int32_t& i1, int32_t& k0, int32_t& k1) {
        const Vector3D* c = &Corners_[3 * f];
        const double lx = std::min({c[0].x, c[1].x, c[2].x}), hx = std::max({c[0].x, c[1].x, c[2].x});
        const double lz = std::min({c[0].z, c[1].z, c[2].z}), hz = std::max({c[0].z, c[1].z, c[2].z});
        i0 = std::clamp(int32_t((lx - X0_) / Cell_), 0, NX_ - 1),
        i1 = std::clamp(int32_t((hx - X0_) / Cell_), 0, NX_ - 1);
        k0 = std::clamp(int32_t((lz - Z0_) / Cell_), 0, NZ_ - 1),
        k1 = std::clamp(int32_t((hz - Z0_) / Cell_), 0, NZ_ - 1);
    };
    // A counting sort. Each bucket's count is stored one slot later, so the running sum leaves the
    // start of bucket b in slot b and the total in the last slot.
    std::vector<int32_t> counts(size_t(NX_) * size_t(NZ_) + 1, 0);
    int32_t i0, i1, k0, k1;
    for (size_t f = 0; f < faces; ++f) {
        range(f, i0, i1, k0, k1);
        for (int32_t k = k0; k <= k1; ++k)
            for (int32_t i = i0; i <= i1; ++i)
                ++counts[size_t(k) * size_t(NX_) + size_t(i) + 1];
    }
    for (size_t b = 1; b < counts.size(); ++b)
        counts[b] += counts[b - 1];
    BucketStart_ = counts;
    BucketFaces_.resize(size_t(counts.back()));
    // The second pass uses counts[b] as a write cursor. When it ends, each cursor has moved to the
    // next bucket's start.
    for (size_t f = 0; f < faces; ++f) {
        range(f, i0, i1, k0, k1);
        for (int32_t k = k0; k <= k1; ++k)
            for (int32_t i = i0; i <= i1; ++i)
                BucketFaces_[size_t(counts[size_t(k) * size_t(NX_) + size_t(i)]++)] = int32_t(f);
    }
}

bool TSurfaceLocator::HeightAt(double x, double z, double& y) const
{
    if (BucketStart_.empty())
        return false;
    // floor, not truncation: a point just below X0_ would truncate to 0 and be taken as inside.
    const int32_t i = int32_t(std::floor((x - X0_) / Cell_));
    const int32_t k = int32_t(std::floor((z - Z0_) / Cell_));
    if (i < 0 || k < 0 || i >= NX_ || k >= NZ_)
        return false;
    const size_t bucket = size_t(k) * size_t(NX_) + size_t(i);
    for (int32_t at = BucketStart_[bucket]; at < BucketStart_[bucket + 1]; ++at) {
        const Vector3D* c = &Corners_[3 * size_t(BucketFaces_[size_t(at)])];
        // Twice the signed area of the triangle in plan. Zero means it has no extent in plan, so
        // it cannot contain the point.
        const double d = (c[1].x - c[0].x) * (c[2].z - c[0].z) - (c[2].x - c[0].x) * (c[1].z - c[0].z);
        if (d == 0)
            continue;
        const double u = ((x - c[0].x) * (c[2].z - c[0].z) - (c[2].x - c[0].x) * (z - c[0].z)) / d;
        const double v = ((c[1].x - c[0].x) * (z - c[0].z) - (x - c[0].x) * (c[1].z - c[0].z)) / d;
        constexpr double slack = -1e-9;
        // Solving for (x, z) = c0 + u(c1 - c0) + v(c2 - c0) gives, for corners (0,0), (1,0), (0,1)
        // and point (0.25, 0.25), u = v = 0.25. The slack lets a point on a shared edge match
        // despite rounding. The first matching triangle wins.
        if (u >= slack && v >= slack && u + v <= 1 - slack) {
            y = c[0].y + u * (c[1].y - c[0].y) + v * (c[2].y - c[0].y);
            return true;
        }
    }
    return false;
}

int32_t DrapeTrackLines(const std::vector<TTrackPath>& paths, const TTrackFrame& frame, const TGLMesh& terrain,
                        double lift, TColor color, TGLLines& lines)
{
    lines.Clear();
    lines.SetName(TrackLinesName);
    const TSurfaceLocator surface(terrain);
    // Pieces a quarter of a typical triangle long follow the surface's bends closely. An empty
    // mesh keeps the default edge of 1 and finds no heights.
    const double step = surface.TypicalEdge() / 4;
    const TLineProperty property{3, false, 0, 1};
    int64_t budget = MaxTrackSegments;
    // The mesh's box in the paths' metres, a little larger so points on its rim count.
    const Vector3D lo = terrain.GetExtentMin(), hi = terrain.GetExtentMax();
    const double margin = 1e-6 * (1 + std::max(hi.x - lo.x, hi.z - lo.z));
    // The inverse of the scene mapping below: East = x / UnitFactor + CX.
    const TTrackBox box{(lo.x - margin) / frame.UnitFactor + frame.CX, (hi.x + margin) / frame.UnitFactor + frame.CX,
                        (lo.z - margin) / frame.UnitFactor + frame.CY, (hi.z + margin) / frame.UnitFactor + frame.CY};
    const auto scene = [&](const TTrackPoint& p, Vector3D& v) {
        v.x = (p.East - frame.CX) * frame.UnitFactor;
        v.z = (p.South - frame.CY) * frame.UnitFactor;
        if (!Placed(p) || !surface.HeightAt(v.x, v.z, v.y))
            return false;
        v.y += lift;
        return true;
    };
    for (const TTrackPath& path : paths)
        for (size_t k = 1; k < path.size() && budget > 0; ++k) {
            const TTrackPoint& a = path[k - 1];
            const TTrackPoint& b = path[k];
            if (!Placed(a) || !Placed(b))
                continue;
            // Only the part of the segment over the mesh's box is cut into pieces.
            double t0 = 0.0, t1 = 1.0;
            if (!ClipToBox(a, b, box, t0, t1))
                continue;
            const double length = std::hypot(b.East - a.East, b.South - a.South) * frame.UnitFactor * (t1 - t0);
            // For example, a clipped length of 10 with a step of 0.25 gives 40 pieces. Clamping to
            // the budget means the pieces of one segment can never exceed the remaining budget.
            const int64_t pieces = std::clamp<int64_t>(int64_t(std::ceil(length / step)), 1, budget);
            Vector3D from, to;
            // Each piece starts at the previous piece's end, so every point is placed only once.
            bool haveFrom = scene({a.East + t0 * (b.East - a.East), a.South + t0 * (b.South - a.South)}, from);
            for (int64_t s = 1; s <= pieces; ++s) {
                const double t = t0 + (t1 - t0) * double(s) / double(pieces);
                const bool haveTo = scene({a.East + t * (b.East - a.East), a.South + t * (b.South - a.South)}, to);
                // A piece is drawn only when both ends lie over a triangle, which leaves gaps over
                // voids and outside the mesh.
                if (haveFrom && haveTo) {
                    lines.AddSegment(from, to, color, property);
                    --budget;
                }
                from = to;
                haveFrom = haveTo;
            }
        }
    // `lines` was emptied first, so this is the number of segments added here.
    return lines.SegmentCount();
}

std::vector<float> RidgeRaise(const TRidgeGrid& samples, const TTrackRidge& ridge, double scale, bool millimetres)
{
    const int32_t nx = samples.NX, ny = samples.NY;
    std::vector<float> raise(size_t(nx) * size_t(ny), 0.0f);
    // The solid's unit is millimetres when a print size is given; otherwise it is metres, so 1 mm
    // is 0.001.
    const double unitsPerMM = millimetres ? 1.0 : 0.001;
    const double height = ridge.HeightMM * unitsPerMM;
    // Half the width in metres of ground, never less than half a sample diagonal.
    const double half = std::max(ridge.WidthMM * unitsPerMM / 2 / scale, std::hypot(samples.StepX, samples.StepY) / 2);
    const double half2 = half * half;
    for (const TTrackPath& path : ridge.Paths)
        for (size_t k = 0; k < path.size(); ++k) {
            const TTrackPoint& a = path[k];
            // The last point pairs with itself, so a one-point path still raises a dot.
            const TTrackPoint& b = k + 1 < path.size() ? path[k + 1] : path[k];
            if (!Placed(a) || !Placed(b))
                continue;
            // The samples around the segment, clamped before any conversion (a point may lie far away).
            const auto index = [](double v, int32_t last) { return int32_t(std::clamp(v, -1.0, double(last) + 1)); };
            // Clamping to -1 or n+1 before the int conversion keeps a far point from overflowing.
            // When the range lies wholly off the grid, i0 > i1 and no sample is visited.
            const int32_t i0 = std::max(0, index(std::floor((std::min(a.East, b.East) - half) / samples.StepX), nx));
            const int32_t i1 =
                std::min(nx - 1, index(std::ceil((std::max(a.East, b.East) + half) / samples.StepX), nx));
            const int32_t j0 = std::max(0, index(std::floor((std::min(a.South, b.South) - half) / samples.StepY), ny));
            const int32_t j1 =
                std::min(ny - 1, index(std::ceil((std::max(a.South, b.South) + half) / samples.StepY), ny));
            // Sample (i, j) lies at i x StepX east and j x StepY south. The raise is assigned, not
            // added, so paths that cross do not stack.
            for (int32_t j = j0; j <= j1; ++j)
                for (int32_t i = i0; i <= i1; ++i)
                    if (SegmentDistance2({i * samples.StepX, j * samples.StepY}, a, b) <= half2)
                        raise[size_t(j) * size_t(nx) + size_t(i)] = float(height);
        }
    return raise;
}

void RaiseRidge(TPrintSurface& surface, const TTerrainSamples& samples, const TTrackRidge& ridge,
                const TPrintOptions& options)
{
    const int32_t nx = samples.Counts.NX, ny = samples.Counts.NY;
    const double scale = SolidScale((nx - 1) * samples.StepX, (ny - 1) * samples.StepY, samples.Extents.Min,
                                    samples.Extents.Max, options)
                             .Scale;
    // The raise is in the same unit as the surface's z: millimetres of print, or metres.
    const std::vector<float> raise =
        RidgeRaise({nx, ny, samples.StepX, samples.StepY}, ridge, scale, options.PrintSizeMM.has_value());
    // Vertex k of the even surface is sample k.
    for (size_t k = 0; k < raise.size() && 3 * k + 2 < surface.Vertices.size(); ++k)
        surface.Vertices[3 * k + 2] += raise[k];
}

TElevationExtents RaiseRidgeInRaster(TElevationRaster& raster, double eastSpacing, double northSpacing,
                                     const TTrackRidge& ridge, const TPrintOptions& options)
{
    TElevationExtents heights;
    for (const float z : raster.Cells)
        if (std::isfinite(z)) {
            heights.Min = std::min(heights.Min, double(z));
            heights.Max = std::max(heights.Max, double(z));
        }
    // With no finite cell, or fewer than two columns or rows, the raster is returned unchanged.
    if (!heights.Valid() || raster.Width < 2 || raster.Height < 2)
        return heights; // nothing the mesher could raise
    const TSolidScale solid = SolidScale((raster.Width - 1) * eastSpacing, (raster.Height - 1) * northSpacing,
                                         heights.Min, heights.Max, options);
    // A non-finite cell stays non-finite after the addition, so voids are not filled by the ridge.
    const std::vector<float> raise = RidgeRaise({raster.Width, raster.Height, eastSpacing, northSpacing}, ridge,
                                                solid.Scale, options.PrintSizeMM.has_value());
    // The solid's unit a metre of height: its z is base + (height - lowest) x exaggeration.
    for (size_t k = 0; k < raise.size(); ++k)
        raster.Cells[k] += float(raise[k] / solid.Exaggeration);
    return heights;
}

} // namespace kv
