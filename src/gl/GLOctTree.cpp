/*
 * Files mesh faces and line segments into an 8 x 8 x 8 grid over a box and culls whole cells
 * against a view frustum. SetBounds fixes the cell edges that Locate searches and that
 * SetCellBoxes copies into the cell boxes, while the cells themselves are made by MadeCells only
 * when first needed. Insert files an item under one cell or among the straddlers, and
 * UpdateVisibility marks each cell through BoxMayShow. ForEach, Items and VisibleRuns then read
 * the cells in cell-number order, followed by the straddlers, which are never culled.
 */
#include "gl/GLOctTree.h"

#include <cmath>

namespace kv {

namespace {

double Axis(const Vector3D& v, int axis)
{
    // Axis 0 is x, 1 is y, and any other value z.
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

} // namespace

TFrustum FrustumFromMatrices(const Matrix4x4& modelView, const Matrix4x4& projection)
{
    const Matrix4x4 clip = MatrixMultiply(modelView, projection);
    // Entries j, 4 + j, 8 + j and 12 + j of the 16 form one column when the matrix is stored row
    // by row.
    const auto column = [&](int j) { return std::array<double, 4>{clip[j], clip[4 + j], clip[8 + j], clip[12 + j]}; };
    const std::array<double, 4> c3 = column(3);
    // Left, right, bottom, top, near, far: column 3 plus or minus another column.
    const std::array<std::pair<int, double>, 6> combos{{{0, -1}, {0, 1}, {1, 1}, {1, -1}, {2, -1}, {2, 1}}};
    TFrustum frustum;
    for (size_t i = 0; i < combos.size(); ++i) {
        const std::array<double, 4> cj = column(combos[i].first);
        const double sign = combos[i].second;
        TFrustumPlane plane{c3[0] + sign * cj[0], c3[1] + sign * cj[1], c3[2] + sign * cj[2], c3[3] + sign * cj[3]};
        // Dividing all four coefficients by the normal's length turns a*x + b*y + c*z + d into a
        // distance, so (0, 0, 2, 4) becomes (0, 0, 1, 2).
        const double length = std::sqrt(plane.a * plane.a + plane.b * plane.b + plane.c * plane.c);
        // A plane without a normal (a degenerate projection) is left as it is rather than made NaN.
        if (length > 0) {
            plane.a /= length;
            plane.b /= length;
            plane.c /= length;
            plane.d /= length;
        }
        frustum[i] = plane;
    }
    return frustum;
}

bool BoxMayShow(const Vector3D& min, const Vector3D& max, const TFrustum& frustum)
{
    for (const TFrustumPlane& plane : frustum) {
        bool allBehind = true;
        // Bits 0, 1 and 2 of the corner number pick max over min for x, y and z, so corner 5 is
        // (max.x, min.y, max.z). A corner exactly on the plane counts as behind.
        for (int corner = 0; corner < 8 && allBehind; ++corner) {
            const double x = (corner & 1) ? max.x : min.x;
            const double y = (corner & 2) ? max.y : min.y;
            const double z = (corner & 4) ? max.z : min.z;
            if (plane.a * x + plane.b * y + plane.c * z + plane.d > 0)
                allBehind = false;
        }
        if (allBehind)
            return false;
    }
    return true;
}

TOctTree::TOctTree()
{
    SetBounds({0, 0, 0}, {8, 8, 8});
}

void TOctTree::SetBounds(const Vector3D& min, const Vector3D& max)
{
    Bounds_ = {min, max};
    // Edge i is min + i * (max - min) / 8, so bounds 0 to 8 give edges 0, 1, ..., 8. Edge 8 may
    // differ from max by rounding, which LocateAxis absorbs by never going past cell 7.
    const Vector3D size = VectorScale(VectorSubtract(max, min), 1.0 / CellsPerAxis);
    for (int axis = 0; axis < 3; ++axis)
        for (int32_t i = 0; i <= CellsPerAxis; ++i)
            Edges_[size_t(axis)][size_t(i)] = Axis(min, axis) + Axis(size, axis) * double(i);
    // Without cells, the boxes are set later by MadeCells. Faces already filed stay in the lists
    // they were filed in.
    if (Cells_)
        SetCellBoxes();
}

void TOctTree::SetCellBoxes() const
{
    for (int32_t iz = 0; iz < CellsPerAxis; ++iz)
        for (int32_t iy = 0; iy < CellsPerAxis; ++iy)
            for (int32_t ix = 0; ix < CellsPerAxis; ++ix) {
                TCell& cell = (*Cells_)[size_t(CellNumber(ix, iy, iz))];
                cell.Min = {Edges_[0][size_t(ix)], Edges_[1][size_t(iy)], Edges_[2][size_t(iz)]};
                cell.Max = {Edges_[0][size_t(ix) + 1], Edges_[1][size_t(iy) + 1], Edges_[2][size_t(iz) + 1]};
            }
}

TOctTree::TCells& TOctTree::MadeCells() const
{
    // The only place cells are allocated. SetCellBoxes must follow it, or the new cells would have
    // no boxes.
    if (!Cells_) {
        Cells_ = std::make_unique<TCells>();
        SetCellBoxes();
    }
    return *Cells_;
}

void TOctTree::Clear()
{
    // Cells stay allocated and keep their boxes.
    if (Cells_)
        for (TCell& cell : *Cells_) {
            cell.Faces.clear();
            cell.Visible = false;
        }
    Straddlers_.clear();
}

int32_t TOctTree::LocateAxis(double value, int axis) const
{
    const std::array<double, CellsPerAxis + 1>& edges = Edges_[size_t(axis)];
    int32_t lo = 0;
    int32_t hi = CellsPerAxis - 1;
    int32_t mid = 0;
    for (;;) {
        // Because hi starts at 7, a value past the last edge ends in cell 7. A value on an inner
        // edge goes to whichever of its two cells is probed first: with edges 0 to 8, the value 4
        // lands in cell 3 (the first probe, whose upper edge it is) and 5 lands in cell 5.
        mid = (lo + hi) / 2;
        if (lo >= hi)
            break;
        if (value < edges[size_t(mid)])
            hi = mid;
        else if (value > edges[size_t(mid) + 1])
            lo = mid + 1;
        else
            break;
    }
    return mid;
}

bool TOctTree::Locate(const Vector3D& p, int32_t& ix, int32_t& iy, int32_t& iz) const
{
    // Written so that a NaN coordinate counts as outside.
    const Vector3D& lo = Bounds_.Start;
    const Vector3D& hi = Bounds_.End;
    if (!(p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z))
        return false;
    ix = LocateAxis(p.x, 0);
    iy = LocateAxis(p.y, 1);
    iz = LocateAxis(p.z, 2);
    return true;
}

bool TOctTree::InsertCorners(const Vector3D* corners, int count, int32_t index)
{
    int32_t cell = -1;
    bool straddles = false;
    for (int i = 0; i < count; ++i) {
        int32_t ix = 0;
        int32_t iy = 0;
        int32_t iz = 0;
        // If any corner lies outside, the item is rejected before anything is filed.
        if (!Locate(corners[i], ix, iy, iz))
            return false;
        const int32_t number = CellNumber(ix, iy, iz);
        if (i > 0 && number != cell)
            straddles = true;
        cell = number;
    }
    // Repeats are not checked, so an index inserted twice is listed twice.
    if (straddles)
        Straddlers_.push_back(index);
    else
        MadeCells()[static_cast<size_t>(cell)].Faces.push_back(index);
    return true;
}

bool TOctTree::Insert(const Triangle3D& triangle, int32_t index)
{
    const Vector3D corners[3] = {triangle.p0, triangle.p1, triangle.p2};
    return InsertCorners(corners, 3, index);
}

bool TOctTree::Insert(const Segment3D& segment, int32_t index)
{
    const Vector3D corners[2] = {segment.Start, segment.End};
    return InsertCorners(corners, 2, index);
}

void TOctTree::UpdateVisibility(const TFrustum& frustum)
{
    // Because this goes through MadeCells, the first view allocates all 512 cells, even for an
    // empty grid.
    for (TCell& cell : MadeCells())
        cell.Visible = BoxMayShow(cell.Min, cell.Max, frustum);
}

void TOctTree::ForEach(const TVisitor& visit, void* owner) const
{
    // Cells_ is tested on each pass, so a grid without cells visits only its straddlers.
    for (int32_t number = 0; Cells_ && number < CellCount; ++number) {
        const TCell& cell = (*Cells_)[static_cast<size_t>(number)];
        if (!cell.Visible)
            continue;
        for (const int32_t face : cell.Faces)
            visit(owner, face, number);
    }
    for (const int32_t face : Straddlers_)
        visit(owner, face, -1);
}

std::vector<int32_t> TOctTree::Items(bool visibleOnly) const
{
    std::vector<int32_t> items;
    if (Cells_)
        for (const TCell& cell : *Cells_)
            if (cell.Visible || !visibleOnly)
                items.insert(items.end(), cell.Faces.begin(), cell.Faces.end());
    items.insert(items.end(), Straddlers_.begin(), Straddlers_.end());
    return items;
}

std::vector<int32_t> TOctTree::VisibleItems() const
{
    return Items(true);
}

std::vector<int32_t> TOctTree::AllItems() const
{
    return Items(false);
}

void TOctTree::VisibleRuns(std::vector<TItemRun>& runs) const
{
    runs.clear();
    const auto add = [&runs](uint32_t first, size_t count) {
        if (count == 0)
            return;
        // Touching runs merge. Face counts 3, 2, 4 with the middle cell hidden give {0, 3} and {5,
        // 4}; one straddler at 9 then extends the second run to {5, 5}.
        if (!runs.empty() && runs.back().First + runs.back().Count == first)
            runs.back().Count += static_cast<uint32_t>(count);
        else
            runs.push_back({first, static_cast<uint32_t>(count)});
    };
    uint32_t at = 0;
    if (Cells_)
        for (const TCell& cell : *Cells_) {
            if (cell.Visible)
                add(at, cell.Faces.size());
            // at also advances past hidden cells, so positions stay those of AllItems.
            at += static_cast<uint32_t>(cell.Faces.size());
        }
    add(at, Straddlers_.size());
}

} // namespace kv
