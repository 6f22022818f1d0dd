#pragma once
// Pictures that know where they lie on the ground, and their warp onto a grid's cells.
//
// A picture is georeferenced when it is a GeoTIFF with a geotransform and a reference system, or a
// PNG, JPEG or TIFF with a world file beside it (x.pgw / x.pngw, x.jgw / x.jpgw, x.tfw / x.tifw, or
// x.wld) and the reference system in x.prj (WKT). Both sidecars are read by this program, not by
// GDAL, from the picture's own folder, at most 4 KB (world file) and 64 KB (.prj). GDAL opens the
// picture itself with the picture drivers only (GTiff, PNG, JPEG), which no elevation read uses.

#include "dem/DEMLib.h"
#include "gdalio/GridPlacement.h"
#include "platform/Bitmap.h"
#include "platform/Color.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>

namespace kv {

struct TPictureGeoreference {
    std::string CRS;                    // WKT
    std::array<double, 6> GeoTransform; // pixel edges, GDAL's order
    std::string Source;                 // "GeoTIFF" or the world file's name
};

// The picture's georeference, or nothing when it has none (no internal one, no world file, a world
// file without .prj or beside a picture of another format; `note`, when given, then says why in
// one sentence, or stays empty). Only TIFF files are opened here (by GDAL, for a GeoTIFF's own
// georeference); other pictures are judged by their sidecars.
// Throws EKorvelaError for a malformed world file ("x.pgw line 3: ...") or .prj, and for a picture
// that is not a regular file.
std::optional<TPictureGeoreference> PictureGeoreference(const std::filesystem::path& picture,
                                                        std::string* note = nullptr);

// The picture warped by GDAL (bilinear; nearest for pictures with a colour table) onto the DEM's
// cells in `cells`: a width x height 24-bit bitmap whose pixels evenly cover the cells' area, the
// north-west corner first, in the grid's reference system. Pixels the picture does not cover are
// `fill` (edges blended). Throws EKorvelaError for a picture without georeference, one the picture
// drivers do not open, one that claims more pixels than its bytes can hold, or a grid whose position
// is unknown.
TBitmap WarpPictureOntoCells(const std::filesystem::path& picture, const TDEMArray& dem, const TCellWindow& cells,
                             int32_t width, int32_t height, TColor fill);

// Where positions among a grid's cells (its header and row count) fall on the picture, in pixels of
// the picture as stored, from its top-left corner (Col: x to the right, Row: y down); NaN where the
// transformation fails. Throws as WarpPictureOntoCells does for a picture or grid without position.
std::vector<TCellPoint> PicturePixelsOfCells(const std::filesystem::path& picture, const TDEMInfo& info, int32_t rows,
                                             std::span<const TCellPoint> cells);

} // namespace kv
