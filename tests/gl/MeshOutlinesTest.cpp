/*
 * Tests AppendUniqueOutlines, which turns triangle corners into line pairs and appends them after
 * whatever an index list already holds. Each face listed adds its edges in winding order, skipping
 * any edge already drawn in either direction and any face number outside the corner list.
 */
#include "gl/MeshOutlines.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace kv {
namespace {

using TLines = std::vector<std::pair<uint32_t, uint32_t>>;

TLines Outlines(const std::vector<uint32_t>& corners, const std::vector<int32_t>& faces)
{
    // Pre-filled pair checks that new lines are appended, not written over.
    std::vector<uint32_t> indices = {7, 8}; // a line already there stays first
    AppendUniqueOutlines(corners, faces, indices);
    EXPECT_EQ(indices.size() % 2, 0u);
    EXPECT_EQ(indices[0], 7u);
    EXPECT_EQ(indices[1], 8u);
    TLines lines;
    // Lines are read back from index 2, past the pre-filled pair.
    for (size_t i = 2; i + 1 < indices.size(); i += 2)
        lines.emplace_back(indices[i], indices[i + 1]);
    return lines;
}

TEST(MeshOutlinesTest, EachEdgeOnceAsTheFirstFaceReachingItDrawsIt)
{
    struct TCase {
        const char* What;
        std::vector<uint32_t> Corners;
        std::vector<int32_t> Faces;
        TLines Lines;
    };
    const std::vector<uint32_t> quad = {0, 1, 2, 0, 2, 3};
    // In the degenerate case face 0 gives (4, 4), (4, 5), and (5, 4) is dropped as a repeat; face
    // 1 then adds only (5, 6), (6, 4).
    const TCase cases[] = {
        {"one face", {0, 1, 2}, {0}, {{0, 1}, {1, 2}, {2, 0}}},
        {"a quad's two faces", quad, {0, 1}, {{0, 1}, {1, 2}, {2, 0}, {2, 3}, {3, 0}}},
        {"the other way round", quad, {1, 0}, {{0, 2}, {2, 3}, {3, 0}, {0, 1}, {1, 2}}},
        {"a face listed twice", quad, {1, 1}, {{0, 2}, {2, 3}, {3, 0}}},
        {"faces beyond the corners left out", quad, {-1, 2, 0}, {{0, 1}, {1, 2}, {2, 0}}},
        {"a face wound the other way", {0, 1, 2, 1, 0, 3}, {0, 1}, {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {3, 1}}},
        {"a face with two corners alike", {4, 4, 5, 4, 5, 6}, {0, 1}, {{4, 4}, {4, 5}, {5, 6}, {6, 4}}},
        {"no faces", quad, {}, {}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Outlines(c.Corners, c.Faces), c.Lines) << c.What;
}

TEST(MeshOutlinesTest, AGridHasEveryEdgeOnceAndEveryCornerStartsALine)
{
    // 40 x 30 quads of two faces each, as the viewer's terrain meshes are.
    constexpr uint32_t across = 40;
    constexpr uint32_t down = 30;
    // Corners are numbered row by row over a 41-wide lattice.
    const auto at = [](uint32_t x, uint32_t y) { return y * (across + 1) + x; };
    std::vector<uint32_t> corners;
    for (uint32_t y = 0; y < down; ++y)
        for (uint32_t x = 0; x < across; ++x)
            corners.insert(corners.end(),
                           {at(x, y), at(x + 1, y), at(x + 1, y + 1), at(x, y), at(x + 1, y + 1), at(x, y + 1)});
    std::vector<int32_t> faces(corners.size() / 3);
    for (size_t f = 0; f < faces.size(); ++f)
        faces[f] = static_cast<int32_t>(f);
    const TLines lines = Outlines(corners, faces);
    // Rows and columns of edges and a diagonal in every quad.
    EXPECT_EQ(lines.size(), size_t{across * (down + 1) + (across + 1) * down + across * down});
    std::set<std::pair<uint32_t, uint32_t>> edges;
    std::set<uint32_t> starts;
    for (const auto& [from, to] : lines) {
        EXPECT_TRUE(edges.insert({std::min(from, to), std::max(from, to)}).second) << from << "-" << to;
        starts.insert(from);
    }
    // Each of the 41 * 31 = 1271 corners must start at least one line.
    EXPECT_EQ(starts.size(), size_t{(across + 1) * (down + 1)});
}

} // namespace
} // namespace kv
