#pragma once
// The document's GPS tracks over the two maps (the DEM page's and the Topo Editor's): placed on
// the map's grid through the grid's reference system, as the 3D page places them, and drawn in
// the 3D line's colour.

#include "dem/DEMLib.h"
#include "mapview/TrackOnMap.h"
#include "platform/Bitmap.h"
#include "tracks/GPXReader.h"

#include <cstdint>
#include <vector>

namespace kv {

// The tracks among the cells of the grid with this header and row count. Throws EKorvelaError
// when the grid's position on the ground is unknown.
std::vector<TCellPath> TrackCellPaths(const std::vector<TGPSPath>& tracks, const TDEMInfo& info, int32_t rows);

// The tracks drawn over a map that shows `frame` of that grid. A grid whose position on the ground
// is unknown shows no track. Returns the number of segments drawn.
int32_t DrawTracksOverMap(TBitmap& picture, const std::vector<TGPSPath>& tracks, const TDEMInfo& info, int32_t rows,
                          const TMapCellFrame& frame);

} // namespace kv
