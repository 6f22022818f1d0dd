#pragma once
// The Earth's ellipsoid under a geographic grid, and the ground length of one arc-second on it.
//
// A geographic grid steps in arc-seconds; how many metres that is depends on the latitude and on
// the ellipsoid of the grid's datum: northward it is the meridian's radius of curvature M,
// eastward the prime vertical's N times cos(latitude), each times one arc-second in radians.

#include "dem/DEMLib.h"

namespace kv {

// An ellipsoid: its semi-major axis in metres and its inverse flattening (0 for a sphere).
struct TEllipsoid {
    double A = 0.0;
    double InverseFlattening = 0.0;
    bool operator==(const TEllipsoid&) const = default;
};

inline constexpr TEllipsoid WGS84Ellipsoid{6378137.0, 298.257223563};
inline constexpr TEllipsoid GRS80Ellipsoid{6378137.0, 298.257222101};
inline constexpr TEllipsoid WGS72Ellipsoid{6378135.0, 298.26};
// Clarke 1866 is defined by its axes, 6378206.4 m and 6356583.8 m.
inline constexpr TEllipsoid Clarke1866Ellipsoid{6378206.4, 6378206.4 / (6378206.4 - 6356583.8)};

// The grid's ellipsoid: the axes its reader took from the file's CRS when there are any, else the
// one of its datum (NAD27 Clarke 1866, WGS72, WGS84, NAD83 GRS80), else WGS84.
TEllipsoid EllipsoidOf(const TDEMInfo& info);

// Metres of one arc-second eastward and northward.
struct TArcSecondLength {
    double East = 0.0;
    double North = 0.0;
    bool operator==(const TArcSecondLength&) const = default;
};

// One arc-second at a latitude given in arc-seconds (north positive). At the poles the eastward
// length is 0. The latitude must lie within -90 .. 90 degrees; the caller checks it.
TArcSecondLength ArcSecondLength(const TEllipsoid& ellipsoid, double latitudeArcSeconds);

} // namespace kv
