#pragma once
// What the commands that build a terrain put on it: a picture (placed by its own coordinates when
// it knows them, else stretched over the box) and GPS tracks (a line on the surface in the scene,
// a ridge on the printed solid). Prepared once from the elevation file, then applied to every scene
// the command builds (the model file, the rendering, each frame's scene of a movie).

#include "cli/CLICommon.h"
#include "dem/DEMLib.h"
#include "gdalio/GridPlacement.h"
#include "gl/GLFrame.h"
#include "overlay/OverlayApply.h"
#include "terrain/TrackDrape.h"

#include <optional>
#include <string>
#include <vector>

namespace kv::cli {

struct TDressingRequest {
    std::optional<std::string> Drape; // --drape IMAGE
    bool DrapeFit = false;            // --drape-fit: stretch even a georeferenced picture
    std::optional<std::string> Track; // --track FILE.gpx
    TColor TrackColor = DefaultTrackColor;
    double TrackWidthMM = 1.0;
    double TrackHeightMM = 1.0;
};

// Applies --drape, --drape-fit, --track, --track-color, --track-width, --track-height; false for
// any other option.
bool ApplyDressingOption(const TOption& option, TDressingRequest& request);
inline constexpr std::string_view DressingValuedOptions[] = {"--drape", "--track", "--track-color", "--track-width",
                                                             "--track-height"};

struct TTerrainDressings {
    std::optional<TOverlayDocument> Picture;
    TOverlayGround Ground;
    std::vector<TTrackPath> Tracks;
    TColor TrackColor = DefaultTrackColor;
    double TrackWidthMM = 1.0;
    double TrackHeightMM = 1.0;

    bool HasTracks() const { return !Tracks.empty(); }
    // The picture on the terrain mesh and the tracks as a line object of the scene.
    void Dress(TGLBaseFrame& scene, TGLMesh& terrain) const;
    // The ridge of the tracks for the printed solid.
    TTrackRidge Ridge() const { return {Tracks, TrackWidthMM, TrackHeightMM}; }
};

// Reads the picture's georeference and the GPX file and places both on the DEM's `cells`, whose
// grid (points and spacings) is `ground`; tells on stderr how the picture is draped and how many
// track points lie outside the cells. Throws EKorvelaError for a track none of whose points lies
// on the cells.
TTerrainDressings PrepareDressings(const TDressingRequest& request, const TDEMArray& dem, const TCellWindow& cells,
                                   const TOverlayGround& ground);

} // namespace kv::cli
