// Geographic rasters hand on the axes of their CRS's ellipsoid, which turn arc-seconds into metres.

#include "gdalio/GDALReader.h"
#include "support/GDALFixtures.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(GDALReader, GeographicRastersGiveTheirEllipsoidsAxes)
{
    struct TCase {
        const char* Name;
        const char* CRS;
        double Axis; // 0: none given
        double InverseFlattening;
    };
    const TCase cases[] = {
        {"WGS84", "EPSG:4326", 6378137.0, 298.257223563},
        {"NAD27", "EPSG:4267", 6378206.4, 294.978698213898},
        {"NAD83", "EPSG:4269", 6378137.0, 298.257222101},
        // A datum the program has no code for: only the axes tell its ellipsoid.
        {"International 1924", "+proj=longlat +ellps=intl +no_defs", 6378388.0, 297.0},
        {"UTM: metres already", "EPSG:32632", 0.0, 0.0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        test::TTempDir folder;
        test::TRasterFixture raster;
        raster.Cols = 4;
        raster.Rows = 3;
        raster.CRS = c.CRS;
        raster.GeoTransform = c.Axis > 0 ? std::array<double, 6>{10.0, 0.001, 0.0, 60.0, 0.0, -0.001}
                                         : std::array<double, 6>{500000.0, 30.0, 0.0, 6700000.0, 0.0, -30.0};
        raster.Values.assign(12, 100.0);
        test::WriteRaster(folder / "grid.tif", raster);
        TDEMArray dem;
        LoadGDALFile(folder / "grid.tif", dem, {});
        EXPECT_NEAR(dem.Info.EllipsoidAxis, c.Axis, 1e-6);
        EXPECT_NEAR(dem.Info.EllipsoidInverseFlattening, c.InverseFlattening, 1e-6);
    }
}

} // namespace
} // namespace kv
