/*
 * Implements line objects: each appended segment stores its two ends in Vertices and its colour
 * and property at the same index in LineColor and LineProperties. Appends grow the extents.
 * Geometry and render-mode changes clear OctTreeValid, and PrepareDraw rebuilds the grid from the
 * extents and segments only then, before DrawOrder reads the visible segments from it. TGLLineList
 * creates and names these objects.
 */
#include "gl/GLLines.h"

namespace kv {

TGLLines::TGLLines() = default;

void TGLLines::Merge(const TGLObject& source)
{
    // Merging into itself returns early; otherwise Clear would empty the source before its arrays
    // were copied.
    if (&source == this)
        return;
    Clear();
    TGLRenderer::Assign(source);
    // A source that is not a line object leaves this one empty, holding only the renderer state.
    if (const auto* lines = dynamic_cast<const TGLLines*>(&source)) {
        Vertices.Assign(lines->Vertices);
        LineColor.Assign(lines->LineColor);
        LineProperties.Assign(lines->LineProperties);
        OctTreeValid = false;
    }
}

uint32_t TGLLines::GetColor() const
{
    return LineColor.Count() == 0 ? 0xFFFFFF : static_cast<uint32_t>(LineColor.Get(0));
}

void TGLLines::ResetAll()
{
    TGLRenderer::ResetAll();
    Clear();
}

void TGLLines::SetColor(uint32_t color)
{
    // The grid is not invalidated, since PrepareDraw builds it from extents and segments alone.
    for (int32_t& c : LineColor.Items())
        c = static_cast<int32_t>(color);
}

void TGLLines::SetRenderMode(uint8_t mode)
{
    if (mode != RenderMode())
        OctTreeValid = false;
    TGLRenderer::SetRenderMode(mode);
}

int32_t TGLLines::AddSegment(const Vector3D& from, const Vector3D& to, uint32_t color)
{
    return AddSegment(from, to, color, TLineProperty{});
}

int32_t TGLLines::AddSegment(const Vector3D& from, const Vector3D& to, uint32_t color, int32_t width)
{
    TLineProperty property;
    property.Width = width;
    return AddSegment(from, to, color, property);
}

int32_t TGLLines::AddSegment(const Vector3D& from, const Vector3D& to, uint32_t color, const TLineProperty& property)
{
    // With no vertices yet, the zeroed extents are ignored: a first segment from (1,1,1) to
    // (2,2,2) gives min (1,1,1), not (0,0,0).
    if (Vertices.Count() == 0) {
        ExtentMin = VectorMin(from, to);
        ExtentMax = VectorMax(from, to);
    } else {
        ExtentMin = VectorMin(ExtentMin, VectorMin(from, to));
        ExtentMax = VectorMax(ExtentMax, VectorMax(from, to));
    }
    // Returns the first vertex index over two, the segment index, which the colour and property
    // appended next share.
    const int32_t index = Vertices.AddSegment({from, to});
    LineColor.Add(static_cast<int32_t>(color));
    LineProperties.Add(property);
    OctTreeValid = false;
    return index;
}

void TGLLines::Clear()
{
    Vertices.Clear();
    LineColor.Clear();
    LineProperties.Clear();
    OctTree.Clear();
    OctTreeValid = false;
    ExtentMin = {};
    ExtentMax = {};
}

void TGLLines::RecalcExtents()
{
    ExtentMin = {};
    ExtentMax = {};
    const int32_t count = Vertices.Count();
    for (int32_t i = 0; i < count; ++i) {
        const Vector3D v = Vertices.Get(i);
        // The first vertex seeds both extents so the zeroed start values never enter the min and
        // max.
        ExtentMin = i == 0 ? v : VectorMin(ExtentMin, v);
        ExtentMax = i == 0 ? v : VectorMax(ExtentMax, v);
    }
    OctTreeValid = false;
}

void TGLLines::PrepareDraw()
{
    if (OctTreeValid)
        return;
    OctTree.Clear();
    OctTree.SetBounds(ExtentMin, ExtentMax);
    const int32_t segments = SegmentCount();
    for (int32_t i = 0; i < segments; ++i)
        OctTree.Insert(Vertices.Segment(i), i);
    OctTreeValid = true;
}

std::vector<int32_t> TGLLines::DrawOrder(const TFrustum& frustum)
{
    PrepareDraw();
    // A grid without cells holds straddlers alone, which are always drawn.
    if (OctTree.HasCells())
        OctTree.UpdateVisibility(frustum);
    return OctTree.VisibleItems();
}

int32_t TGLLineList::NewLines()
{
    auto lines = std::make_unique<TGLLines>();
    // The pointer is taken before the move, after which the unique_ptr is empty.
    TGLLines* added = lines.get();
    const int32_t index = Add(std::move(lines));
    added->SetName("Lines-" + std::to_string(index + 1));
    return index;
}

} // namespace kv
