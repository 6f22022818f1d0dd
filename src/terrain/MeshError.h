#pragma once
// How faithfully a mesh over grid samples follows the grid: every sample under the mesh is
// compared with the mesh's height above it (the triangle's plane), each sample once.

#include "terrain/ElevationGrid.h"

#include <cstdint>
#include <span>

namespace kv {

struct TMeshErrorReport {
    double MaxError = 0.0;          // largest vertical distance between a sample and the mesh
    double RMSError = 0.0;          // root mean square of that distance over the samples checked
    int64_t CheckedSamples = 0;     // samples with data under the mesh
    int64_t VoidSamplesCovered = 0; // void samples under the mesh (none in a correct mesh)
    int64_t UncoveredSamples = 0;   // samples with data the mesh leaves out (near voids)
};

// Triangles index `vertices`, three per triangle, in either winding. Throws EKorvelaError for an
// index out of range or a vertex outside the grid.
TMeshErrorReport MeasureMeshError(const TElevationGridView& grid, std::span<const TGridVertex> vertices,
                                  std::span<const uint32_t> triangles);

} // namespace kv
