#include "cli/CLIAdaptiveConvert.h"

#include "cli/CLICommon.h"
#include "gdalio/KVElevationFile.h"
#include "mapview/MapCoords.h"
#include "platform/FileIO.h"
#include "platform/Units.h"
#include "terrain/AdaptiveMesh.h"
#include "terrain/AdaptiveSolid.h"
#include "terrain/MeshError.h"

#include <charconv>
#include <cstdio>

namespace kv::cli {

namespace {

// "C0,R0,C1,R1": columns from the west, rows from the north, C1 and R1 exclusive.
TCellBox ParseCells(const std::string& text, const TDEMArray& dem)
{
    int32_t v[4] = {0, 0, 0, 0};
    const char* at = text.data();
    const char* end = text.data() + text.size();
    for (int k = 0; k < 4; ++k) {
        const auto [next, ec] = std::from_chars(at, end, v[k]);
        if (ec != std::errc() || (k < 3 && (next == end || *next != ',')) || (k == 3 && next != end))
            throw EUsageError{"--cells needs C0,R0,C1,R1 (whole numbers), found '" + text + "'"};
        at = next + 1;
    }
    const TCellBox box{v[0], v[1], v[2], v[3]};
    if (box.C0 < 0 || box.R0 < 0 || box.C1 > dem.Cols() || box.R1 > dem.Rows() || box.Width() < 2 || box.Height() < 2)
        throw EUsageError{"--cells " + text + " is not a box of at least 2 x 2 cells within the " +
                          std::to_string(dem.Cols()) + " x " + std::to_string(dem.Rows()) + " grid"};
    return box;
}

} // namespace

void ConvertAdaptive(const std::string& file, const std::filesystem::path& out, const TAdaptiveRequest& request,
                     double exaggeration, double basePercent, const TPrintOptions& print, bool useFeet)
{
    CheckWritablePlace(out);
    TDEMArray dem;
    LoadElevationFile(file, dem, TerminalProgress("reading"));
    const TCellBox box = request.Cells ? ParseCells(*request.Cells, dem) : TCellBox{0, 0, dem.Cols(), dem.Rows()};
    const TElevationRaster raster = ElevationRasterFromDEM(dem, box);
    const TUnits units{useFeet};
    TAdaptiveLimits limits;
    limits.MaxError = request.MaxError ? *request.MaxError / units.UnitFactor() : 0.0; // metres
    limits.MaxTriangles = request.Triangles.value_or(0);
    limits.Threads = 0;
    const TAdaptiveMesh mesh = BuildAdaptiveMesh(raster.View(), limits);
    const TMeshErrorReport error = MeasureMeshError(raster.View(), mesh.Vertices, mesh.Triangles);
    // Geographic cells are measured at the box's own centre row (grid rows count from the south).
    const double centreRow = dem.Rows() - 1 - (box.R0 + box.R1 - 1) / 2.0;
    const TGroundSpacing spacing = ComputeGroundSpacing(dem.Info, GridRowLatitude(dem.Info, centreRow));
    TPrintOptions options = print;
    options.Exaggeration = exaggeration;
    options.BaseHeightPercent = basePercent;
    const TPrintSolid solid = BuildAdaptivePrintSolid(mesh, raster.Height, spacing.East, spacing.North, options);
    WriteSTLFile(out, solid);
    std::printf("%s: %lld triangles (%zu adaptive surface triangles) of %d x %d cells, max error %.3f %s, RMS %.3f %s\n",
                out.string().c_str(), static_cast<long long>(solid.TriangleCount()), mesh.TriangleCount(), raster.Width,
                raster.Height, error.MaxError * units.UnitFactor(), units.UnitSuffix(),
                error.RMSError * units.UnitFactor(), units.UnitSuffix());
}

} // namespace kv::cli
