#pragma once
// The mesher's own copy of the grid, in huge pages (the caller's rows lie in small pages, and the
// scans late in a run touch a few samples on each of many rows far apart), taken in one pass with
// the facts the mesher needs about the heights.

#include "HugePageVector.h"
#include "terrain/ElevationGrid.h"

namespace kv::detail {

struct TGridFacts {
    bool HasVoids = false;
    // Errors at or below this are rounding, not shape: the plane's arithmetic on the largest
    // height, far below a float sample's own resolution.
    double Negligible = 0.0;
    // More than the single-precision scan can be off by (a few float steps of the largest height).
    double FloatMargin = 0.0;
    double Relief = 0.0; // highest less lowest sample with data
};

struct TGridCopy {
    THugeVector<float> Cells;
    TElevationGridView View; // of Cells
    TGridFacts Facts;
};

// Copies on `threads` threads (at most 2; small grids on one).
TGridCopy CopyGrid(const TElevationGridView& grid, int32_t threads);

} // namespace kv::detail
