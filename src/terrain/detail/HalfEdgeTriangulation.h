#pragma once
// A Delaunay triangulation of grid samples in flat arrays: triangle t owns half-edges 3t, 3t+1 and
// 3t+2; half-edge e runs from Corner(e) to Corner(Next(e)) and Twin(e) is the half-edge running
// the other way in the neighbouring triangle (-1 on the outer boundary). Triangles are positive in
// grid coordinates (Orient > 0). Points are inserted into a known triangle and the Delaunay
// property is restored by flipping edges; triangles are rewritten in place, never freed, so an
// insertion adds two triangles (one when it splits an outer edge).
//
// A half-edge is one 16-byte record: its corner's number and position and its twin, so a
// triangle's three are 48 bytes in a row. Late in a run neighbouring triangles lie far apart in
// memory; a flip test then reads one place for the neighbour's corners, positions and twins
// instead of three arrays and the points.

#include "HugePageVector.h"
#include "TriangleRaster.h"

#include <cstdint>
#include <vector>

namespace kv::detail {

class THalfEdgeTriangulation {
public:
    static int32_t Next(int32_t e) { return e % 3 == 2 ? e - 2 : e + 1; }
    static int32_t Prev(int32_t e) { return e % 3 == 0 ? e + 2 : e - 1; }

    void Reserve(size_t points, size_t triangles);
    // Two triangles over a convex quadrilateral a, b, c, d given in positive order.
    void StartQuad(TPoint a, TPoint b, TPoint c, TPoint d);

    int32_t AddPoint(TPoint p);
    // Inserts a new point into triangle t, where it lies inside or on an edge (never on a corner),
    // and restores the Delaunay property. Every triangle made or changed is appended to `changed`
    // (possibly more than once).
    void Insert(int32_t point, int32_t t, std::vector<int32_t>& changed);

    size_t TriangleCount() const { return Half_.size() / 3; }
    size_t PointCount() const { return Points_.size(); }
    TPoint Point(int32_t p) const { return Points_[size_t(p)]; }
    int32_t Corner(int32_t e) const { return Half_[size_t(e)].Corner; }
    TPoint CornerPoint(int32_t e) const { return Half_[size_t(e)].At; }
    int32_t Twin(int32_t e) const { return Half_[size_t(e)].Twin; }
    void PrefetchTriangle(int32_t t) const
    {
        __builtin_prefetch(Half_.data() + 3 * size_t(t));
        __builtin_prefetch(Half_.data() + 3 * size_t(t) + 2);
    }

private:
    struct THalf {
        TPoint At;      // the corner's position
        int32_t Corner; // the corner's number
        int32_t Twin;
    };
    struct TCorner {
        int32_t Number;
        TPoint At;
    };
    TCorner CornerOf(int32_t e) const { return {Half_[size_t(e)].Corner, Half_[size_t(e)].At}; }
    TCorner PointCorner(int32_t p) const { return {p, Points_[size_t(p)]}; }
    // Corners given with their positions: the points are not looked up again.
    int32_t NewTriangle(TCorner a, TCorner b, TCorner c);
    void SetCorner(int32_t e, int32_t p) { Half_[size_t(e)].Corner = p, Half_[size_t(e)].At = Points_[size_t(p)]; }
    void Link(int32_t e, int32_t twin);
    void SplitInside(int32_t p, int32_t t, std::vector<int32_t>& changed);
    void SplitEdge(int32_t p, int32_t e, std::vector<int32_t>& changed);
    // Flips edges from the stack until every edge met is locally Delaunay.
    void Legalize(std::vector<int32_t>& changed);
    bool InCircle(TPoint a, TPoint b, TPoint c, TPoint d) const;

    THugeVector<TPoint> Points_;
    THugeVector<THalf> Half_;
    std::vector<int32_t> Pending_; // half-edges to check
};

} // namespace kv::detail
