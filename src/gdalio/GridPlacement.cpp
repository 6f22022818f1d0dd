/*
 * Places WGS84 positions among a grid's cells: the header gives the grid's CRS as WKT (CRSOf) and
 * its geotransform (GeoTransformOf), OSR builds a transformation from WGS84 into that CRS, and
 * each transformed point becomes fractional column and row numbers through the geotransform. The
 * two deleters hand OSR handles to unique_ptr, so they are freed on every path, including each
 * throw.
 */
#include "gdalio/GridPlacement.h"

#include "GDALSession.h"
#include "gdalio/GeoTIFFWriter.h"
#include "platform/KVError.h"

#include <ogr_srs_api.h>

#include <cmath>
#include <limits>
#include <memory>

namespace kv {

namespace {

struct TSpatialRefFree {
    void operator()(OGRSpatialReferenceH srs) const { OSRDestroySpatialReference(srs); }
};
struct TTransformFree {
    void operator()(OGRCoordinateTransformationH transform) const { OCTDestroyCoordinateTransformation(transform); }
};

} // namespace

std::vector<TCellPoint> CellPointsOfWGS84(const TDEMArray& dem, std::span<const TGeoPoint> points)
{
    return CellPointsOfWGS84(dem.Info, dem.Rows(), points);
}

std::vector<TCellPoint> CellPointsOfWGS84(const TDEMInfo& info, int32_t rows, std::span<const TGeoPoint> points)
{
    // Drivers and PROJ settings come first; the error scope catches GDAL's messages so that
    // Detail() can append them to each refusal below.
    EnsureGDALDrivers();
    TGDALErrorScope errors;
    const std::string crs = CRSOf(info);
    if (crs.empty())
        throw EKorvelaError("The grid's position on the ground is unknown, so GPS positions cannot be placed on it");
    const std::array<double, 6> gt = GeoTransformOf(info, rows);
    std::unique_ptr<std::remove_pointer_t<OGRSpatialReferenceH>, TSpatialRefFree> wgs84(
        OSRNewSpatialReference(nullptr));
    std::unique_ptr<std::remove_pointer_t<OGRSpatialReferenceH>, TSpatialRefFree> grid(
        OSRNewSpatialReference(crs.c_str()));
    // `grid` is null when OSR does not accept the WKT from CRSOf.
    if (!grid || OSRSetWellKnownGeogCS(wgs84.get(), "WGS84") != OGRERR_NONE)
        throw EKorvelaError("Cannot set up the move from WGS84 to the grid's reference system" + errors.Detail());
    // x is the longitude (east), whatever the authority's axis order.
    OSRSetAxisMappingStrategy(wgs84.get(), OAMS_TRADITIONAL_GIS_ORDER);
    OSRSetAxisMappingStrategy(grid.get(), OAMS_TRADITIONAL_GIS_ORDER);
    std::unique_ptr<std::remove_pointer_t<OGRCoordinateTransformationH>, TTransformFree> transform(
        OCTNewCoordinateTransformation(wgs84.get(), grid.get()));
    if (!transform)
        throw EKorvelaError("Cannot move WGS84 positions into the grid's reference system" + errors.Detail());
    const size_t n = points.size();
    std::vector<double> x(n), y(n);
    std::vector<int> ok(n, 0);
    for (size_t i = 0; i < n; ++i) {
        x[i] = points[i].Longitude;
        y[i] = points[i].Latitude;
    }
    // An empty span skips the call; `ok` then stays empty and so does the result.
    if (n > 0)
        OCTTransformEx(transform.get(), int(n), x.data(), y.data(), nullptr, ok.data());
    std::vector<TCellPoint> cells(n);
    constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    // Worked example: gt[0] = 500000 and gt[1] = 30 turn x = 500045 into 45 / 30 - 0.5 = 1, the
    // centre of column 1. gt[5] is negative, so points south of the north edge get rising row
    // numbers.
    for (size_t i = 0; i < n; ++i) {
        // A point OSR could not move, or one that came back infinite or NaN, gets NaN in both
        // coordinates instead of a cell.
        if (!ok[i] || !std::isfinite(x[i]) || !std::isfinite(y[i])) {
            cells[i] = {NaN, NaN};
            continue;
        }
        // The geotransform gives cell edges; centres are half a cell in.
        cells[i] = {(x[i] - gt[0]) / gt[1] - 0.5, (y[i] - gt[3]) / gt[5] - 0.5};
    }
    return cells;
}

} // namespace kv
