#pragma once
// Where the strips of a mesh on several threads meet. Strips of equal width can hold very unequal
// work (mountains on one side, plains on the other): a thread then waits for the other at every
// step. The work is foretold by a quick mesh of a thinned copy of the grid, refined to the same
// relative count: its triangles fall where the full mesh's will, and the seams cut it into equal
// numbers of triangles.

#include "terrain/AdaptiveMesh.h"

#include <cstdint>
#include <vector>

namespace kv::detail {

struct TStripPlan {
    std::vector<int32_t> Columns; // strip i covers Columns[i]..Columns[i + 1]
    std::vector<double> Shares;   // each strip's part of the foretold triangles
};

// `count` strips, each at least `minWidth` columns wide (the caller makes sure that fits).
TStripPlan PlanStrips(const TElevationGridView& grid, const TAdaptiveLimits& limits, int32_t count, int32_t minWidth);

} // namespace kv::detail
