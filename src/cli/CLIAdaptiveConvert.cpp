/*
 * Prepares an adaptively meshed terrain for the outputs of `convert`. The DEM box is read into a
 * raster, the dressings are prepared, the dressings' ridge is raised into the heights for a solid
 * with tracks, and the raster is meshed once and measured against. The returned build's Surface,
 * Solid and Scene closures share one TAdaptiveState through a shared_ptr, so the mesh and raster
 * outlive this call and all three reuse them.
 */
#include "cli/CLIAdaptiveConvert.h"

#include "cli/CLITerrainInput.h"
#include "terrain/AdaptiveMesh.h"
#include "terrain/AdaptiveTerrain.h"
#include "terrain/MeshError.h"
#include "terrain/PrintSurface.h"

#include <cstdio>

namespace kv::cli {

namespace {

// What the builds keep between the solid, the model file and the drawing.
struct TAdaptiveState {
    TElevationRaster Raster;
    // The terrain's own lowest and highest height once a ridge was raised into the raster.
    std::optional<TElevationExtents> TerrainHeights;
    TAdaptiveMesh Mesh;
    TGroundSpacing Spacing;
};

// Three decimals, so 0.12345 gives "0.123".
std::string Fixed3(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

} // namespace

TTerrainBuild AdaptiveTerrainBuild(TDEMArray&& dem, const TCellBox& box, const TAdaptiveRequest& request,
                                   const TTerrainSettings& settings, const TPrintOptions& print, const TUnits& units,
                                   const TDressingRequest& dressing, bool solid)
{
    // Each closure below copies this pointer, so the state lives as long as the longest-lived one.
    auto state = std::make_shared<TAdaptiveState>();
    state->Raster = ElevationRasterFromDEM(dem, box);
    state->Spacing = CellBoxSpacing(dem, box);
    const double unitFactor = units.UnitFactor();
    // Prepared before the DEM is emptied, since it reads the DEM.
    const auto dressings = std::make_shared<const TTerrainDressings>(PrepareDressings(
        dressing, dem, {box.C0, box.R0, box.C1, box.R1},
        {state->Raster.Width, state->Raster.Height, state->Spacing.East, state->Spacing.North, unitFactor}));
    dem = TDEMArray(); // its cells live on as the raster's heights: the grid's memory goes back before meshing
    TPrintOptions solidOptions = print;
    solidOptions.Exaggeration = settings.Exaggeration;
    solidOptions.BaseHeightPercent = settings.BaseHeightPercent;
    // Without tracks, or for a non-solid build, TerrainHeights stays empty and the surface later
    // gets nullptr.
    if (solid && dressings->HasTracks())
        state->TerrainHeights = RaiseRidgeInRaster(state->Raster, state->Spacing.East, state->Spacing.North,
                                                   dressings->Ridge(), solidOptions);
    TAdaptiveLimits limits;
    // The request is divided by the unit factor; with a factor of 2, a request of 4 units becomes
    // 2. An absent limit is passed as 0.
    limits.MaxError = request.MaxError ? *request.MaxError / units.UnitFactor() : 0.0; // metres
    limits.MaxTriangles = request.Triangles.value_or(0);
    limits.Threads = 0;
    state->Mesh = BuildAdaptiveMesh(state->Raster.View(), limits);
    if (state->Mesh.TriangleCount() == 0)
        throw EKorvelaError(EmptyAdaptiveMeshMessage);
    // Errors come back in raster units and are multiplied by the unit factor for the report below.
    const TMeshErrorReport error = MeasureMeshError(state->Raster.View(), state->Mesh.Vertices, state->Mesh.Triangles);

    TTerrainBuild build;
    build.Cols = state->Raster.Width;
    build.Rows = state->Raster.Height;
    // With a factor of 1 and a maximum error of 0.25, this reads ", max error 0.250" followed by
    // the unit suffix.
    build.Fidelity = ", max error " + Fixed3(error.MaxError * units.UnitFactor()) + " " + units.UnitSuffix() +
                     ", RMS " + Fixed3(error.RMSError * units.UnitFactor()) + " " + units.UnitSuffix();
    build.Surface = [state, solidOptions] {
        return std::pair(AdaptivePrintSurface(state->Mesh, state->Raster.Height, state->Spacing.East,
                                              state->Spacing.North, solidOptions,
                                              state->TerrainHeights ? &*state->TerrainHeights : nullptr),
                         std::to_string(state->Mesh.TriangleCount()) + " adaptive surface triangles");
    };
    // Holds its own copy of Surface and calls it on each use, so every solid rebuilds the surface
    // from the shared mesh.
    build.Solid = [state, surface = build.Surface] {
        TPrintSolid solid = CloseSurface(surface().first);
        const std::string text = std::to_string(solid.TriangleCount()) + " triangles (" +
                                 std::to_string(state->Mesh.TriangleCount()) + " adaptive surface triangles)";
        return std::pair(std::move(solid), text);
    };
    build.Scene = [state, settings, unitFactor, dressings](TGLBaseFrame& scene, const TTerrainObjects& objects) {
        const TAdaptiveTerrainSource source{state->Raster.View(), state->Spacing.East, state->Spacing.North,
                                            unitFactor};
        TConvertProgress progress;
        // Captures the scene by reference, so it is only valid during the fill call below.
        progress.ResetScene = [&] { scene.Reset(); };
        FillAdaptiveTerrain(state->Mesh, source, settings, *objects.Terrain, *objects.Base, progress);
        // The dressings are drawn after the terrain is filled, onto the terrain object.
        dressings->Dress(scene, *objects.Terrain);
    };
    return build;
}

} // namespace kv::cli
