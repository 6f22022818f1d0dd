#include "GreedyMesher.h"

#include "RowError.h"
#include "TriangleRaster.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

namespace kv::detail {

TGreedyMesher::TGreedyMesher(const TElevationGridView& grid, const TGridFacts& facts, int32_t x0, int32_t x1,
                             bool westSeam, bool eastSeam, size_t expectedTriangles)
    : Grid_(grid), Facts_(facts), EastColumn_(x1)
{
    Mesh_.Reserve(expectedTriangles / 2 + 8, expectedTriangles + 8);
    Heap_.Reserve(expectedTriangles + 8);
    const int32_t bottom = grid.Height - 1;
    if (westSeam) {
        WestSeam_ = x0;
        WestSeamHas_.assign(size_t(grid.Height), 0);
        WestSeamHas_.front() = WestSeamHas_.back() = 1;
    }
    if (eastSeam) {
        EastSeam_ = x1;
        EastSeamHas_.assign(size_t(grid.Height), 0);
        EastSeamHas_.front() = EastSeamHas_.back() = 1;
    }
    Mesh_.StartQuad({x0, 0}, {x1, 0}, {x1, bottom}, {x0, bottom});
    Heap_.Resize(Mesh_.TriangleCount());
    for (int32_t t = 0; t < int32_t(Mesh_.TriangleCount()); ++t)
        Scan(t);
}

void TGreedyMesher::SetCandidate(int32_t t, double key, TPoint p, bool kept)
{
    TTriangleState& state = Heap_.State(t);
    state.Candidate = p;
    if (key > 0)
        Heap_.Set(t, key);
    else
        Heap_.Remove(t);
    Kept_ += int64_t(kept) - int64_t(state.Kept);
    state.Kept = kept;
}

void TGreedyMesher::Scan(int32_t t)
{
    const TPoint a = Mesh_.CornerPoint(3 * t);
    const TPoint b = Mesh_.CornerPoint(3 * t + 1);
    const TPoint c = Mesh_.CornerPoint(3 * t + 2);
    if (!Facts_.HasVoids) {
        ScanData(t, a, b, c);
        return;
    }
    int64_t samples = 0;
    int64_t voids = 0;
    ForEachSpan(a, b, c, [&](int32_t y, int32_t x0, int32_t x1) {
        const float* row = Grid_.Cells + size_t(y) * size_t(Grid_.Width);
        samples += x1 - x0 + 1;
        for (int32_t x = x0; x <= x1; ++x)
            voids += Grid_.IsVoid(row[x]);
    });
    if (voids == 0)
        ScanData(t, a, b, c);
    else if (voids == samples)
        SetCandidate(t, 0, {}, false);
    else
        ScanMixed(t, a, b, c);
}

// Every sample holds data: the candidate is the sample farthest from the plane. Each row's worst
// is found in single precision first; only the rows that may hold the triangle's worst are then
// scanned in double precision, which alone decides the candidate and its error.
void TGreedyMesher::ScanData(int32_t t, TPoint a, TPoint b, TPoint c)
{
    const TPlane plane(a, Grid_.At(a.X, a.Y), b, Grid_.At(b.X, b.Y), c, Grid_.At(c.X, c.Y));
    double worst = Facts_.Negligible;
    TPoint where{-1, -1};
    auto exact = [&](int32_t y, int32_t x0, int32_t x1) {
        const float* row = Grid_.Cells + size_t(y) * size_t(Grid_.Width);
        const double start = plane.RowStart(y);
        for (int32_t x = x0; x <= x1; ++x) {
            const double error = std::fabs(double(row[x]) - (start + plane.DZDX * x));
            if (error > worst) {
                worst = error;
                where = {x, y};
            }
        }
    };
    if (std::max({a.X, b.X, c.X}) - std::min({a.X, b.X, c.X}) < 16) {
        // Rows too short for the vector pass to pay.
        ForEachSpan(a, b, c, [&](int32_t y, int32_t x0, int32_t x1) { exact(y, x0, x1); });
        SetCandidate(t, where.X < 0 ? 0.0 : worst, where, true);
        return;
    }
    Rows_.clear();
    float quickWorst = 0;
    ForEachSpan(a, b, c, [&](int32_t y, int32_t x0, int32_t x1) {
        const float* row = Grid_.Cells + size_t(y) * size_t(Grid_.Width);
        const double start = plane.RowStart(y) + plane.DZDX * x0;
        const float quick = RowMaxError(row + x0, x1 - x0 + 1, float(start), float(plane.DZDX));
        quickWorst = std::max(quickWorst, quick);
        Rows_.push_back({y, x0, x1, quick});
    });
    const double threshold = double(quickWorst) - 2 * Facts_.FloatMargin;
    for (const TRowSpan& span : Rows_)
        if (double(span.Quick) >= threshold)
            exact(span.Y, span.X0, span.X1);
    SetCandidate(t, where.X < 0 ? 0.0 : worst, where, true);
}

// Samples with data and voids under one triangle: it is split at the sample nearest its centre,
// ahead of every error, until each part covers one kind only.
void TGreedyMesher::ScanMixed(int32_t t, TPoint a, TPoint b, TPoint c)
{
    const int64_t cx = int64_t(a.X) + b.X + c.X, cy = int64_t(a.Y) + b.Y + c.Y;
    int64_t nearest = std::numeric_limits<int64_t>::max();
    TPoint where{-1, -1};
    ForEachSpan(a, b, c, [&](int32_t y, int32_t x0, int32_t x1) {
        const int64_t dy = 3 * int64_t(y) - cy;
        for (int32_t x = x0; x <= x1; ++x) {
            const int64_t dx = 3 * int64_t(x) - cx;
            const int64_t distance = dx * dx + dy * dy;
            const TPoint p{x, y};
            if (distance < nearest && p != a && p != b && p != c) {
                nearest = distance;
                where = p;
            }
        }
    });
    SetCandidate(t, where.X < 0 ? 0.0 : std::numeric_limits<double>::infinity(), where, false);
}

void TGreedyMesher::InsertWorst()
{
    const int32_t t = Heap_.Top().Triangle;
    const TPoint p = Heap_.State(t).Candidate;
    if (OnSeam(p))
        Outbox_.push_back(p);
    // The next insertion most likely splits the runner-up: its samples and its neighbours' corners
    // are fetched from memory while this insertion works.
    const int32_t next = Heap_.RunnerUp();
    if (next >= 0) {
        Prefetch(next);
        for (int32_t e = 3 * next; e < 3 * next + 3; ++e)
            if (const int32_t twin = Mesh_.Twin(e); twin >= 0)
                Mesh_.PrefetchTriangle(twin / 3);
    }
    InsertAt(p, t);
}

void TGreedyMesher::Receive(const std::vector<TPoint>& points)
{
    for (const TPoint p : points)
        if (!(p.X == WestSeam_ && WestSeamHas_[size_t(p.Y)]) && !(p.X == EastSeam_ && EastSeamHas_[size_t(p.Y)]))
            InsertAt(p, Locate(p));
}

int32_t TGreedyMesher::Locate(TPoint p) const
{
    int32_t t = LastTriangle_;
    for (;;) {
        int32_t across = -1;
        for (int32_t e = 3 * t; e < 3 * t + 3 && across < 0; ++e)
            if (Orient(Mesh_.CornerPoint(e), Mesh_.CornerPoint(THalfEdgeTriangulation::Next(e)), p) < 0) {
                across = Mesh_.Twin(e);
                assert(across >= 0); // the point lies within the rectangle
            }
        if (across < 0)
            return t; // inside or on an edge
        t = across / 3;
    }
}

void TGreedyMesher::InsertAt(TPoint p, int32_t t)
{
    if (p.X == WestSeam_)
        WestSeamHas_[size_t(p.Y)] = 1;
    if (p.X == EastSeam_)
        EastSeamHas_[size_t(p.Y)] = 1;
    const int32_t point = Mesh_.AddPoint(p);
    Changed_.clear();
    Mesh_.Insert(point, t, Changed_);
    LastTriangle_ = t;
    ++Insertion_;
    Heap_.Resize(Mesh_.TriangleCount());
    Unique_.clear();
    for (const int32_t changed : Changed_)
        if (TTriangleState& state = Heap_.State(changed); state.Stamp != (Insertion_ & 0x7fffffffu)) {
            state.Stamp = Insertion_ & 0x7fffffffu;
            Unique_.push_back(changed);
        }
    // The samples of a small triangle lie on a few rows far apart in memory: asking for all of
    // them first lets the loads overlap instead of waiting for each row in turn.
    for (const int32_t changed : Unique_)
        Prefetch(changed);
    for (const int32_t changed : Unique_)
        Scan(changed);
}

void TGreedyMesher::Prefetch(int32_t t) const
{
    const TPoint a = Mesh_.CornerPoint(3 * t);
    const TPoint b = Mesh_.CornerPoint(3 * t + 1);
    const TPoint c = Mesh_.CornerPoint(3 * t + 2);
    const int32_t y0 = std::min({a.Y, b.Y, c.Y}), y1 = std::max({a.Y, b.Y, c.Y});
    const int32_t x0 = std::min({a.X, b.X, c.X}), x1 = std::max({a.X, b.X, c.X});
    if (y1 - y0 > 64 || x1 - x0 > 64)
        return;
    for (int32_t y = y0; y <= y1; ++y) {
        const float* row = Grid_.Cells + size_t(y) * size_t(Grid_.Width);
        for (int32_t x = x0; x <= x1; x += 16)
            __builtin_prefetch(row + x);
        __builtin_prefetch(row + x1);
    }
}

} // namespace kv::detail
