#include "gl/GLCamera.h"
#include "gl/GLObject.h"

#include "GLTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kv {
namespace {

TEST(GLCameraTest, LookAtPutsTheEyeAtTheOriginAndTheCentreStraightAhead)
{
    const Matrix4x4 view = TGLCamera().LookAtMatrix();
    EXPECT_TRUE(test::Near(TransformPoint(view, {0, 0, 10}), {0, 0, 0}));
    EXPECT_TRUE(test::Near(TransformPoint(view, {0, 0, 0}), {0, 0, -10}));
    EXPECT_TRUE(test::Near(TransformPoint(view, {1, 2, 0}), {1, 2, -10}));
}

TEST(GLCameraTest, LookAtOfATurnedCameraKeepsItsAxesRightHanded)
{
    TGLCamera camera;
    camera.Eye = {10, 0, 0};
    const Matrix4x4 view = camera.LookAtMatrix();
    EXPECT_TRUE(test::Near(TransformPoint(view, {0, 0, 0}), {0, 0, -10}));
    // Looking along -x with y up, +z lies to the right.
    EXPECT_TRUE(test::Near(TransformPoint(view, {0, 0, 1}), {-1, 0, -10}));
    EXPECT_NEAR(MatrixDeterminant(view), 1.0, 1e-12);
}

TEST(GLCameraTest, FrustumSpansAThousandthOfAUnitPerPixelAtDistanceOne)
{
    const struct {
        int Width, Height;
        TViewFrustum Expected;
    } rows[] = {
        {800, 600, {-0.4, 0.4, -0.3, 0.3, 1, 100000}},
        {640, 480, {-0.32, 0.32, -0.24, 0.24, 1, 100000}},
        {1, 1, {-0.0005, 0.0005, -0.0005, 0.0005, 1, 100000}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.Width << "x" << row.Height);
        EXPECT_EQ(ViewFrustum(row.Width, row.Height), row.Expected);
    }
}

// How far the scaled, placed box reaches towards the frustum's edges: the largest of
// |x| / (half-width at its depth), |y| / (half-height at its depth) over the corners of the box
// grown to hold the origin; 1 touches the edge. Also the nearest corner's depth.
struct TReach {
    double Edge = 0;
    double NearestDepth = std::numeric_limits<double>::infinity();
};

TReach ReachOf(const TViewFrustum& f, const Matrix4x4& placement, Vector3D low, Vector3D high, double s)
{
    low = VectorMin(low, Vector3D{});
    high = VectorMax(high, Vector3D{});
    TReach reach;
    for (int corner = 0; corner < 8; ++corner) {
        const Vector3D p{corner & 1 ? high.x : low.x, corner & 2 ? high.y : low.y, corner & 4 ? high.z : low.z};
        const Vector3D e = TransformPoint(placement, VectorScale(p, s));
        const double depth = -e.z;
        reach.NearestDepth = std::min(reach.NearestDepth, depth);
        const double x = e.x / (depth / f.Near);
        const double y = e.y / (depth / f.Near);
        reach.Edge = std::max({reach.Edge, x / f.Right, x / f.Left, y / f.Top, y / f.Bottom});
    }
    return reach;
}

TEST(GLCameraTest, FitPutsEveryCornerInsideBothFieldsOfViewWithAMargin)
{
    // A terrain-like slab (wide and deep, low), a cube, a tall post and a box off the origin,
    // seen level, pitched and turned, in wide, tall and square views.
    const struct {
        const char* Name;
        int Width, Height;
        Vector3D Min, Max;
        Vector3D Turn; // Euler degrees of the scene's pose
    } rows[] = {
        {"slab level, wide view", 1024, 768, {-3, -0.2, -2}, {3, 0.3, 2}, {0, 0, 0}},
        {"slab pitched 35, wide view", 1024, 768, {-3, -0.2, -2}, {3, 0.3, 2}, {35, 0, 0}},
        {"slab from the top, wide view", 1024, 768, {-3, -0.2, -2}, {3, 0.3, 2}, {90, 0, 0}},
        {"slab turned 45, pitched 35", 640, 480, {-3, -0.2, -2}, {3, 0.3, 2}, {35, 45, 0}},
        {"cube in a tall view", 300, 900, {-1, -1, -1}, {1, 1, 1}, {0, 0, 0}},
        {"post in a wide view", 900, 300, {-0.1, -5, -0.1}, {0.1, 5, 0.1}, {0, 0, 0}},
        {"box away from the origin", 800, 600, {1, 1, 1}, {2, 2, 2}, {20, 30, 0}},
    };
    const Matrix4x4 camera = TGLCamera().LookAtMatrix();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TGLObject pose;
        pose.RotateBy(row.Turn.x, row.Turn.y, row.Turn.z);
        const Matrix4x4 placement = MatrixMultiply(pose.LocalMatrix(), camera);
        const TViewFrustum frustum = ViewFrustum(row.Width, row.Height);
        const double s = FitToViewScale(frustum, placement, row.Min, row.Max);
        const TReach reach = ReachOf(frustum, placement, row.Min, row.Max, s);
        // Touches the margin: neither cut off nor smaller than it needs to be.
        EXPECT_NEAR(reach.Edge, FitToViewFill, 1e-9);
        EXPECT_GE(reach.NearestDepth, frustum.Near - 1e-9);
    }
}

TEST(GLCameraTest, FitOfNothingOrOfAnUnseenOriginIsOne)
{
    const Matrix4x4 camera = TGLCamera().LookAtMatrix();
    const TViewFrustum frustum = ViewFrustum(800, 600);
    EXPECT_EQ(FitToViewScale(frustum, camera, {0, 0, 0}, {0, 0, 0}), 1.0);
    // The origin behind the eye: no scale brings the box into view.
    TGLObject behind;
    behind.Position = {0, 0, 20};
    EXPECT_EQ(FitToViewScale(frustum, MatrixMultiply(behind.LocalMatrix(), camera), {-1, -1, -1}, {1, 1, 1}), 1.0);
}

TEST(GLCameraTest, FrameTimeSurvivesTheCounterWrap)
{
    const uint32_t top = std::numeric_limits<uint32_t>::max();
    const struct {
        uint32_t Start, End;
        double Seconds;
    } rows[] = {
        {1000, 21000, 0.02},
        {top - 9999, 10000, 0.02}, // wrapped during the frame
        {top, 0, 0.000001},
        {5, 5, 0.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.Start << " -> " << row.End);
        EXPECT_NEAR(FrameTimeSeconds(row.Start, row.End), row.Seconds, 1e-12);
    }
}

} // namespace
} // namespace kv
