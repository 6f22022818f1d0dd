#pragma once
// The grid samples a triangle with corners on samples covers, row by row as spans of columns,
// and the plane through its corners. Shared by the mesher's scan and the error measure, so both
// see the same samples and the same heights.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace kv::detail {

struct TPoint {
    int32_t X = 0;
    int32_t Y = 0;
    bool operator==(const TPoint&) const = default;
};

// Twice the signed area of (a, b, c); positive when c lies to the left of a -> b in a frame with
// y up (the triangulation keeps its triangles positive in grid coordinates).
inline int64_t Orient(TPoint a, TPoint b, TPoint c)
{
    return int64_t(b.X - a.X) * int64_t(c.Y - a.Y) - int64_t(b.Y - a.Y) * int64_t(c.X - a.X);
}

// Calls span(y, x0, x1) for each row y holding samples inside or on the triangle, x0..x1
// inclusive, rows in increasing order. The triangle must have area. Exact: the edges' crossings
// are quotients of exact integers, and a quotient that is a whole number is exact in double,
// while one that is not stays more than 1/dy from every whole number.
template <class TSpan> inline void ForEachSpan(TPoint a, TPoint b, TPoint c, TSpan&& span)
{
    if (a.Y > b.Y)
        std::swap(a, b);
    if (b.Y > c.Y)
        std::swap(b, c);
    if (a.Y > b.Y)
        std::swap(a, b);
    // a is the top, c the bottom: the long edge a-c on one side, a-b then b-c on the other.
    const int64_t longDX = c.X - a.X;
    const double longDY = double(c.Y - a.Y);
    for (int32_t y = a.Y; y <= c.Y; ++y) {
        const double xLong = a.X + double(longDX * (y - a.Y)) / longDY;
        double xShort;
        if (y < b.Y || b.Y == c.Y)
            xShort = a.Y == b.Y ? b.X : a.X + double(int64_t(b.X - a.X) * (y - a.Y)) / double(b.Y - a.Y);
        else
            xShort = b.X + double(int64_t(c.X - b.X) * (y - b.Y)) / double(c.Y - b.Y);
        const auto x0 = int32_t(std::ceil(std::min(xLong, xShort)));
        const auto x1 = int32_t(std::floor(std::max(xLong, xShort)));
        if (x0 <= x1)
            span(y, x0, x1);
    }
}

// The plane z = Z0 + DZDX * x + DZDY * y through three corners with heights.
struct TPlane {
    double Z0 = 0;
    double DZDX = 0;
    double DZDY = 0;

    TPlane(TPoint a, double za, TPoint b, double zb, TPoint c, double zc)
    {
        const double bx = b.X - a.X, by = b.Y - a.Y, cx = c.X - a.X, cy = c.Y - a.Y;
        const double det = bx * cy - by * cx;
        DZDX = ((zb - za) * cy - (zc - za) * by) / det;
        DZDY = ((zc - za) * bx - (zb - za) * cx) / det;
        Z0 = za - DZDX * a.X - DZDY * a.Y;
    }
    // The height along row y at column 0; the row's heights are RowStart(y) + DZDX * x.
    double RowStart(int32_t y) const { return Z0 + DZDY * y; }
};

} // namespace kv::detail
