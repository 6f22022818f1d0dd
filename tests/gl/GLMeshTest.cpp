/*
 * Tests THuge3DVectorEx, a list of vectors that reports edits through callbacks and reads its
 * contents as triangles or segments, and TGLMesh, a triangle mesh whose vertex, vertex-normal,
 * face-normal and face-colour lists are kept in step. The tests follow a mesh from building
 * (single and bulk adds, quads, fans, reserve, extents), through normals, where a corner's normal
 * averages coincident corners within an angle, to copying, merging, draw arrays and the draw
 * order. Every change to what is drawn is expected to move a generation counter. A brute-force
 * version of the smoothing rule serves as the reference.
 */
#include "gl/GLMesh.h"

#include "GLTestHelpers.h"
#include "platform/KVError.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace kv {
namespace {

using test::Near;

// ---- THuge3DVectorEx ----

struct TEventLog {
    std::vector<std::string> Lines;
    // Each callback is logged as its name, the index it reports and the whole x of the vector it
    // passes, so a test can tell which vector came with which index.
    void Attach(THuge3DVectorEx& a)
    {
        const auto record = [this](const char* name) {
            return [this, name](const Vector3D& v, int32_t index) {
                Lines.push_back(std::string(name) + " " + std::to_string(index) + " " + std::to_string(int(v.x)));
            };
        };
        a.OnChange = record("change");
        a.OnAdd = record("add");
        a.OnDelete = record("delete");
    }
};

TEST(THuge3DVectorExTest, EachOperationReportsTheVectorNowAtItsIndex)
{
    struct TCase {
        const char* Name;
        std::function<void(THuge3DVectorEx&)> Act;
        std::vector<std::string> Expected;
    };
    // Traced with x = 0, 1, 2: Delete(1) reports change at 1 with x 2, the vector that moved into
    // place, then delete with x 1, the one removed; deleting the last reports the removed x 2 both
    // times. Plain Add, and Insert or Delete past the end, report nothing; AddWithEvents reports
    // change and then add, while AddObject reports only change.
    const std::vector<TCase> cases = {
        {"plain add",
         [](THuge3DVectorEx& a) {
             a.Add(Vector3D{9, 0, 0});
         },
         {}},
        {"add with events",
         [](THuge3DVectorEx& a) {
             a.AddWithEvents({9, 0, 0});
         },
         {"change 3 9", "add 3 9"}},
        {"add with object",
         [](THuge3DVectorEx& a) {
             a.AddObject({9, 0, 0}, nullptr);
         },
         {"change 3 9"}},
        {"put",
         [](THuge3DVectorEx& a) {
             a.Put(1, {9, 0, 0});
         },
         {"change 1 9"}},
        {"insert",
         [](THuge3DVectorEx& a) {
             a.Insert({9, 0, 0}, 0);
         },
         {"change 0 9"}},
        {"insert out of range",
         [](THuge3DVectorEx& a) {
             a.Insert({9, 0, 0}, 7);
         },
         {}},
        {"delete", [](THuge3DVectorEx& a) { a.Delete(1); }, {"change 1 2", "delete 1 1"}},
        {"delete last", [](THuge3DVectorEx& a) { a.Delete(2); }, {"change 2 2", "delete 2 2"}},
        {"delete out of range", [](THuge3DVectorEx& a) { a.Delete(3); }, {}},
    };
    for (const TCase& c : cases) {
        THuge3DVectorEx a(3);
        for (int i = 0; i < 3; ++i)
            a.Add(Vector3D{double(i), 0, 0});
        // Attached after the three starting vectors are in, so only the case's own action is
        // logged.
        TEventLog log;
        log.Attach(a);
        c.Act(a);
        EXPECT_EQ(log.Lines, c.Expected) << c.Name;
    }
}

TEST(THuge3DVectorExTest, GroupsVectorsIntoTrianglesAndSegments)
{
    THuge3DVectorEx a(6);
    // AddTriangle returns the index of the triangle, one per three vectors.
    EXPECT_EQ(a.AddTriangle({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}), 0);
    EXPECT_EQ(a.AddTriangle({{4, 0, 0}, {5, 0, 0}, {6, 0, 0}}), 1);
    EXPECT_EQ(a.TriangleCount(), 2);
    EXPECT_EQ(a.Triangle(1).p2, (Vector3D{6, 0, 0}));
    // The same six vectors read as pairs: segment k is vectors 2k and 2k + 1, so segment 1 spans
    // the end of triangle 0 and the start of triangle 1.
    EXPECT_EQ(a.SegmentCount(), 3);
    EXPECT_EQ(a.Segment(1), (Segment3D{{3, 0, 0}, {4, 0, 0}}));
    EXPECT_EQ(a.AddSegment({{7, 0, 0}, {8, 0, 0}}), 3); // vectors 6 and 7
}

// ---- building ----

TEST(TGLMeshTest, NewMeshIsEmptyFlatAndWhite)
{
    TGLMesh mesh;
    EXPECT_EQ(mesh.RenderMode(), rmFlat);
    EXPECT_EQ(mesh.FaceCount(), 0);
    EXPECT_EQ(mesh.GetColor(), 0xFFFFFFu);
    EXPECT_EQ(mesh.ExtentMin, (Vector3D{}));
    EXPECT_EQ(mesh.ExtentMax, (Vector3D{}));
}

TEST(TGLMeshTest, AddTriangleKeepsTheListsInStepAndGrowsExtentsFromTheOrigin)
{
    TGLMesh mesh;
    // The flags are set by hand to show that adding a face clears them.
    mesh.OctTreeValid = mesh.TexCoordsValid = mesh.Sorted = true;
    EXPECT_EQ(mesh.AddTriangle({1, 1, 1}, {3, 1, 1}, {1, 4, 1}, 0x123456), 0);
    EXPECT_EQ(mesh.AddTriangle({1, 1, 2}, {3, 1, 2}, {1, 4, 2}, 0x654321), 1);
    EXPECT_EQ(mesh.Vertices.Count(), 6);
    EXPECT_EQ(mesh.VertexNormals.Count(), 6);
    EXPECT_EQ(mesh.FaceNormals.Count(), 2);
    // The edges (2, 0, 0) and (0, 3, 0) cross to (0, 0, 6), which normalises to +z for this
    // counter-clockwise winding.
    EXPECT_TRUE(Near(mesh.FaceNormals.Get(0), {0, 0, 1}));
    EXPECT_EQ(mesh.FaceColor.Get(1), (TColorTriple{{0x654321, 0x654321, 0x654321}}));
    // The mesh's colour stays that of the first face after a face of another colour is added.
    EXPECT_EQ(mesh.GetColor(), 0x123456u);
    // A mesh built from empty keeps its local origin inside the extents.
    EXPECT_EQ(mesh.ExtentMin, (Vector3D{0, 0, 0}));
    // The extents grow from the origin, so the minimum stays at (0, 0, 0) although every corner is
    // at least 1.
    EXPECT_EQ(mesh.ExtentMax, (Vector3D{3, 4, 2}));
    EXPECT_FALSE(mesh.OctTreeValid || mesh.TexCoordsValid || mesh.Sorted);

    // RecalcExtents starts from the corners alone, so the minimum rises to the lowest corner.
    mesh.RecalcExtents();
    EXPECT_EQ(mesh.ExtentMin, (Vector3D{1, 1, 1}));

    // Deleting a vertex deletes its normal too, keeping the lists the same length.
    mesh.Vertices.Delete(5);
    EXPECT_EQ(mesh.VertexNormals.Count(), 5);
}

TEST(TGLMeshTest, AddTrianglesLeavesTheMeshThatSingleAddsLeave)
{
    // Appended to a mesh that already has a face and its extents; the stray eighth corner is left
    // out. Enough faces to grow the lists past their first blocks.
    std::vector<Vector3D> corners;
    // 121 corners: 40 whole triangles and one stray, which with the first face gives the 41 faces
    // checked below.
    for (int32_t k = 0; k < 3 * 40 + 1; ++k)
        corners.push_back({std::sin(k * 0.7) * 5, double(k % 4), std::cos(k * 1.3) * (k % 3)});
    TGLMesh one;
    TGLMesh bulk;
    for (TGLMesh* mesh : {&one, &bulk}) {
        mesh->AddTriangle({1, 1, 1}, {3, 1, 1}, {1, 4, 1}, 0x123456);
        mesh->OctTreeValid = mesh->TexCoordsValid = mesh->Sorted = true;
    }
    // k + 2 < size stops before the stray 121st corner, as AddTriangles is expected to do.
    for (size_t k = 0; k + 2 < corners.size(); k += 3)
        one.AddTriangle(corners[k], corners[k + 1], corners[k + 2], 0xABCDEF);
    bulk.AddTriangles(corners, 0xABCDEF);

    ASSERT_EQ(bulk.FaceCount(), 41);
    EXPECT_TRUE(std::equal(bulk.Vertices.Items().begin(), bulk.Vertices.Items().end(), one.Vertices.Items().begin()));
    EXPECT_TRUE(
        std::equal(bulk.FaceNormals.Items().begin(), bulk.FaceNormals.Items().end(), one.FaceNormals.Items().begin()));
    EXPECT_TRUE(
        std::equal(bulk.FaceColor.Items().begin(), bulk.FaceColor.Items().end(), one.FaceColor.Items().begin()));
    EXPECT_EQ(bulk.VertexNormals.Count(), one.VertexNormals.Count());
    // The vertex list holds one object slot per vertex after a bulk add, as after single adds.
    EXPECT_EQ(bulk.Vertices.Objects().size(), size_t(bulk.Vertices.Count()));
    EXPECT_EQ(bulk.ExtentMin, one.ExtentMin);
    EXPECT_EQ(bulk.ExtentMax, one.ExtentMax);
    EXPECT_FALSE(bulk.OctTreeValid || bulk.TexCoordsValid || bulk.Sorted);
}

TEST(TGLMeshTest, ReserveMakesRoomWithoutChangingTheMesh)
{
    TGLMesh mesh;
    mesh.AddTriangle({1, 1, 1}, {3, 1, 1}, {1, 4, 1}, 0x123456);
    // Reserve counts faces: 1000 faces make room for at least 3000 corners and normals but only
    // 1000 face colours.
    mesh.Reserve(1000);
    EXPECT_GE(mesh.Vertices.Capacity(), 3000);
    EXPECT_GE(mesh.FaceColor.Capacity(), 1000);
    mesh.Reserve(10); // never shrinks
    EXPECT_GE(mesh.VertexNormals.Capacity(), 3000);
    EXPECT_EQ(mesh.FaceCount(), 1);
    EXPECT_EQ(mesh.Vertices.Get(2), (Vector3D{1, 4, 1}));
    EXPECT_EQ(mesh.VertexNormals.Count(), 3);
}

TEST(TGLMeshTest, QuadAndFanKeepTheirCornersAndWinding)
{
    const Vector3D p1{0, 0, 0}, p2{1, 0, 0}, p3{1, 1, 0}, p4{0, 1, 0};
    TGLMesh quad;
    quad.AddQuad(p1, p2, p3, p4, 0);
    ASSERT_EQ(quad.FaceCount(), 2);
    // The quad is split along p2–p4, and both halves keep the quad's winding, so their normals
    // match.
    EXPECT_EQ(quad.Vertices.Triangle(0), (Triangle3D{p1, p2, p4}));
    EXPECT_EQ(quad.Vertices.Triangle(1), (Triangle3D{p2, p3, p4}));
    EXPECT_TRUE(Near(quad.FaceNormals.Get(0), {0, 0, 1}));
    EXPECT_TRUE(Near(quad.FaceNormals.Get(1), {0, 0, 1}));

    // An odd and an even ring: each gives one triangle per side, from the ring's centre to each
    // pair of neighbouring points, wrapping from the last point back to the first.
    for (const int sides : {5, 6}) {
        std::vector<Vector3D> ring;
        for (int i = 0; i < sides; ++i)
            ring.push_back({std::cos(2 * M_PI * i / sides) + 3, std::sin(2 * M_PI * i / sides), 2});
        TGLMesh fan;
        fan.AddFan(ring, 0);
        ASSERT_EQ(fan.FaceCount(), sides);
        for (int i = 0; i < sides; ++i) {
            const Triangle3D t = fan.Vertices.Triangle(i);
            // The centre is the mean of the ring points, (3, 0, 2); the tolerance covers the
            // rounding of sine and cosine.
            EXPECT_TRUE(Near(t.p0, {3, 0, 2}, 1e-12));
            EXPECT_EQ(t.p1, ring[size_t(i)]);
            EXPECT_EQ(t.p2, ring[size_t((i + 1) % sides)]);
            EXPECT_TRUE(Near(fan.FaceNormals.Get(i), {0, 0, 1}));
        }
    }
}

TEST(TGLMeshTest, RecalcExtentsOfAnEmptyMeshKeepsTheStartValues)
{
    TGLMesh mesh;
    mesh.RecalcExtents();
    // With no corners, RecalcExtents leaves min above max, so an empty mesh shows as inverted
    // extents rather than zeros.
    EXPECT_EQ(mesh.ExtentMin, (Vector3D{1.7e308, 1.7e308, 1.7e308}));
    EXPECT_EQ(mesh.ExtentMax, (Vector3D{-1.7e308, -1.7e308, -1.7e308}));
}

TEST(TGLMeshTest, RenderModeChangeInvalidatesTheGridOnlyWhenItDiffers)
{
    TGLMesh mesh;
    int changes = 0;
    mesh.OnChange = [&](TGLObject*) { ++changes; };
    mesh.OctTreeValid = true;
    // Setting the mode the mesh already has changes nothing and calls no OnChange.
    mesh.SetRenderMode(rmFlat);
    EXPECT_TRUE(mesh.OctTreeValid);
    EXPECT_EQ(changes, 0);
    mesh.SetRenderMode(rmSmooth);
    EXPECT_FALSE(mesh.OctTreeValid);
    EXPECT_EQ(changes, 1);
}

// ---- normals ----

// Face A lies in the xy plane over the edge (0,0,0)-(1,0,0); the face hinged on that edge at
// `degrees` has a normal that many degrees away from A's.
Triangle3D Hinged(double degrees, double offset = 0)
{
    // B shares A's edge in the opposite order, so both faces wind the same way around it; its apex
    // at (0.5, −cos a, sin a) tilts its normal by exactly a. Offset shifts the shared corners
    // along x to test when positions count as one.
    const double a = degrees * DegToRad;
    return {{1 + offset, 0, 0}, {offset, 0, 0}, {0.5, -std::cos(a), std::sin(a)}};
}
const Triangle3D FaceA{{0, 0, 0}, {1, 0, 0}, {0.5, 1, 0}};

TEST(TGLMeshTest, SmoothingFollowsTheAngleAndTheCoincidenceTolerance)
{
    struct TCase {
        double Degrees;
        double Offset;
        bool Averaged;
    };
    // The angle cases put the default limit between 88 and 90 degrees; the offset cases put the
    // coincidence tolerance between 1e-12 and 1e-10, and the brute-force rule below uses 1e-11.
    const TCase cases[] = {
        {60, 0, true}, {90, 0, false}, {88, 0, true}, {60, 1e-12, true}, {60, 1e-10, false},
    };
    for (const TCase& c : cases) {
        TGLMesh mesh;
        mesh.AddTriangle(FaceA, 0);
        mesh.AddTriangle(Hinged(c.Degrees, c.Offset), 0);
        mesh.CalcNormals();
        const Vector3D nA = mesh.FaceNormals.Get(0);
        const Vector3D nB = mesh.FaceNormals.Get(1);
        EXPECT_NEAR(AngleBetween(nA, nB) * RadToDeg, c.Degrees, 1e-9);
        // Corner 0 of A at (0,0,0); B's corner there is its corner 1.
        if (c.Averaged) {
            // Vertex 0 is A's corner at the origin and vertex 4 is B's corner 1 at the same place;
            // both get (nA + nB) / 2.
            EXPECT_TRUE(Near(mesh.VertexNormals.Get(0), VectorScale(VectorAdd(nA, nB), 0.5))) << c.Degrees;
            EXPECT_TRUE(Near(mesh.VertexNormals.Get(4), VectorScale(VectorAdd(nA, nB), 0.5))) << c.Degrees;
        } else if (c.Offset == 0) {
            // A hard edge: each corner keeps its own face's direction (halved by the count of 2).
            EXPECT_TRUE(Near(mesh.VertexNormals.Get(0), VectorScale(nA, 0.5))) << c.Degrees;
            EXPECT_TRUE(Near(mesh.VertexNormals.Get(4), VectorScale(nB, 0.5))) << c.Degrees;
        } else {
            // Not one position: each corner is alone.
            EXPECT_TRUE(Near(mesh.VertexNormals.Get(0), nA));
            // With the corners apart, each has a count of one and keeps its face normal unchanged.
            EXPECT_TRUE(Near(mesh.VertexNormals.Get(4), nB));
        }
        // The apex of A is shared with nothing.
        EXPECT_TRUE(Near(mesh.VertexNormals.Get(2), nA));
    }
}

TEST(TGLMeshTest, AFaceBeyondTheAngleIsCountedButNotAdded)
{
    TGLMesh mesh;
    mesh.AddTriangle(FaceA, 0);
    mesh.AddTriangle(Hinged(60), 0);
    mesh.AddTriangle(Hinged(120), 0);
    // Three faces meet at the origin: B is 60° from A, C 120° from A and 60° from B.
    mesh.CalcNormals(true, 89);
    const Vector3D nA = mesh.FaceNormals.Get(0);
    const Vector3D nB = mesh.FaceNormals.Get(1);
    // At A's corner, C is beyond 89°, so the sum is nA + nB, but C still counts, giving a divisor
    // of 3.
    EXPECT_TRUE(Near(mesh.VertexNormals.Get(0), VectorScale(VectorAdd(nA, nB), 1.0 / 3)));
    // The middle face is within the angle of both others.
    const Vector3D nC = mesh.FaceNormals.Get(2);
    // Vertex 4 is B's corner, within 60° of both A and C, so all three normals are summed and
    // divided by 3.
    EXPECT_TRUE(Near(mesh.VertexNormals.Get(4), VectorScale(VectorAdd(VectorAdd(nA, nB), nC), 1.0 / 3)));
}

// The smoothing rule by brute force, for comparison.
std::vector<Vector3D> NaiveVertexNormals(const TGLMesh& mesh, double degrees)
{
    const auto v = mesh.Vertices.Items();
    const auto n = mesh.FaceNormals.Items();
    std::vector<Vector3D> out;
    for (size_t i = 0; i < v.size(); ++i) {
        Vector3D sum;
        int count = 0;
        for (size_t j = 0; j < v.size(); ++j) {
            // Positions match when every axis differs by at most 1e-11.
            if (std::abs(v[i].x - v[j].x) > 1e-11 || std::abs(v[i].y - v[j].y) > 1e-11 ||
                std::abs(v[i].z - v[j].z) > 1e-11)
                continue;
            // A corner always meets itself at angle 0, so its own face is summed whenever degrees
            // is above zero.
            if (AngleBetween(n[i / 3], n[j / 3]) * RadToDeg < degrees)
                sum = VectorAdd(sum, n[j / 3]);
            // The count takes every coincident corner, within the angle or not, which is why hard
            // edges come out shortened.
            ++count;
        }
        // The count is at least 1, since j = i always matches, so the division is never by zero.
        out.push_back(VectorDivideBy(sum, count));
    }
    return out;
}

TEST(TGLMeshTest, SmoothedNormalsMatchTheRuleOnARandomTerrain)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> height(0, 3);
    const int n = 12;
    std::vector<double> z(size_t((n + 1) * (n + 1)));
    for (double& h : z)
        h = height(random);
    // A 13 × 13 grid of random heights makes 144 quads, 288 faces, whose shared corners have
    // exactly equal positions.
    const auto at = [&](int x, int y) { return Vector3D{double(x), double(y), z[size_t(y * (n + 1) + x)]}; };
    TGLMesh mesh;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            mesh.AddQuad(at(x, y), at(x + 1, y), at(x + 1, y + 1), at(x, y + 1), 0);
    // 30° splits many corners, 89° is the usual limit, and 180° lets in every coincident face
    // short of exact opposites.
    for (const double degrees : {30.0, 89.0, 180.0}) {
        mesh.CalcNormals(true, degrees);
        const std::vector<Vector3D> expected = NaiveVertexNormals(mesh, degrees);
        ASSERT_EQ(mesh.VertexNormals.Count(), int32_t(expected.size()));
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_TRUE(Near(mesh.VertexNormals.Get(int32_t(i)), expected[i], 1e-12)) << i << " at " << degrees;
    }
    // CalcNormals leaves the mesh marked Sorted, a flag adding a face clears.
    EXPECT_TRUE(mesh.Sorted);
}

