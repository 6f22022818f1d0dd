#include "terrain/TrackDrape.h"

#include "terrain/KVMesh.h"
#include "terrain/TerrainFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace kv {
namespace {

TEST(TrackDrapeTest, TrackPointsLieOnTheTerrainSurfaceLifted)
{
    auto grid = std::make_unique<TTopoGrid>();
    for (int32_t c = 0; c < 90; ++c)
        for (int32_t r = 0; r < 60; ++r)
            grid->Set(c, r, 200 + 60 * std::sin(c * 0.21) * std::cos(r * 0.17) + 2 * r);
    grid->SetSize(90, 60);
    TTerrainSource source;
    source.Grid = grid.get();
    source.EastSpacing = 30;
    source.NorthSpacing = 25;
    source.UnitFactor = 1 / 0.3048; // feet: the scene's unit is not the track's metres
    TTerrainSettings settings;
    settings.BudgetK = 4; // thinned, so track points fall inside triangles, not on samples
    TGLMesh terrain, base;
    ConvertTerrain(source, settings, terrain, base);

    const TTrackFrame frame = TrackFrameOf(90, 60, 30, 25, source.UnitFactor);
    // The last point lies beyond the grid's east edge (89 x 30 m): that part is left out.
    const std::vector<TTrackPath> paths{{{40, 30}, {900, 700}, {2000, 1200}, {3500, 1300}}, {{100, 1400}}};
    const double lift = TrackLift(terrain);
    TGLLines lines;
    const int32_t segments = DrapeTrackLines(paths, frame, terrain, lift, 0x00FF00, lines);
    ASSERT_GT(segments, 100);
    const auto ends = lines.Vertices.Items();
    double eastmost = -1e300;
    for (const Vector3D& v : ends) {
        const std::optional<double> surface = test::MeshHeightAt(terrain, v.x, v.z);
        ASSERT_TRUE(surface) << v.x << ", " << v.z;
        ASSERT_NEAR(v.y - lift, *surface, 1e-6 * (1 + std::abs(*surface)));
        eastmost = std::max(eastmost, v.x / source.UnitFactor + frame.CX);
    }
    EXPECT_NEAR(eastmost, 89 * 30, 30); // up to the edge, not beyond
    EXPECT_NEAR(ends[0].x / source.UnitFactor + frame.CX, 40, 1e-9);
    EXPECT_NEAR(ends[0].z / source.UnitFactor + frame.CY, 30, 1e-9);
    EXPECT_EQ(lines.LineColor.Items()[0], 0x00FF00u);
    EXPECT_GT(lift, 0);
}

} // namespace
} // namespace kv
