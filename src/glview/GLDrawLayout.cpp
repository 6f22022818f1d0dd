/*
 * Orders the faces a mesh's grid files for the element buffer and lists the boxed stretches of
 * that order that culling tests. LayoutMeshFaces either takes the grid's cell order through
 * GridLayout or, by columns, buckets each filed face into one of 64 x, y columns. It does so with
 * a counting sort that keeps the mesh's face order inside each column. VisibleStretches turns a
 * frustum into runs of positions over the resulting Faces.
 */
#include "glview/GLDrawLayout.h"

#include <algorithm>
#include <array>
#include <limits>

namespace kv {

namespace {

constexpr int32_t Columns = TOctTree::CellsPerAxis * TOctTree::CellsPerAxis;

void Grow(TMeshDrawLayout::TStretch& stretch, const Vector3D& p)
{
    stretch.Min = {std::min(stretch.Min.x, p.x), std::min(stretch.Min.y, p.y), std::min(stretch.Min.z, p.z)};
    stretch.Max = {std::max(stretch.Max.x, p.x), std::max(stretch.Max.y, p.y), std::max(stretch.Max.z, p.z)};
}

TMeshDrawLayout::TStretch EmptyBox()
{
    // Min starts at +max and Max at -max, so the first Grow sets both to that point.
    constexpr double huge = std::numeric_limits<double>::max();
    return {{huge, huge, huge}, {-huge, -huge, -huge}};
}

// The grid's order: each cell with faces a stretch in its box, then the straddlers in the grid's.
TMeshDrawLayout GridLayout(const TOctTree& grid, size_t faceCount)
{
    TMeshDrawLayout layout;
    const auto add = [&](const std::vector<int32_t>& faces, const Vector3D& min, const Vector3D& max) {
        TMeshDrawLayout::TStretch stretch{min, max, static_cast<uint32_t>(layout.Faces.size())};
        // Faces outside [0, faceCount) are dropped, and a list left empty adds no stretch.
        for (const int32_t face : faces)
            if (face >= 0 && static_cast<size_t>(face) < faceCount)
                layout.Faces.push_back(face);
        stretch.Count = static_cast<uint32_t>(layout.Faces.size()) - stretch.First;
        if (stretch.Count > 0)
            layout.Stretches.push_back(stretch);
    };
    // Calling Cell() on a grid without cells would allocate them; testing HasCells first keeps an
    // empty grid empty.
    if (grid.HasCells())
        for (int32_t iz = 0; iz < TOctTree::CellsPerAxis; ++iz)
            for (int32_t iy = 0; iy < TOctTree::CellsPerAxis; ++iy)
                for (int32_t ix = 0; ix < TOctTree::CellsPerAxis; ++ix) {
                    const TOctTree::TCell& cell = grid.Cell(ix, iy, iz);
                    add(cell.Faces, cell.Min, cell.Max);
                }
    // Straddlers get the whole grid's box, since their corners can lie in any cells.
    add(grid.Straddlers(), grid.Bounds().Start, grid.Bounds().End);
    return layout;
}

} // namespace

bool DrawOrderMatters(const TGLMesh& mesh, const TMeshIndexedArrays& arrays)
{
    const TBlendState blend = mesh.BlendState();
    return blend.Blend || !blend.DepthTest || (mesh.RenderMode() == rmWire && !arrays.OneColor);
}

TMeshDrawLayout LayoutMeshFaces(const TGLMesh& mesh, const TMeshIndexedArrays& arrays, bool byColumns)
{
    const TOctTree& grid = mesh.OctTree;
    const size_t faceCount = arrays.FaceCorners.size() / 3;
    if (!byColumns)
        return GridLayout(grid, faceCount);
    // Each face's column (-1: not filed), then the faces bucketed by column in the mesh's order.
    std::vector<int8_t> column(faceCount, -1);
    std::array<TMeshDrawLayout::TStretch, Columns> boxes;
    boxes.fill(EmptyBox());
    std::array<uint32_t, Columns> counts{};
    const auto file = [&](int32_t face, int32_t number) {
        // A face is filed once. A repeat keeps its first column, and cells are read before
        // straddlers. Column numbers reach at most 63, which fits in int8_t.
        if (face < 0 || static_cast<size_t>(face) >= faceCount || column[static_cast<size_t>(face)] >= 0)
            return false;
        column[static_cast<size_t>(face)] = static_cast<int8_t>(number);
        ++counts[static_cast<size_t>(number)];
        return true;
    };
    if (grid.HasCells())
        for (int32_t iz = 0; iz < TOctTree::CellsPerAxis; ++iz)
            for (int32_t iy = 0; iy < TOctTree::CellsPerAxis; ++iy)
                for (int32_t ix = 0; ix < TOctTree::CellsPerAxis; ++ix) {
                    const TOctTree::TCell& cell = grid.Cell(ix, iy, iz);
                    // All eight heights of one x, y share a column, so the z loop revisits each
                    // column and grows its box.
                    const int32_t number = ix + TOctTree::CellsPerAxis * iy;
                    bool filed = false;
                    for (const int32_t face : cell.Faces)
                        filed = file(face, number) || filed;
                    if (filed) {
                        Grow(boxes[static_cast<size_t>(number)], cell.Min);
                        Grow(boxes[static_cast<size_t>(number)], cell.Max);
                    }
                }
    for (const int32_t face : grid.Straddlers()) {
        int32_t ix = 0;
        int32_t iy = 0;
        int32_t iz = 0;
        // A straddler's column is that of its first corner, vertex 3 * face. Its box grows by its
        // own three corners, so it may reach into neighbouring columns. A straddler whose first
        // corner lies outside the bounds is left out.
        if (!grid.Locate(mesh.Vertices.Get(3 * face), ix, iy, iz))
            continue;
        const int32_t number = ix + TOctTree::CellsPerAxis * iy;
        if (file(face, number))
            for (int32_t c = 0; c < 3; ++c)
                Grow(boxes[static_cast<size_t>(number)], mesh.Vertices.Get(3 * face + c));
    }
    TMeshDrawLayout layout;
    std::array<uint32_t, Columns> next{};
    uint32_t at = 0;
    for (size_t number = 0; number < Columns; ++number) {
        // Prefix sums: counts 2, 0, 3 for columns 0 to 2 give starts 0, 2, 2 and the stretches {0,
        // 2} and {2, 3}.
        next[number] = at;
        if (counts[number] > 0) {
            TMeshDrawLayout::TStretch stretch = boxes[number];
            stretch.First = at;
            stretch.Count = counts[number];
            layout.Stretches.push_back(stretch);
        }
        at += counts[number];
    }
    layout.Faces.resize(at);
    // Walking faces in ascending index fills each column in the mesh's own order.
    for (size_t face = 0; face < faceCount; ++face)
        if (column[face] >= 0)
            layout.Faces[next[static_cast<size_t>(column[face])]++] = static_cast<int32_t>(face);
    return layout;
}

void VisibleStretches(const std::vector<TMeshDrawLayout::TStretch>& stretches, const TFrustum& frustum,
                      std::vector<TOctTree::TItemRun>& runs)
{
    runs.clear();
    for (const TMeshDrawLayout::TStretch& s : stretches) {
        // A stretch that starts where the last run ends extends that run, as in
        // TOctTree::VisibleRuns.
        if (s.Count == 0 || !BoxMayShow(s.Min, s.Max, frustum))
            continue;
        if (!runs.empty() && runs.back().First + runs.back().Count == s.First)
            runs.back().Count += s.Count;
        else
            runs.push_back({s.First, s.Count});
    }
}

} // namespace kv
