#pragma once
// Small topo grids for the terrain tests, and the height of a mesh found the slow way.

#include "gl/GLMesh.h"
#include "mapview/TopoGrid.h"

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace kv::test {

// rows[r][c]: row 0 is the north row.
inline std::unique_ptr<TTopoGrid> GridOf(const std::vector<std::vector<double>>& rows)
{
    auto grid = std::make_unique<TTopoGrid>();
    const auto cols = int32_t(rows.empty() ? 0 : rows.front().size());
    for (size_t r = 0; r < rows.size(); ++r)
        for (int32_t c = 0; c < cols; ++c)
            grid->Set(c, int32_t(r), rows[r][size_t(c)]);
    grid->SetSize(cols, int32_t(rows.size()));
    return grid;
}

// Rolling hills rising to the south: no two neighbours alike, so every thinning shows.
inline std::unique_ptr<TTopoGrid> HillsGrid(int32_t cols, int32_t rows)
{
    auto grid = std::make_unique<TTopoGrid>();
    for (int32_t c = 0; c < cols; ++c)
        for (int32_t r = 0; r < rows; ++r)
            grid->Set(c, r, 300 + 40 * std::sin(c * 0.3) * std::cos(r * 0.2) + r);
    grid->SetSize(cols, rows);
    return grid;
}

// The height (y) of a triangle-list mesh over the ground point (x, z), by trying every face:
// slow, but independent of any locator the code under test uses.
inline std::optional<double> MeshHeightAt(const TGLMesh& mesh, double x, double z)
{
    const auto c = mesh.Vertices.Items();
    for (size_t f = 0; f + 2 < c.size(); f += 3) {
        const Vector3D &a = c[f], &b = c[f + 1], &d = c[f + 2];
        const double det = (b.x - a.x) * (d.z - a.z) - (d.x - a.x) * (b.z - a.z);
        if (det == 0)
            continue;
        const double u = ((x - a.x) * (d.z - a.z) - (d.x - a.x) * (z - a.z)) / det;
        const double v = ((b.x - a.x) * (z - a.z) - (x - a.x) * (b.z - a.z)) / det;
        if (u >= -1e-9 && v >= -1e-9 && u + v <= 1 + 1e-9)
            return a.y + u * (b.y - a.y) + v * (d.y - a.y);
    }
    return std::nullopt;
}

} // namespace kv::test
