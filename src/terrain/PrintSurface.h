#pragma once
// The top of a printed solid before it is closed: the terrain surface as shared vertices and
// triangles, already in the solid's units and placement (Z up, X east, Y north, the floor at z = 0
// below it). Surfaces are what the print steps work on, in this order: built from the even samples
// or the adaptive mesh, changed where something is merged into the top, cut into tiles, and closed
// (CloseSurface) into solids.

#include "terrain/AdaptiveMesh.h"
#include "terrain/STLWriter.h"

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace kv {

struct TPrintSurface {
    std::vector<float> Vertices;     // x, y, z of each vertex
    std::vector<uint32_t> Triangles; // three vertex numbers a triangle, counter-clockwise seen from above
    std::vector<int32_t> Source;     // per triangle: the scene terrain triangle it lies in
    size_t VertexCount() const { return Vertices.size() / 3; }
    size_t TriangleCount() const { return Triangles.size() / 3; }
};

// Every directed edge (a, b) of the triangles whose reverse belongs to none, in ascending order:
// the rim of the surface, which lies to the left of each edge seen from above.
std::vector<std::pair<uint32_t, uint32_t>> BoundaryEdges(std::span<const uint32_t> triangles);

// The even samples' surface: the scene's terrain triangles in the scene's order, scaled and lifted
// by SolidScale as BuildPrintSolid places them. Throws as BuildPrintSolid does.
TPrintSurface EvenPrintSurface(const TTerrainSamples& samples, const TPrintOptions& options);

// The adaptive mesh's surface: `rows` is the grid's height in samples (row 0 north), the spacings
// are metres between columns and rows, the heights metres. The base and exaggeration are measured
// from the mesh's lowest and highest vertex, or from `heights` when given (a mesh of a raster with a
// ridge raised into it measures from the terrain's own). Throws EKorvelaError for an empty mesh,
// spacings that are not positive, and what SolidScale refuses.
TPrintSurface AdaptivePrintSurface(const TAdaptiveMesh& mesh, int32_t rows, double eastSpacing, double northSpacing,
                                   const TPrintOptions& options, const TElevationExtents* heights = nullptr);

// The closed solid: the surface's triangles first (in their order, with their sources), then a wall
// down to z = 0 under every boundary edge and a floor that is the surface's triangles flattened to
// z = 0, facing down. Every edge is then shared by two triangles running along it in opposite
// directions, with no vertex on the middle of an edge, whatever the rim's shape (holes, cuts).
TPrintSolid CloseSurface(const TPrintSurface& surface);

} // namespace kv