TEST(TGLMeshTest, ChainsOfNearlyEqualPositionsStillGiveFiniteNormals)
{
    // Positions 0.6e-11 apart: each equals its neighbours within the tolerance but not the ones
    // beyond, so the comparison orders nothing consistently. Sorting and searching must still stay
    // within the arrays.
    std::mt19937 random(11);
    // Steps of 0.6e-11 fall within the 1e-11 tolerance, while two steps, 1.2e-11, fall outside it.
    std::uniform_int_distribution<int> step(0, 40);
    TGLMesh mesh;
    for (int i = 0; i < 2000; ++i) {
        const auto p = [&] { return Vector3D{step(random) * 0.6e-11, step(random) * 0.6e-11, 0}; };
        // Only the first corner of each face lands in the crowded cluster; the other two keep the
        // faces apart.
        mesh.AddTriangle(p(), Vector3D{1, double(i % 7), 0}, Vector3D{0, 1, double(i % 5)}, 0);
    }
    mesh.CalcNormals();
    ASSERT_EQ(mesh.VertexNormals.Count(), mesh.Vertices.Count());
    for (const Vector3D& n : mesh.VertexNormals.Items())
        ASSERT_TRUE(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z));
}

TEST(TGLMeshTest, ProgressReportsAboutAHundredTimesPerLoop)
{
    TGLMesh mesh;
    for (int i = 0; i < 150; ++i)
        mesh.AddTriangle({double(i), 0, 0}, {double(i) + 1, 0, 0}, {double(i), 1, 0}, 0);
    std::vector<std::pair<std::string, int>> reports;
    mesh.OnProgress = [&](TGLMesh* sender, const std::string& message, int32_t percent) {
        EXPECT_EQ(sender, &mesh);
        reports.emplace_back(message, percent);
    };
    mesh.CalcNormals(false, 89);
    // One opening report, 75 reports over the 150 faces and one closing report. The expected
    // percents fit face × 100 / 150 rounded to nearest: face 2 gives 1.33, so 1, and face 148
    // gives 98.67, so 99.
    ASSERT_EQ(reports.size(), 1u + 75u + 1u);
    EXPECT_EQ(reports.front(), (std::pair<std::string, int>{"Setting Face Normals", 0}));
    EXPECT_EQ(reports[1], (std::pair<std::string, int>{"Face Normals", 0}));
    EXPECT_EQ(reports[2], (std::pair<std::string, int>{"Face Normals", 1}));   // face 2 of 150
    EXPECT_EQ(reports[75], (std::pair<std::string, int>{"Face Normals", 99})); // face 148
    EXPECT_EQ(reports.back(), (std::pair<std::string, int>{"Done", 100}));

    reports.clear();
    TGLMesh empty;
    empty.OnProgress = [&](TGLMesh*, const std::string& message, int32_t percent) {
        reports.emplace_back(message, percent);
    };
    // A mesh with no faces still ends with the Done report at 100.
    empty.CalcNormals();
    EXPECT_EQ(empty.VertexNormals.Count(), 0);
    EXPECT_EQ(reports.back(), (std::pair<std::string, int>{"Done", 100}));
}

