#include "HalfEdgeTriangulation.h"

#include <algorithm>
#include <cstdlib>

namespace kv::detail {

namespace {
__extension__ typedef __int128 TWide; // GCC's 128-bit integer, for exact determinants
}

void THalfEdgeTriangulation::Reserve(size_t points, size_t triangles)
{
    Points_.reserve(points);
    Half_.reserve(3 * triangles);
}

int32_t THalfEdgeTriangulation::AddPoint(TPoint p)
{
    Points_.push_back(p);
    return int32_t(Points_.size() - 1);
}

int32_t THalfEdgeTriangulation::NewTriangle(TCorner a, TCorner b, TCorner c)
{
    const auto t = int32_t(Half_.size() / 3);
    Half_.insert(Half_.end(), {{a.At, a.Number, -1}, {b.At, b.Number, -1}, {c.At, c.Number, -1}});
    return t;
}

void THalfEdgeTriangulation::Link(int32_t e, int32_t twin)
{
    Half_[size_t(e)].Twin = twin;
    if (twin >= 0)
        Half_[size_t(twin)].Twin = e;
}

void THalfEdgeTriangulation::StartQuad(TPoint a, TPoint b, TPoint c, TPoint d)
{
    Points_.clear();
    Half_.clear();
    const int32_t pa = AddPoint(a), pb = AddPoint(b), pc = AddPoint(c), pd = AddPoint(d);
    NewTriangle(PointCorner(pa), PointCorner(pb), PointCorner(pc)); // half-edge 2 runs c -> a
    NewTriangle(PointCorner(pa), PointCorner(pc), PointCorner(pd)); // half-edge 3 runs a -> c
    Link(2, 3);
}

void THalfEdgeTriangulation::Insert(int32_t point, int32_t t, std::vector<int32_t>& changed)
{
    const TPoint p = Points_[size_t(point)];
    for (int32_t k = 0; k < 3; ++k) {
        const int32_t e = 3 * t + k;
        if (Orient(CornerPoint(e), CornerPoint(Next(e)), p) == 0) {
            SplitEdge(point, e, changed);
            Legalize(changed);
            return;
        }
    }
    SplitInside(point, t, changed);
    Legalize(changed);
}

// (a, b, c) becomes (a, b, p), (b, c, p), (c, a, p); the edges across from p are then checked.
void THalfEdgeTriangulation::SplitInside(int32_t p, int32_t t, std::vector<int32_t>& changed)
{
    const int32_t e0 = 3 * t, e1 = e0 + 1, e2 = e0 + 2;
    const TCorner a = CornerOf(e0), b = CornerOf(e1), c = CornerOf(e2), at = PointCorner(p);
    const int32_t o1 = Twin(e1), o2 = Twin(e2);
    const int32_t t1 = NewTriangle(b, c, at);
    const int32_t t2 = NewTriangle(c, a, at);
    SetCorner(e2, p); // t is now (a, b, p); its edge a -> b keeps its twin
    Link(3 * t1, o1);
    Link(3 * t2, o2);
    Link(e1, 3 * t1 + 2);         // b -> p against p -> b
    Link(3 * t1 + 1, 3 * t2 + 2); // c -> p against p -> c
    Link(3 * t2 + 1, e2);         // a -> p against p -> a
    changed.insert(changed.end(), {t, t1, t2});
    Pending_.insert(Pending_.end(), {e0, 3 * t1, 3 * t2});
}

// p on half-edge e (a -> b) of t = (a, b, c), and on its twin (b -> a) of u = (b, a, d) when there
// is one: t becomes (a, p, c) and (p, b, c); u becomes (b, p, d) and (p, a, d).
void THalfEdgeTriangulation::SplitEdge(int32_t p, int32_t e, std::vector<int32_t>& changed)
{
    const int32_t t = e / 3;
    const int32_t n = Next(e), pr = Prev(e);
    const TCorner a = CornerOf(e), b = CornerOf(n), c = CornerOf(pr), at = PointCorner(p);
    const int32_t o = Twin(e), oN = Twin(n);
    // t -> (a, p, c) at its own positions e, n, pr: e runs a -> p, n runs p -> c, pr keeps c -> a.
    const int32_t t1 = NewTriangle(at, b, c);
    SetCorner(n, p);
    Link(3 * t1 + 1, oN);
    Link(3 * t1 + 2, n); // c -> p against p -> c
    changed.insert(changed.end(), {t, t1});
    Pending_.insert(Pending_.end(), {pr, 3 * t1 + 1});
    if (o < 0) {
        Half_[size_t(e)].Twin = -1;
        Half_[size_t(3 * t1)].Twin = -1;
        return;
    }
    const int32_t u = o / 3;
    const int32_t oNext = Next(o), oPrev = Prev(o);
    const TCorner d = CornerOf(oPrev);
    const int32_t uN = Twin(oNext);
    // u -> (b, p, d): o runs b -> p, oNext p -> d, oPrev keeps d -> b.
    SetCorner(oNext, p);
    const int32_t u1 = NewTriangle(at, a, d);
    Link(3 * u1 + 1, uN);
    Link(3 * u1 + 2, oNext); // d -> p against p -> d
    Link(3 * u1, e);         // p -> a against a -> p
    Link(o, 3 * t1);         // b -> p against p -> b
    changed.insert(changed.end(), {u, u1});
    Pending_.insert(Pending_.end(), {oPrev, 3 * u1 + 1});
}

// True when d lies strictly inside the circle through a, b, c (a positive triangle). Exact: the
// products reach the fourth power of the grid's size, beyond 64 bits for large grids.
bool THalfEdgeTriangulation::InCircle(TPoint a, TPoint b, TPoint c, TPoint d) const
{
    const int64_t adx = a.X - d.X, ady = a.Y - d.Y;
    const int64_t bdx = b.X - d.X, bdy = b.Y - d.Y;
    const int64_t cdx = c.X - d.X, cdy = c.Y - d.Y;
    // Differences below 2^12 keep every product and sum within 63 bits.
    if (std::max({std::abs(adx), std::abs(ady), std::abs(bdx), std::abs(bdy), std::abs(cdx), std::abs(cdy)}) < 4096)
        return (adx * adx + ady * ady) * (bdx * cdy - cdx * bdy) + (bdx * bdx + bdy * bdy) * (cdx * ady - adx * cdy) +
                   (cdx * cdx + cdy * cdy) * (adx * bdy - bdx * ady) >
               0;
    const TWide det = TWide(adx * adx + ady * ady) * (bdx * cdy - cdx * bdy) +
                      TWide(bdx * bdx + bdy * bdy) * (cdx * ady - adx * cdy) +
                      TWide(cdx * cdx + cdy * cdy) * (adx * bdy - bdx * ady);
    return det > 0;
}

// For each pending half-edge e of triangle (a, b, x) with twin (b, a, y): when y lies inside the
// circle through a, b, x, the edge a-b is replaced by x-y, and the two edges beyond it are checked.
void THalfEdgeTriangulation::Legalize(std::vector<int32_t>& changed)
{
    while (!Pending_.empty()) {
        const int32_t e = Pending_.back();
        Pending_.pop_back();
        const int32_t o = Twin(e);
        if (o < 0)
            continue;
        const int32_t n = Next(e), pr = Prev(e);
        const int32_t oN = Next(o), oP = Prev(o);
        const THalf he = Half_[size_t(e)], hn = Half_[size_t(n)], hpr = Half_[size_t(pr)];
        const THalf hoN = Half_[size_t(oN)], hoP = Half_[size_t(oP)];
        // e starts at a, n at b, pr at x; the twin o starts at b, oN at a, oP at y.
        if (!InCircle(he.At, hn.At, hpr.At, hoP.At))
            continue;
        // (a, b, x) and (b, a, y) become (x, a, y) at e, n, pr and (y, b, x) at o, oN, oP.
        Half_[size_t(e)] = {hpr.At, hpr.Corner, hpr.Twin};
        Half_[size_t(n)] = {he.At, he.Corner, hoN.Twin};
        Half_[size_t(pr)] = {hoP.At, hoP.Corner, oP};
        Half_[size_t(o)] = {hoP.At, hoP.Corner, hoP.Twin};
        Half_[size_t(oN)] = {hn.At, hn.Corner, hn.Twin};
        Half_[size_t(oP)] = {hpr.At, hpr.Corner, pr};
        // The outer twins point back at their new partners.
        if (hpr.Twin >= 0)
            Half_[size_t(hpr.Twin)].Twin = e; // x -> a
        if (hoN.Twin >= 0)
            Half_[size_t(hoN.Twin)].Twin = n; // a -> y
        if (hoP.Twin >= 0)
            Half_[size_t(hoP.Twin)].Twin = o; // y -> b
        if (hn.Twin >= 0)
            Half_[size_t(hn.Twin)].Twin = oN; // b -> x
        changed.insert(changed.end(), {e / 3, o / 3});
        // x is the new point of the insertion: only the edges across from it (a -> y and y -> b)
        // can have become illegal.
        Pending_.push_back(n);
        Pending_.push_back(o);
    }
}

} // namespace kv::detail
