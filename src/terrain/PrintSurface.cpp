/*
 * Builds the printable top surface, from even terrain samples or from an adaptive mesh, and closes
 * it into a solid. Both builders place vertices with SolidScale's scale, exaggeration and base: x
 * east, y north measured up from the southern row, z the base plus the exaggerated height above
 * the lowest. Each surface triangle records its own index as its Source. CloseSurface then finds
 * the rim with BoundaryEdges and adds walls down to z = 0, plus a reversed copy of the top as the
 * floor.
 */
#include "terrain/PrintSurface.h"

#include "platform/KVError.h"

#include <algorithm>
#include <climits>

namespace kv {

std::vector<std::pair<uint32_t, uint32_t>> BoundaryEdges(std::span<const uint32_t> triangles)
{
    // Edges used by one triangle only, found by sorting every directed edge.
    std::vector<std::pair<uint32_t, uint32_t>> edges;
    // Each triangle gives three directed edges, so the index count is the exact edge count.
    edges.reserve(triangles.size());
    for (size_t t = 0; t + 2 < triangles.size(); t += 3)
        for (size_t k = 0; k < 3; ++k)
            edges.emplace_back(triangles[t + k], triangles[t + (k + 1) % 3]);
    // Sorting lets each reverse be found by binary search and puts the rim in ascending order.
    std::sort(edges.begin(), edges.end());
    std::vector<std::pair<uint32_t, uint32_t>> rim;
    // An interior edge appears once each way: triangles (0,1,2) and (2,1,3) give 1->2 and 2->1, so
    // neither is on the rim.
    for (const auto& [a, b] : edges)
        if (!std::binary_search(edges.begin(), edges.end(), std::pair(b, a)))
            rim.emplace_back(a, b);
    return rim;
}

TPrintSurface EvenPrintSurface(const TTerrainSamples& samples, const TPrintOptions& options)
{
    const int32_t nx = samples.Counts.NX;
    const int32_t ny = samples.Counts.NY;
    // With fewer than two samples along a direction there is no cell to triangulate.
    if (nx < 2 || ny < 2)
        throw EKorvelaError("A printed solid needs at least 2 samples in each direction; the grid gives " +
                            std::to_string(nx) + " x " + std::to_string(ny) + ".");
    // The negated tests also reject NaN spacings.
    if (!(samples.StepX > 0) || !(samples.StepY > 0))
        throw EKorvelaError("A printed solid needs a positive spacing between samples.");
    // SolidScale gets the model's extent in metres, (n - 1) steps along each direction, and the
    // height range.
    const auto [scale, exaggeration, base] = SolidScale((nx - 1) * samples.StepX, (ny - 1) * samples.StepY,
                                                        samples.Extents.Min, samples.Extents.Max, options);
    TPrintSurface surface;
    surface.Vertices.reserve(3 * size_t(nx) * size_t(ny));
    for (int32_t j = 0; j < ny; ++j)
        for (int32_t i = 0; i < nx; ++i) {
            const double height = samples.Heights[size_t(j) * size_t(nx) + size_t(i)];
            // Row j counts from the north, so with ny = 3 row 0 lands at y = 2 steps; the lowest
            // sample sits at z = base.
            surface.Vertices.insert(surface.Vertices.end(),
                                    {float(i * samples.StepX * scale), float((ny - 1 - j) * samples.StepY * scale),
                                     float(base + (height - samples.Extents.Min) * exaggeration)});
        }
    const auto v = [nx](int32_t i, int32_t j) { return uint32_t(j * nx + i); };
    // Two triangles per cell, split along the diagonal from (i, j+1) to (i+1, j).
    surface.Triangles.reserve(6 * size_t(nx - 1) * size_t(ny - 1));
    for (int32_t j = 0; j < ny - 1; ++j)
        for (int32_t i = 0; i < nx - 1; ++i)
            surface.Triangles.insert(surface.Triangles.end(),
                                     {v(i, j), v(i, j + 1), v(i + 1, j), v(i, j + 1), v(i + 1, j + 1), v(i + 1, j)});
    // Source is the identity, since the triangles follow the scene's terrain order.
    surface.Source.resize(surface.TriangleCount());
    for (size_t t = 0; t < surface.Source.size(); ++t)
        surface.Source[t] = int32_t(t);
    return surface;
}

TPrintSurface AdaptivePrintSurface(const TAdaptiveMesh& mesh, int32_t rows, double eastSpacing, double northSpacing,
                                   const TPrintOptions& options, const TElevationExtents* heights)
{
    if (mesh.TriangleCount() == 0)
        throw EKorvelaError("A printed solid needs a mesh with at least one triangle.");
    if (!(eastSpacing > 0) || !(northSpacing > 0))
        throw EKorvelaError("A printed solid needs a positive spacing between samples.");
    // The footprint in grid columns and rows, and the height range of the vertices.
    int32_t west = INT32_MAX, east = INT32_MIN, north = INT32_MAX, south = INT32_MIN;
    float lowest = mesh.Vertices.front().Z, highest = lowest;
    for (const TGridVertex& v : mesh.Vertices) {
        west = std::min(west, v.X);
        east = std::max(east, v.X);
        north = std::min(north, v.Y);
        south = std::max(south, v.Y);
        lowest = std::min(lowest, v.Z);
        highest = std::max(highest, v.Z);
    }
    // Given extents replace the vertices' range, so a ridge raised into the mesh does not shift
    // the base or the exaggeration.
    if (heights) {
        lowest = float(heights->Min);
        highest = float(heights->Max);
    }
    // The extent runs from the westmost to the eastmost vertex, not across the whole grid.
    const auto [scale, exaggeration, base] =
        SolidScale((east - west) * eastSpacing, (south - north) * northSpacing, lowest, highest, options);
    TPrintSurface surface;
    surface.Vertices.reserve(3 * mesh.Vertices.size());
    // X keeps the grid's column, so x starts at west times the spacing, not at 0; y flips with
    // rows as in the even surface.
    for (const TGridVertex& v : mesh.Vertices)
        surface.Vertices.insert(surface.Vertices.end(),
                                {float(v.X * eastSpacing * scale), float((rows - 1 - v.Y) * northSpacing * scale),
                                 float(base + (double(v.Z) - lowest) * exaggeration)});
    surface.Triangles = mesh.Triangles;
    surface.Source.resize(surface.TriangleCount());
    for (size_t t = 0; t < surface.Source.size(); ++t)
        surface.Source[t] = int32_t(t);
    return surface;
}

TPrintSolid CloseSurface(const TPrintSurface& surface)
{
    if (surface.TriangleCount() == 0)
        throw EKorvelaError("A printed solid needs a surface with at least one triangle.");
    const std::vector<std::pair<uint32_t, uint32_t>> rim = BoundaryEdges(surface.Triangles);
    const float* xyz = surface.Vertices.data();
    TPrintSolid solid;
    // The top and the floor each copy every triangle, and each rim edge adds two wall triangles.
    const size_t triangles = 2 * surface.TriangleCount() + 2 * rim.size();
    solid.Corners.reserve(9 * triangles);
    solid.Source.reserve(triangles);
    // Corners are copied, never recomputed, so shared corners stay equal to the bit.
    const auto add = [&](uint32_t a, bool aTop, uint32_t b, bool bTop, uint32_t c, bool cTop, int32_t source) {
        for (const auto& [v, top] : {std::pair(a, aTop), std::pair(b, bTop), std::pair(c, cTop)})
            solid.Corners.insert(solid.Corners.end(), {xyz[3 * v], xyz[3 * v + 1], top ? xyz[3 * v + 2] : 0.0f});
        // Walls and floor carry -1 as their source, since they lie in no scene triangle.
        solid.Source.push_back(source);
    };
    const std::vector<uint32_t>& t = surface.Triangles;
    for (size_t k = 0; k < surface.TriangleCount(); ++k)
        add(t[3 * k], true, t[3 * k + 1], true, t[3 * k + 2], true, surface.Source[k]);
    // The surface lies to the left of a boundary edge a -> b: its wall faces right, outwards.
    for (const auto& [a, b] : rim) {
        // The two triangles split the wall's quad along the diagonal from a's top to b's floor.
        add(a, true, a, false, b, false, -1);
        add(a, true, b, false, b, true, -1);
    }
    // Swapping the second and third corners reverses the winding, so the floor faces down.
    for (size_t k = 0; k < surface.TriangleCount(); ++k)
        add(t[3 * k], false, t[3 * k + 2], false, t[3 * k + 1], false, -1); // the floor, facing down
    return solid;
}

} // namespace kv