// ---- copying ----

TEST(TGLMeshTest, AssignCopiesTheGeometryAndAssigningToItselfKeepsIt)
{
    TGLMesh source;
    source.AddTriangle({1, 1, 1}, {2, 1, 1}, {1, 2, 1}, 0x0000FF);
    source.CalcNormals();
    source.SetName("Terrain Mesh");
    source.SetRenderMode(rmSmooth);

    TGLMesh copy;
    copy.AddTriangle({5, 5, 5}, {6, 5, 5}, {5, 6, 5}, 0);
    // Assign replaces the copy's own triangle rather than adding to it.
    copy.Assign(source);
    EXPECT_EQ(copy.Name(), "Terrain Mesh");
    EXPECT_EQ(copy.RenderMode(), rmSmooth);
    EXPECT_EQ(copy.FaceCount(), 1);
    EXPECT_EQ(copy.Vertices.Triangle(0), source.Vertices.Triangle(0));
    EXPECT_EQ(copy.VertexNormals.Get(2), source.VertexNormals.Get(2));
    EXPECT_EQ(copy.GetColor(), 0x0000FFu);
    EXPECT_EQ(copy.ExtentMax, source.ExtentMax);

    // Assigning a mesh to itself must not clear its faces before copying them.
    source.Assign(source);
    EXPECT_EQ(source.FaceCount(), 1);
}

