#pragma once
// What the commands that build a 3D terrain share: the box option, the conversion options and
// the copy of a box of the map into a topo grid, as the window's "Edit" button makes it.

#include "cli/CLICommon.h"
#include "cli/CLITerrainDressing.h"
#include "dem/DEMLib.h"
#include "gdalio/GridPlacement.h"
#include "mapview/MapCoords.h"
#include "mapview/TopoGrid.h"
#include "overlay/OverlayApply.h"
#include "platform/Rect.h"
#include "platform/Units.h"
#include "terrain/ElevationGrid.h"
#include "terrain/KVMesh.h"

#include <memory>
#include <optional>
#include <string>

namespace kv::cli {

// "L,T,R,B" in map pixels; throws EUsageError for anything else.
TRect ParseBoxOption(const std::string& text);
// A decimal number within [low, high]; throws EUsageError naming the option otherwise.
double ParseNumberOption(const std::string& option, const std::string& text, double low, double high);

// What every command that builds a terrain takes: the box, the conversion's options
// (--exaggeration, --budget, --base, --no-base), what to put on it (a picture, GPS tracks) and
// the working units.
struct TTerrainRequest {
    TTerrainSettings Settings;
    std::optional<TRect> Box;
    TDressingRequest Dressing;
    std::optional<bool> UseFeet; // --feet / --meters; the settings file's choice when not given
};
// Applies `option` to the request; false when it is none of the shared options.
bool ApplyTerrainOption(const TOption& option, TTerrainRequest& request);
// The valued options among them, for SplitArgs.
inline constexpr std::string_view TerrainValuedOptions[] = {"--box",         "--exaggeration", "--budget",
                                                            "--base",        "--drape",        "--track",
                                                            "--track-color", "--track-width",  "--track-height"};

// The working units: --feet / --meters when given, else the settings file's choice.
TUnits WorkingUnits(const std::optional<bool>& useFeet);

// A box of FILE's map in a topo grid, and the conversion's view of it.
struct TTerrainInput {
    std::unique_ptr<TTopoDocument> Topo;
    TTerrainSource Source;
    TCellWindow Cells; // the DEM's cells in the grid

    // The grid's size and spacings, as the drape and the tracks need them.
    TOverlayGround Ground() const;
};
// The box of the DEM's map copied as "Edit" does; a box larger than the topo grid keeps its
// north-west part (said on stderr); a box with no cells is refused.
TTerrainInput TerrainInputFromBox(const TDEMArray& dem, const TRect& box, const TUnits& units);

// "C0,R0,C1,R1": a box of the DEM's cells as `grid` numbers them (columns from the west, rows
// from the north, C1 and R1 exclusive), at least 2 x 2 and within the grid; throws EUsageError.
TCellBox ParseCellsOption(const std::string& text, const TDEMArray& dem);
// The same for a raster of cols x rows cells.
TCellBox ParseCellsOption(const std::string& text, int32_t cols, int32_t rows);
// Metres between the box's columns and rows; geographic cells measured at the box's centre row.
TGroundSpacing CellBoxSpacing(const TDEMArray& dem, const TCellBox& box);
// Refuses (EUsageError) a box larger than the topo grid for the even conversion.
void CheckEvenGridBox(const TCellBox& box);
// Exactly the box's cells in a topo grid, for the even conversion; a box larger than the topo
// grid is refused (CheckEvenGridBox).
TTerrainInput TerrainInputFromCells(const TDEMArray& dem, const TCellBox& box, const TUnits& units);

} // namespace kv::cli
