#pragma once
// The grid as the mesher reads it: the caller's samples, moved to huge pages where the system can
// do that in place (the scans late in a run touch a few samples on each of many rows far apart;
// in 4 KB pages nearly every one of those rows also misses the address translation cache), and
// the facts the mesher needs about the heights, found in the same pass.

#include "terrain/ElevationGrid.h"

#include <cstdint>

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

// On `threads` threads (at most 2; small grids on one). The samples are neither copied nor
// changed: only the pages that hold them (Linux's MADV_COLLAPSE; elsewhere, or when the system
// refuses, nothing changes and the mesher runs on the small pages).
TGridFacts PrepareGrid(const TElevationGridView& grid, int32_t threads);

} // namespace kv::detail
