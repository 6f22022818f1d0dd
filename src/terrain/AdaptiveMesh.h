#pragma once
// The adaptive terrain mesh: a Delaunay triangulation of a subset of the grid's samples, refined by
// greedy insertion of the worst-fitting sample (the sample farthest, vertically, from the mesh)
// until the worst remaining error is within a limit or the mesh has a given number of triangles.
//
// Voids: a triangle is part of the mesh only when every sample it covers (its corners, its edges
// and its inside) holds data. Triangles that cover both kinds are refined first, whatever the
// limits, until each covers only one kind, so the mesh's boundary follows the voids to the sample
// and no triangle reaches over a void. A grid of one row or one column has no area and gives an
// empty mesh.

#include "terrain/ElevationGrid.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace kv {

struct TAdaptiveLimits {
    // Stop when no sample is farther than this from the mesh (the grid's unit). 0 refines until
    // the mesh meets every sample or the triangle limit stops it.
    double MaxError = 0.0;
    // Stop when the mesh has at least this many triangles (0: no limit). The last insertion can
    // add one triangle more.
    int64_t MaxTriangles = 0;
    // Threads meshing strips of the grid side by side (1: one mesh over the whole grid; 0: one
    // per core, at most 2, for grids of a million samples or more). Strips share their seams,
    // refined first along the seam alone.
    int32_t Threads = 1;
};

struct TAdaptiveMesh {
    std::vector<TGridVertex> Vertices; // each used by at least one triangle
    // Three vertex indices per triangle, counter-clockwise seen from above with north up.
    std::vector<uint32_t> Triangles;
    size_t TriangleCount() const { return Triangles.size() / 3; }
};

// Called now and then with the triangles made so far; return false to stop refining early (the
// mesh built so far is returned).
using TAdaptiveProgress = std::function<bool(int64_t triangles)>;

// Throws EKorvelaError for a grid too large for the mesh's 32-bit indices (over 500 M samples)
// or limits that are not numbers or negative.
TAdaptiveMesh BuildAdaptiveMesh(const TElevationGridView& grid, const TAdaptiveLimits& limits,
                                const TAdaptiveProgress& progress = {});

} // namespace kv
