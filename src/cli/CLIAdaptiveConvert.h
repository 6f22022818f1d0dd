#pragma once
// `convert ... --max-error M | --triangles N`: a box of the raster's cells at full resolution,
// meshed adaptively, measured against the cells, and made ready for every output of `convert`.

#include "cli/CLITerrainDressing.h"
#include "cli/CLITerrainOutput.h"
#include "dem/DEMLib.h"
#include "platform/Units.h"
#include "terrain/ElevationGrid.h"
#include "terrain/KVMesh.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace kv::cli {

struct TAdaptiveRequest {
    std::optional<double> MaxError; // in the working unit
    std::optional<int64_t> Triangles;
    bool Wanted() const { return MaxError || Triangles; }
};

// Meshes the box of the DEM (the mesh is built here, once; the DEM is emptied once its box is
// taken, so its grid is not held beside the mesher); the build writes it as a solid or
// fills the scene with it, dressed as asked (a picture, GPS tracks), and reports the measured errors. For a
// printed solid (`solid`) the tracks' ridge is raised into the heights before they are meshed, so the
// mesh holds it within the error asked for. Throws EKorvelaError for what cannot be built.
TTerrainBuild AdaptiveTerrainBuild(TDEMArray&& dem, const TCellBox& box, const TAdaptiveRequest& request,
                                   const TTerrainSettings& settings, const TPrintOptions& print, const TUnits& units,
                                   const TDressingRequest& dressing, bool solid);

} // namespace kv::cli
