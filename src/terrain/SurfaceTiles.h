#pragma once
// Prints larger than the printer's bed: the solid's top cut into a grid of tiles, each closed into a
// solid of its own (CloseSurface) where it lies, so that the printed tiles fit together edge to edge.

#include "terrain/PrintSurface.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kv {

struct TTiling {
    int32_t Columns = 1; // west to east
    int32_t Rows = 1;    // north to south
};

// The extent seen from above of points given as x, y, z each (a surface's vertices, a solid's
// corners); all 0 for none.
struct TSurfaceBox {
    float West = 0, South = 0, East = 0, North = 0;
};
TSurfaceBox FootprintOf(std::span<const float> coordinates);

// The surface cut along evenly spaced lines over its box into Columns x Rows surfaces, tile (r, c)
// (r from the north, c from the west) at index r * Columns + c. A triangle across a line is split
// there; a point on a cut is computed from the edge it lies on, the same for both sides, so the
// tiles' rims match to the bit. A tile over nothing but voids is an empty surface. Throws
// EKorvelaError for fewer than 1 or more than 100 tiles in a direction.
std::vector<TPrintSurface> CutIntoTiles(const TPrintSurface& surface, const TTiling& tiling);

// Whether tiles of the size fit a bed, either way round.
bool TileFitsBed(double tileWidth, double tileDepth, double bedWidth, double bedDepth);

// The tiling of a print width x depth with the fewest tiles (the squarer of equals) whose tiles fit
// the bed; nothing when none of up to 100 x 100 tiles does.
std::optional<TTiling> FewestTilesThatFit(double width, double depth, double bedWidth, double bedDepth);

} // namespace kv
