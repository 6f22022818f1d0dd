#pragma once
// The print-ready solid of an adaptive mesh: its surface, a wall down to the floor under every
// edge of the mesh's boundary (the grid's border and the rims of void holes), and a floor that is
// the surface's own triangles flattened to z = 0, facing down. Every edge is then shared by two
// triangles running along it in opposite directions, with no vertex on the middle of an edge, also
// around holes. (Where two holes touch at one vertex, its vertical edge has four walls.)
//
// Axes as the even solid's: Z up, X east, Y north, the floor at z = 0, the grid's south-west
// sample at the origin; metres of real size, or millimetres with a print size.

#include "terrain/AdaptiveMesh.h"
#include "terrain/STLWriter.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace kv {

// The mesh's boundary: every directed edge (a, b) of a triangle whose reverse belongs to none, in
// ascending order. The mesh lies to the left of each, seen from above with north up.
std::vector<std::pair<uint32_t, uint32_t>> BoundaryEdges(const TAdaptiveMesh& mesh);

// `rows` is the grid's height in samples (row 0 north); eastSpacing and northSpacing are metres
// between columns and rows; the mesh's heights are metres. Throws EKorvelaError for an empty mesh,
// spacings that are not positive, and what SolidScale refuses.
TPrintSolid BuildAdaptivePrintSolid(const TAdaptiveMesh& mesh, int32_t rows, double eastSpacing, double northSpacing,
                                    const TPrintOptions& options);

} // namespace kv
