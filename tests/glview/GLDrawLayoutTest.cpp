// The element buffer's layout: every face the culling grid files in exactly one stretch whose box
// holds it, the grid's own order where the order matters, the mesh's order within a column.

#include "glview/GLDrawLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kv {
namespace {

// A wavy grid of quads in one colour, or two colours in columns, folded.
TGLMesh& WavyGrid(TGLMesh& mesh, int quads, bool twoColours)
{
    for (int y = 0; y < quads; ++y)
        for (int x = 0; x < quads; ++x) {
            // A sine bump of amplitude 3 in z makes faces cross cell boundaries, which the test
            // relies on to get straddlers.
            const auto at = [](int i, int j) {
                return Vector3D{double(i), double(j), 3 * std::sin(i * 0.3 + j * 0.2)};
            };
            mesh.AddQuad(at(x, y), at(x + 1, y), at(x + 1, y + 1), at(x, y + 1),
                         twoColours && x % 2 ? 0x2020E0 : 0x20C020);
        }
    // The test then reads mesh.OctTree, so the grid is expected filled once these calls return.
    mesh.CalcNormals();
    mesh.PrepareDraw();
    return mesh;
}

TEST(GLDrawLayoutTest, EveryFiledFaceOnceInABoxThatHoldsIt)
{
    for (const bool byColumns : {false, true}) {
        SCOPED_TRACE(byColumns ? "by columns" : "grid's order");
        TGLMesh mesh;
        WavyGrid(mesh, 40, false);
        // The last argument picks between the grid's own order and one stretch per column.
        const TMeshDrawLayout layout = LayoutMeshFaces(mesh, mesh.IndexedArrays(), byColumns);
        const std::vector<int32_t> grid = mesh.OctTree.AllItems();
        ASSERT_FALSE(mesh.OctTree.Straddlers().empty());
        std::vector<int32_t> faces = layout.Faces;
        // Without columns the layout must be AllItems exactly; by columns it must differ from it.
        if (!byColumns)
            EXPECT_EQ(faces, grid);
        else
            EXPECT_NE(faces, grid);
        // By columns: a stretch for each of the 8 x 8 columns, each in the mesh's order.
        if (byColumns) {
            // 64 stretches are the 8 x 8 columns, each with ascending face numbers.
            EXPECT_EQ(layout.Stretches.size(), 64u);
            for (const TMeshDrawLayout::TStretch& s : layout.Stretches)
                EXPECT_TRUE(std::is_sorted(layout.Faces.begin() + s.First, layout.Faces.begin() + s.First + s.Count));
        }
        // Sorting both sides checks that each filed face appears once and nothing else does.
        std::sort(faces.begin(), faces.end());
        std::vector<int32_t> sortedGrid = grid;
        std::sort(sortedGrid.begin(), sortedGrid.end());
        EXPECT_EQ(faces, sortedGrid);
        uint32_t next = 0;
        // Stretches must tile Faces end to end from 0, with no gap or overlap.
        for (const TMeshDrawLayout::TStretch& s : layout.Stretches) {
            EXPECT_EQ(s.First, next);
            next = s.First + s.Count;
            for (uint32_t i = s.First; i < s.First + s.Count; ++i)
                for (int32_t c = 0; c < 3; ++c) {
                    // Vertices are stored three per face, so a face's corners sit at 3f, 3f + 1,
                    // 3f + 2.
                    const Vector3D p = mesh.Vertices.Get(3 * layout.Faces[i] + c);
                    // The box test is inclusive, so a corner on a stretch's bound passes.
                    ASSERT_TRUE(p.x >= s.Min.x && p.y >= s.Min.y && p.z >= s.Min.z && p.x <= s.Max.x &&
                                p.y <= s.Max.y && p.z <= s.Max.z)
                        << "face " << layout.Faces[i];
                }
        }
        EXPECT_EQ(next, layout.Faces.size());
    }
}

TEST(GLDrawLayoutTest, OrderMattersWithBlendingNoDepthTestOrColouredWires)
{
    struct TCase {
        const char* Name;
        uint8_t Mode;
        bool TwoColours;
        bool Blend;
        bool DepthTest;
        bool Matters;
    };
    // Only blending, or a wireframe with more than one colour, makes the order matter in these
    // cases.
    const TCase cases[] = {
        {"flat, two colours", rmFlat, true, false, true, false},
        {"smooth", rmSmooth, false, false, true, false},
        {"wire, one colour", rmWire, false, false, true, false},
        {"wire, two colours", rmWire, true, false, true, true},
        {"blended", rmSmooth, false, true, true, true},
        {"blended without depth test", rmFlat, false, true, false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TGLMesh mesh;
        WavyGrid(mesh, 4, c.TwoColours);
        mesh.SetRenderMode(c.Mode);
        mesh.DoAlphaBlend = c.Blend;
        mesh.TransparentDepth = c.DepthTest;
        EXPECT_EQ(DrawOrderMatters(mesh, mesh.IndexedArrays()), c.Matters);
    }
}

TEST(GLDrawLayoutTest, VisibleStretchesJoinTouchingOnesAndSkipHiddenBoxes)
{
    // Three stretches along x; the view keeps x < 1.5 (a plane x < 1.5 and five far away).
    const std::vector<TMeshDrawLayout::TStretch> stretches = {
        {{0, 0, 0}, {1, 1, 1}, 0, 5}, {{1, 0, 0}, {2, 1, 1}, 5, 3}, {{2, 0, 0}, {3, 1, 1}, 8, 4}};
    TFrustum frustum;
    for (TFrustumPlane& p : frustum)
        p = {0, 0, 0, 1};
    frustum[0] = {-1, 0, 0, 1.5};
    std::vector<TOctTree::TItemRun> runs;
    // The third box starts at x = 2, past 1.5, so it is hidden; the first two are adjacent in
    // Faces and merge into (0, 8).
    VisibleStretches(stretches, frustum, runs);
    EXPECT_EQ(runs, (std::vector<TOctTree::TItemRun>{{0, 8}}));
    // With x > 0.5 every box has a point inside, so all three merge into (0, 12).
    frustum[0] = {1, 0, 0, -0.5}; // x > 0.5 now
    VisibleStretches(stretches, frustum, runs);
    EXPECT_EQ(runs, (std::vector<TOctTree::TItemRun>{{0, 12}}));
    // The second box's lowest x is 1, beyond 0.9, leaving only the first stretch.
    frustum[1] = {-1, 0, 0, 0.9}; // and x < 0.9
    VisibleStretches(stretches, frustum, runs);
    EXPECT_EQ(runs, (std::vector<TOctTree::TItemRun>{{0, 5}}));
}

} // namespace
} // namespace kv