TEST(TGLMeshTest, MergeBringsTheSourceIntoOwnCoordinates)
{
    TGLMesh own;
    own.AddTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0x1);
    own.Position = {10, 0, 0};
    // ApplyTransform sets each ModelMatrix from Position, rotation and scale; Merge uses these
    // matrices to carry the source's corners into own's local frame.
    own.ApplyTransform(IdentityMatrix());
    TGLMesh source;
    source.AddTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0x2);
    source.RotateBy(90, 0, 0); // about x: +z normal turns towards -y or +y
    source.Position = {0, 0, 5};
    source.ApplyTransform(IdentityMatrix());
    const Vector3D turned = TransformPoint(MatrixWithoutTranslation(source.ModelMatrix), {0, 0, 1});

    own.Merge(source);
    ASSERT_EQ(own.FaceCount(), 2);
    EXPECT_EQ(own.Vertices.Get(0), (Vector3D{0, 0, 0}));
    // The source corner (0, 0, 0) is at (0, 0, 5) in the world and, less own's position (10, 0,
    // 0), at (−10, 0, 5) in own's frame.
    EXPECT_TRUE(Near(own.Vertices.Get(3), {-10, 0, 5}));
    // Face normals are turned by the rotation only, without the translation.
    EXPECT_TRUE(Near(own.FaceNormals.Get(1), turned));
    EXPECT_EQ(own.FaceColor.FaceColor(1), 0x2u);
    // The merged corner at x −10 pulls the minimum down, while the maximum keeps own's 1.
    EXPECT_EQ(own.ExtentMax.x, 1);
    EXPECT_EQ(own.ExtentMin.x, -10);
    EXPECT_FALSE(own.OctTreeValid);

    TGLMesh singular;
    // A zero scale on x leaves own's matrix with no inverse, so Merge throws before any face is
    // added.
    singular.Scale3D = {0, 1, 1};
    singular.ApplyTransform(IdentityMatrix());
    EXPECT_THROW(singular.Merge(source), EKorvelaError);
    EXPECT_EQ(singular.FaceCount(), 0);
}

