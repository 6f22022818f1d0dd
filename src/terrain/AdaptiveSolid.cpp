#include "terrain/AdaptiveSolid.h"

#include "platform/KVError.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kv {

std::vector<std::pair<uint32_t, uint32_t>> BoundaryEdges(const TAdaptiveMesh& mesh)
{
    // Edges used by one triangle only, found by sorting every directed edge.
    std::vector<std::pair<uint32_t, uint32_t>> edges;
    edges.reserve(mesh.Triangles.size());
    for (size_t t = 0; t < mesh.TriangleCount(); ++t)
        for (int k = 0; k < 3; ++k)
            edges.emplace_back(mesh.Triangles[3 * t + size_t(k)], mesh.Triangles[3 * t + size_t(k + 1) % 3]);
    std::sort(edges.begin(), edges.end());
    std::vector<std::pair<uint32_t, uint32_t>> rim;
    for (const auto& [a, b] : edges)
        if (!std::binary_search(edges.begin(), edges.end(), std::pair(b, a)))
            rim.emplace_back(a, b);
    return rim;
}

TPrintSolid BuildAdaptivePrintSolid(const TAdaptiveMesh& mesh, int32_t rows, double eastSpacing, double northSpacing,
                                    const TPrintOptions& options)
{
    if (mesh.TriangleCount() == 0)
        throw EKorvelaError("A printed solid needs a mesh with at least one triangle.");
    if (!(eastSpacing > 0) || !(northSpacing > 0))
        throw EKorvelaError("A printed solid needs a positive spacing between samples.");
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
    const auto [scale, exaggeration, base] =
        SolidScale((east - west) * eastSpacing, (south - north) * northSpacing, lowest, highest, options);

    // Every corner is computed once, so that corners shared by triangles are equal to the bit.
    std::vector<float> xs(mesh.Vertices.size()), ys(mesh.Vertices.size()), zs(mesh.Vertices.size());
    for (size_t v = 0; v < mesh.Vertices.size(); ++v) {
        xs[v] = float(mesh.Vertices[v].X * eastSpacing * scale);
        ys[v] = float((rows - 1 - mesh.Vertices[v].Y) * northSpacing * scale);
        zs[v] = float(base + (double(mesh.Vertices[v].Z) - lowest) * exaggeration);
    }
    TPrintSolid solid;
    const auto add = [&](uint32_t a, float za, uint32_t b, float zb, uint32_t c, float zc) {
        solid.Corners.insert(solid.Corners.end(), {xs[a], ys[a], za, xs[b], ys[b], zb, xs[c], ys[c], zc});
    };
    const std::vector<std::pair<uint32_t, uint32_t>> rim = BoundaryEdges(mesh);

    solid.Corners.reserve(9 * (2 * mesh.TriangleCount() + 2 * rim.size()));
    for (size_t t = 0; t < mesh.TriangleCount(); ++t) {
        const uint32_t a = mesh.Triangles[3 * t], b = mesh.Triangles[3 * t + 1], c = mesh.Triangles[3 * t + 2];
        add(a, zs[a], b, zs[b], c, zs[c]); // the surface, counter-clockwise from above
        add(a, 0.0f, c, 0.0f, b, 0.0f);    // the floor, facing down
    }
    // The surface lies to the left of a boundary edge a -> b: its wall faces right, outwards.
    for (const auto& [a, b] : rim) {
        add(a, zs[a], a, 0.0f, b, 0.0f);
        add(a, zs[a], b, 0.0f, b, zs[b]);
    }
    return solid;
}

} // namespace kv
