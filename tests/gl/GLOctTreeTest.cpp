/*
 * Tests a uniform 8 x 8 x 8 grid of boxes that files each face or segment under the one cell whose
 * box holds it and keeps faces spanning several cells aside as straddlers. Tests also check that
 * visibility flags set from frustum planes decide which stretches of the flat item list get drawn.
 * Point location, insertion, the visiting order, and how visible cells turn into runs of AllItems
 * are each checked against hand-worked cases. The plane extraction from view and projection
 * matrices is checked the same way.
 */
#include "gl/GLOctTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace kv {
namespace {

TEST(TOctTreeTest, LocatesPointsByCell)
{
    TOctTree grid;
    // Cells here are 2 wide in x, 2 in y and 1 in z, so (0.1, 8.5, 3.9) gives x = 8.1 / 2 -> 4, y
    // = 8.5 / 2 -> 4, z = 3.9 -> 3.
    grid.SetBounds({-8, 0, 0}, {8, 16, 8});
    struct TCase {
        Vector3D P;
        bool Inside;
        int32_t X, Y, Z;
    };
    // Points on the upper bound still land in the last cell, 7, while points just outside, or with
    // a NaN coordinate, are rejected.
    const TCase cases[] = {
        {{-8, 0, 0}, true, 0, 0, 0},      {{8, 16, 8}, true, 7, 7, 7},      {{-7.5, 15, 0.5}, true, 0, 7, 0},
        {{0.1, 8.5, 3.9}, true, 4, 4, 3}, {{-8.001, 1, 1}, false, 0, 0, 0}, {{1, 1, 8.001}, false, 0, 0, 0},
        {{NAN, 1, 1}, false, 0, 0, 0},
    };
    for (const TCase& c : cases) {
        int32_t x = -1, y = -1, z = -1;
        // Locate's return value alone says whether the point is inside; the indices are only
        // compared when it is.
        ASSERT_EQ(grid.Locate(c.P, x, y, z), c.Inside) << c.P.x << "," << c.P.y << "," << c.P.z;
        if (c.Inside) {
            EXPECT_EQ((std::vector<int32_t>{x, y, z}), (std::vector<int32_t>{c.X, c.Y, c.Z}));
        }
    }
    EXPECT_EQ(grid.Cell(7, 7, 7).Max, (Vector3D{8, 16, 8}));
    // Cell 4's lower x is -8 + 4 * 2 = 0.
    EXPECT_EQ(grid.Cell(4, 0, 0).Min, (Vector3D{0, 0, 0}));
}

TEST(TOctTreeTest, FilesFacesUnderOneCellAmongStraddlersOrNotAtAll)
{
    TOctTree grid; // (0,0,0)-(8,8,8): unit cells
    // Face 10 stays within x 2..3, y 3..4, z 4..5, so it is filed under cell (2, 3, 4).
    EXPECT_TRUE(grid.Insert(Triangle3D{{2.1, 3.1, 4.1}, {2.9, 3.1, 4.1}, {2.1, 3.9, 4.9}}, 10));
    // Reaching x = 5 spans several cells, so face 11 becomes a straddler.
    EXPECT_TRUE(grid.Insert(Triangle3D{{2.1, 3.1, 4.1}, {5, 3.1, 4.1}, {2.1, 3.9, 4.9}}, 11));
    // A corner at x = 9 lies outside the bounds, so Insert refuses the face and files it nowhere.
    EXPECT_FALSE(grid.Insert(Triangle3D{{2.1, 3.1, 4.1}, {9, 3.1, 4.1}, {2.1, 3.9, 4.9}}, 12));
    EXPECT_TRUE(grid.Insert(Segment3D{{0.5, 0.5, 0.5}, {0.6, 0.6, 0.6}}, 13));
    EXPECT_EQ(grid.Cell(2, 3, 4).Faces.size(), 1u);
    EXPECT_EQ(grid.Cell(2, 3, 4).Faces[0], 10);
    ASSERT_EQ(grid.Straddlers().size(), 1u);
    EXPECT_EQ(grid.Straddlers()[0], 11);

    // Everything visible: cells in z, y, x order, then the straddlers; cell numbers as reported.
    TFrustum everything;
    // A plane (0, 0, 0, 1) gives 1 at every point, so no cell fails it.
    everything.fill(TFrustumPlane{0, 0, 0, 1});
    grid.UpdateVisibility(everything);
    std::vector<std::pair<int32_t, int32_t>> visits;
    int owner = 0;
    grid.ForEach(
        [&](void* o, int32_t face, int32_t cell) {
            EXPECT_EQ(o, &owner);
            visits.emplace_back(face, cell);
        },
        &owner);
    // A cell's number is x + 8y + 64z, here 282, and straddlers are reported with -1.
    EXPECT_EQ(visits, (std::vector<std::pair<int32_t, int32_t>>{{13, 0}, {10, 2 + 8 * 3 + 64 * 4}, {11, -1}}));
    EXPECT_EQ(grid.VisibleItems(), (std::vector<int32_t>{13, 10, 11}));

    grid.Clear();
    EXPECT_EQ(grid.VisibleItems(), (std::vector<int32_t>{}));
}

// Drawing the runs out of AllItems must give VisibleItems: the element buffer depends on it.
TEST(TOctTreeTest, VisibleRunsAreTheVisibleItemsAsStretchesOfAllItems)
{
    TOctTree grid; // unit cells; cell (x, 0, 0) is number x
    int32_t face = 0;
    for (const int32_t x : {0, 0, 1, 3, 3, 3, 5})
        grid.Insert(Triangle3D{{x + 0.1, 0.1, 0.1}, {x + 0.9, 0.1, 0.1}, {x + 0.1, 0.9, 0.1}}, face++);
    grid.Insert(Triangle3D{{0.1, 0.1, 0.1}, {6.5, 0.1, 0.1}, {0.1, 0.9, 0.1}}, face++); // a straddler
    // AllItems lists cell 0's faces, then cell 1's, cell 3's and cell 5's, with the straddler
    // last, so positions happen to equal face numbers.
    ASSERT_EQ(grid.AllItems(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    using TRuns = std::vector<TOctTree::TItemRun>;
    struct TCase {
        std::vector<int32_t> VisibleCells;
        TRuns Runs;
    };
    const TCase cases[] = {
        {{0, 1, 3, 5}, {{0, 8}}}, // everything: one stretch
        {{}, {{7, 1}}},           // the straddlers are always drawn
        {{0, 3}, {{0, 2}, {3, 3}, {7, 1}}},
        {{1, 2, 3}, {{2, 4}, {7, 1}}}, // an empty cell between two visible ones joins them
        {{5}, {{6, 2}}},               // the last cell runs into the straddlers
    };
    std::vector<TOctTree::TItemRun> runs;
    for (const TCase& c : cases) {
        // Only row (x, 0, 0) holds faces; every other cell keeps the visibility it had.
        for (int32_t x = 0; x < TOctTree::CellsPerAxis; ++x)
            grid.Cell(x, 0, 0).Visible =
                std::find(c.VisibleCells.begin(), c.VisibleCells.end(), x) != c.VisibleCells.end();
        // The case with all four filled cells visible gives one run, so hidden empty cells never
        // split a run.
        grid.VisibleRuns(runs);
        EXPECT_EQ(runs, c.Runs) << "case with " << c.VisibleCells.size() << " visible cells";
        const std::vector<int32_t> all = grid.AllItems();
        std::vector<int32_t> drawn;
        for (const TOctTree::TItemRun& run : runs)
            drawn.insert(drawn.end(), all.begin() + run.First, all.begin() + run.First + run.Count);
        EXPECT_EQ(drawn, grid.VisibleItems());
    }
}

TEST(TOctTreeTest, FrustumPlanesBoundTheUnitCubeOfClipSpace)
{
    // Identity matrices: the planes x < 1, x > -1, y > -1, y < 1, z < 1, z > -1.
    const TFrustum frustum = FrustumFromMatrices(IdentityMatrix(), IdentityMatrix());
    // Rows are the planes in the order x < 1, x > -1, y > -1, y < 1, z < 1, z > -1, each as (a, b,
    // c, d) with ax + by + cz + d positive inside.
    const double expected[6][4] = {{-1, 0, 0, 1}, {1, 0, 0, 1},  {0, 1, 0, 1},
                                   {0, -1, 0, 1}, {0, 0, -1, 1}, {0, 0, 1, 1}};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_DOUBLE_EQ(frustum[i].a, expected[i][0]) << i;
        EXPECT_DOUBLE_EQ(frustum[i].b, expected[i][1]) << i;
        EXPECT_DOUBLE_EQ(frustum[i].c, expected[i][2]) << i;
        EXPECT_DOUBLE_EQ(frustum[i].d, expected[i][3]) << i;
    }

    // A scaled projection: the planes come out normalised.
    Matrix4x4 projection = IdentityMatrix();
    projection[0] = 2;
    // The first plane before normalising is (-2, 0, 0, 1), and dividing by its normal's length 2
    // gives (-1, 0, 0, 0.5), that is x < 0.5.
    const TFrustum scaled = FrustumFromMatrices(IdentityMatrix(), projection);
    EXPECT_DOUBLE_EQ(scaled[0].a, -1);
    EXPECT_DOUBLE_EQ(scaled[0].d, 0.5);
}

TEST(TOctTreeTest, ACellTouchingAPlaneFromBehindIsHidden)
{
    TOctTree grid; // unit cells; the view keeps -1 < x < 1
    grid.UpdateVisibility(IdentityMatrix(), IdentityMatrix());
    EXPECT_TRUE(grid.Cell(0, 0, 0).Visible);
    // Its best point gives -1 + 1 = 0 on the plane, and zero counts as outside.
    EXPECT_FALSE(grid.Cell(1, 0, 0).Visible); // its near side lies on x = 1
    EXPECT_FALSE(grid.Cell(0, 2, 0).Visible);
}

} // namespace
} // namespace kv