// ---- drawing data ----

TEST(TGLMeshTest, DrawArraysLayOutCornersForEachRenderMode)
{
    TGLMesh mesh;
    mesh.AddTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0x0000FF);
    // Each corner gets its own colour, so the modes can be told apart by corner 1.
    mesh.FaceColor.Put(0, TColorTriple{{0x0000FF, 0x00FF00, 0xFF0000}});
    mesh.CalcNormals();
    // Vertex normal 1 is overwritten so that smooth mode, which uses vertex normals, gives
    // something other than flat mode's face normal.
    mesh.VertexNormals.Put(1, {0, 1, 0});
    // Transparency 50 shows up as alpha 0.5 in every corner colour.
    mesh.Transparency = 50;

    struct TCase {
        uint8_t Mode;
        size_t Normals;
        Float4 SecondColor;
    };
    // 0x0000FF comes out as red 1, so the low byte is red. Wire and flat give corner 1 the first
    // corner's colour, red; smooth gives it its own 0x00FF00, green. Wire carries no normals.
    const TCase cases[] = {
        {rmWire, 0, {1, 0, 0, 0.5f}},
        {rmFlat, 3, {1, 0, 0, 0.5f}},
        {rmSmooth, 3, {0, 1, 0, 0.5f}},
    };
    for (const TCase& c : cases) {
        mesh.SetRenderMode(c.Mode);
        const TMeshDrawArrays arrays = mesh.DrawArrays({0});
        ASSERT_EQ(arrays.Vertices.size(), 3u);
        EXPECT_EQ(arrays.Vertices[1], (Vector3D{1, 0, 0}));
        EXPECT_EQ(arrays.Normals.size(), c.Normals);
        EXPECT_EQ(arrays.Colors[1], c.SecondColor) << int(c.Mode);
        if (c.Mode == rmFlat) {
            EXPECT_TRUE(Near(arrays.Normals[1], {0, 0, 1}));
        }
        if (c.Mode == rmSmooth) {
            EXPECT_EQ(arrays.Normals[1], (Vector3D{0, 1, 0}));
        }
    }
}

