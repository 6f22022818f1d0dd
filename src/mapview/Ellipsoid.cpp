/*
 * Chooses the reference ellipsoid of a grid and gives the ground length of one arc second of
 * longitude and of latitude at a given latitude.
 */
#include "mapview/Ellipsoid.h"

#include <cmath>
#include <numbers>

namespace kv {

TEllipsoid EllipsoidOf(const TDEMInfo& info)
{
    // Explicit parameters from the grid take precedence over the datum code; an inverse flattening
    // of 0 is accepted and means a sphere.
    if (info.EllipsoidAxis > 0.0 && std::isfinite(info.EllipsoidAxis) && info.EllipsoidInverseFlattening >= 0.0 &&
        std::isfinite(info.EllipsoidInverseFlattening))
        return {info.EllipsoidAxis, info.EllipsoidInverseFlattening};
    switch (info.HorizDatum) {
    case 1:
        return Clarke1866Ellipsoid;
    case 2:
        return WGS72Ellipsoid;
    case 4:
        return GRS80Ellipsoid;
    default:
        return WGS84Ellipsoid;
    }
}

TArcSecondLength ArcSecondLength(const TEllipsoid& ellipsoid, double latitudeArcSeconds)
{
    constexpr double radiansPerArcSecond = std::numbers::pi / (180.0 * 3600.0);
    // Example: with f = 0 at the equator, both lengths are A × π / 648000, which is about 30.92 m
    // for A = 6378137.
    const double f = ellipsoid.InverseFlattening > 0.0 ? 1.0 / ellipsoid.InverseFlattening : 0.0;
    const double e2 = f * (2.0 - f);
    const double phi = latitudeArcSeconds * radiansPerArcSecond;
    const double s = std::sin(phi);
    const double w = std::sqrt(1.0 - e2 * s * s);
    const double primeVertical = ellipsoid.A / w;
    const double meridian = ellipsoid.A * (1.0 - e2) / (w * w * w);
    // cos(90 degrees) is not exactly 0 in doubles; a pole has no east-west extent.
    const double c = std::fabs(latitudeArcSeconds) >= 90.0 * 3600.0 ? 0.0 : std::cos(phi);
    // The east length uses the prime-vertical radius times cos φ, and the north length uses the
    // meridian radius.
    return {primeVertical * c * radiansPerArcSecond, meridian * radiansPerArcSecond};
}

} // namespace kv