TEST(TGLMeshTest, EveryChangeToWhatIsDrawnMovesTheGeneration)
{
    struct TCase {
        const char* What;
        std::function<void(TGLMesh&)> Change;
    };
    const TCase cases[] = {
        {"add",
         [](TGLMesh& m) {
             m.AddTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0);
         }},
        {"add in bulk",
         [](TGLMesh& m) {
             const Vector3D corners[] = {{0, 0, 2}, {1, 0, 2}, {0, 1, 2}};
             m.AddTriangles(corners, 0);
         }},
        {"normals of known groups",
         [](TGLMesh& m) {
             const int32_t starts[] = {0, 1, 2, 3, 4, 5, 6};
             const int32_t corners[] = {0, 1, 2, 3, 4, 5};
             m.SmoothVertexNormals(starts, corners, 89);
         }},
        {"move a corner",
         [](TGLMesh& m) {
             m.Vertices.Put(1, {2, 0, 0});
         }},
        {"delete a corner", [](TGLMesh& m) { m.Vertices.Delete(2); }},
        {"normals", [](TGLMesh& m) { m.CalcNormals(); }},
        {"colour", [](TGLMesh& m) { m.SetColor(0x123456); }},
        {"clear", [](TGLMesh& m) { m.Clear(); }},
        {"assign", [](TGLMesh& m) { m.Assign(TGLMesh{}); }},
        {"merge", [](TGLMesh& m) { m.Merge(TGLMesh{}); }},
        {"texture", [](TGLMesh& m) { m.Texture->Changed(); }},
        {"texture coordinates", [](TGLMesh& m) { m.PrepareDraw(); }},
    };
    for (const TCase& c : cases) {
        TGLMesh mesh;
        mesh.AddTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0xFF);
        mesh.AddTriangle({0, 0, 1}, {1, 0, 1}, {0, 1, 1}, 0xFF);
        mesh.CalcNormals();
        // The texture-coordinates case is left unprepared so that its own PrepareDraw has work to
        // do; every other case starts from a mesh already prepared.
        if (std::string(c.What) != "texture coordinates")
            mesh.PrepareDraw();
        const uint64_t before = mesh.Generation();
        c.Change(mesh);
        EXPECT_GT(mesh.Generation(), before) << c.What;
    }
    TGLMesh mesh;
    mesh.AddTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0xFF);
    mesh.PrepareDraw();
    const uint64_t drawn = mesh.Generation();
    mesh.PrepareDraw();
    // A second PrepareDraw and a change of render mode alter no drawn data, so the generation
    // holds.
    mesh.SetRenderMode(rmSmooth);
    EXPECT_EQ(mesh.Generation(), drawn) << "drawing and the render mode leave the data as it was";
}

TEST(TGLMeshTest, FacesOfACellOutOfViewAreNotDrawnButStraddlersAre)
{
    TGLMesh mesh;
    mesh.AddTriangle({0.1, 0.1, 0.1}, {0.9, 0.1, 0.1}, {0.1, 0.9, 0.1}, 0); // cell (0,0,0)
    mesh.AddTriangle({0.5, 0.5, 0.5}, {7.5, 0.5, 0.5}, {0.5, 0.6, 0.5}, 0); // spans cells
    mesh.AddTriangle({7.5, 7.5, 7.5}, {8, 7.5, 7.5}, {7.5, 8, 8}, 0);       // cell (7,7,7)
    // The view volume is the unit cube around the eye: identity projection.
    EXPECT_EQ(mesh.DrawOrder(IdentityMatrix(), IdentityMatrix()), (std::vector<int32_t>{0, 1}));
    Matrix4x4 moved = IdentityMatrix();
    // Element 12 holds the x translation, moving everything 5 along x, so face 0's cell leaves the
    // view while the face spanning cells is still listed.
    moved[12] = 5;
    EXPECT_EQ(mesh.DrawOrder(moved, IdentityMatrix()), (std::vector<int32_t>{1}));
    // DrawOrder builds the octree on demand and marks it valid.
    EXPECT_TRUE(mesh.OctTreeValid);
}

TEST(TGLMeshListTest, NamesMeshesFromZeroAndSumsTriangles)
{
    TGLMeshList list;
    TGLMesh* first = list.NewMesh();
    TGLMesh* second = list.NewMesh();
    // A mesh list names from 0, unlike the frame list, which starts at 1.
    EXPECT_EQ(first->Name(), "Mesh-0");
    EXPECT_EQ(second->Name(), "Mesh-1");
    first->AddTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0);
    second->AddQuad({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, 0);
    EXPECT_EQ(list.TriangleCount(), 3);

    TGLMeshList copy;
    copy.Assign(list);
    ASSERT_EQ(copy.Count(), 2);
    // Assign creates TGLMesh items, not plain objects, and copies each one's faces and name.
    EXPECT_NE(dynamic_cast<TGLMesh*>(copy.Items(1)), nullptr);
    EXPECT_EQ(copy.Mesh(1)->FaceCount(), 2);
    EXPECT_EQ(copy.Mesh(1)->Name(), "Mesh-1");
}

} // namespace
} // namespace kv
