// "convert --max-error / --triangles": a box of the sample's cells meshed adaptively into a
// printable STL solid or any model file, the measured errors in the output line; and --cells with
// the even grid.

#include "gl/GLFrame.h"
#include "gl/GLTextureCoords.h"
#include "platform/BMPFile.h"
#include "scenefiles/GLXFileReader.h"
#include "scenefiles/GLXMLReader.h"
#include "support/AssimpPeer.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <sys/wait.h>

namespace kv {
namespace {

using test::TTempDir;

// The exit code and the captured standard output and standard error of one CLI run.
struct TRun {
    int Status = 0;
    std::string Out;
    std::string Err;
};

TRun Convert(const std::string& args, const TTempDir& scratch)
{
    // The CLI always converts the sample jacksboro.dem. XDG_CONFIG_HOME points at the scratch
    // folder so the run reads and writes its settings there. Output goes to files, and standard
    // input is /dev/null so nothing can wait for input.
    const std::string command = "XDG_CONFIG_HOME='" + scratch.Path().string() + "' '" KV_CLI_PATH "' convert '" +
                                (test::SamplesDir() / "jacksboro.dem").string() + "' " + args + " >'" +
                                (scratch / "out.txt").string() + "' 2>'" + (scratch / "err.txt").string() +
                                "' </dev/null";
    const int status = std::system(command.c_str());
    // A run that did not exit normally, for example one killed by a signal, reports 128.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128, test::ReadFileText(scratch / "out.txt"),
            test::ReadFileText(scratch / "err.txt")};
}

uint32_t TriangleCount(const std::string& stl)
{
    // A binary STL has an 80-byte header followed by a little-endian 32-bit triangle count. The
    // top byte is widened to uint32_t before the shift of 24 so the shift cannot reach an int's
    // sign bit.
    return uint8_t(stl[80]) | uint8_t(stl[81]) << 8 | uint8_t(stl[82]) << 16 | uint32_t(uint8_t(stl[83])) << 24;
}

TEST(CLIAdaptiveConvert, ABoxOfCellsBecomesASolidWithinTheErrorItReports)
{
    TTempDir scratch;
    const auto stl = scratch / "hills.stl";
    // Cells 100,50 to 300,200 are 200 columns by 150 rows.
    const TRun run = Convert("'" + stl.string() + "' --cells 100,50,300,200 --max-error 4 --meters", scratch);
    ASSERT_EQ(run.Status, 0) << run.Err;
    std::smatch match;
    ASSERT_TRUE(std::regex_search(run.Out, match,
                                  std::regex(R"(of 200 x 150 cells, max error ([0-9.]+) M\., RMS ([0-9.]+) M\.)")))
        << run.Out;
    EXPECT_LE(std::stod(match[1].str()), 4.0);
    // The reported error must be at most the limit, but above half of it.
    EXPECT_GT(std::stod(match[1].str()), 2.0);
    EXPECT_LT(std::stod(match[2].str()), std::stod(match[1].str()));
    const std::string bytes = test::ReadFileText(stl);
    ASSERT_GE(bytes.size(), 84u);
    // Each triangle takes 50 bytes (normal, three corners, attribute), so the file size must match
    // the count exactly.
    EXPECT_EQ(bytes.size(), 84 + 50 * size_t(TriangleCount(bytes)));

    // The same limit in feet is a smaller one in metres: more triangles.
    const auto feet = scratch / "feet.stl";
    // 4 feet is about 1.22 m, a tighter limit than 4 m.
    ASSERT_EQ(Convert("'" + feet.string() + "' --cells 100,50,300,200 --max-error 4 --feet", scratch).Status, 0);
    EXPECT_GT(TriangleCount(test::ReadFileText(feet)), TriangleCount(bytes));

    // A triangle count, over the whole raster.
    const TRun counted = Convert("'" + (scratch / "count.stl").string() + "' --triangles 5000 --meters", scratch);
    ASSERT_EQ(counted.Status, 0) << counted.Err;
    // The last insertion may add one triangle more than asked.
    EXPECT_TRUE(
        std::regex_search(counted.Out, std::regex(R"(\(500[01] adaptive surface triangles\) of 403 x 343 cells)")))
        << counted.Out;
}

TEST(CLIAdaptiveConvert, RefusesWhatItCannotDo)
{
    TTempDir scratch;
    const std::string stl = "'" + (scratch / "x.stl").string() + "'";
    struct TCase {
        const char* Name;
        std::string Args;
        const char* Message;
    };
    // Each case must exit with a non-zero status and name its problem on standard error. 404
    // columns and 344 rows each go one past the grid, and rows 5..6 make a single row.
    const TCase cases[] = {
        {"both limits", stl + " --max-error 2 --triangles 100", "one of --max-error M and --triangles N"},
        {"cells and a box", stl + " --cells 0,0,10,10 --box 0,0,10,10", "are two boxes; give one of them"},
        {"a box of map pixels", stl + " --box 0,0,10,10 --max-error 2", "take --cells, not --box"},
        {"a picture in a .ply", "'" + (scratch / "x.ply").string() + "' --max-error 2 --drape x.bmp",
         "x.ply cannot keep the picture"},
        {"three numbers", stl + " --cells 1,2,3 --max-error 2", "--cells needs C0,R0,C1,R1"},
        {"beyond the grid", stl + " --cells 0,0,404,10 --max-error 2", "within the 403 x 343 grid"},
        {"one row", stl + " --cells 0,5,10,6 --max-error 2", "at least 2 x 2 cells"},
        {"even grid beyond the grid", stl + " --cells 0,0,10,344 --budget 5", "within the 403 x 343 grid"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TRun run = Convert(c.Args, scratch);
        EXPECT_NE(run.Status, 0);
        EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
    }
}

// Returns the first capture group as a number, or -1 when the pattern is not found.
int64_t Match(const std::string& text, const std::string& pattern)
{
    std::smatch match;
    if (!std::regex_search(text, match, std::regex(pattern)))
        return -1;
    return std::stoll(match[1]);
}

// Returns the first mesh with that name, or nullptr.
const TGLMesh* MeshNamed(const TGLBaseFrame& frame, const std::string& name)
{
    for (int32_t i = 0; i < frame.Meshes().Count(); ++i)
        if (frame.Meshes().Mesh(i)->Name() == name)
            return frame.Meshes().Mesh(i);
    return nullptr;
}

// Every format takes the adaptive terrain and its base: the peers and our own readers find the
// triangles the output line reports, the STL's surface among them.
TEST(CLIAdaptiveConvert, EveryFormatHoldsTheAdaptiveTerrainAndItsBase)
{
    TTempDir scratch;
    const std::string box = " --cells 100,50,300,200 --max-error 3 --meters";
    const TRun solid = Convert("'" + (scratch / "hills.stl").string() + "'" + box, scratch);
    ASSERT_EQ(solid.Status, 0) << solid.Err;
    // The STL's surface triangle count is the reference every other format must match.
    const int64_t surface = Match(solid.Out, R"(\(([0-9]+) adaptive surface triangles\))");
    ASSERT_GT(surface, 1000);
    // An empty answer from the assimp peer is taken as assimp not being installed.
    const bool assimp = !test::AssimpInfo(scratch.Path()).empty();
    for (const char* name : {"hills.obj", "hills.ply", "hills.glb", "hills.x", "hills.txml"}) {
        SCOPED_TRACE(name);
        const auto file = scratch / name;
        const TRun run = Convert("'" + file.string() + "'" + box, scratch);
        ASSERT_EQ(run.Status, 0) << run.Err;
        EXPECT_TRUE(
            std::regex_search(run.Out, std::regex(R"(of 200 x 150 cells, max error [0-9.]+ M\., RMS [0-9.]+ M\.)")))
            << run.Out;
        const int64_t terrain = Match(run.Out, R"(: ([0-9]+) terrain and)");
        const int64_t base = Match(run.Out, R"(and ([0-9]+) base triangles)");
        // Every format holds the same adaptive surface as the STL.
        EXPECT_EQ(terrain, surface);
        EXPECT_GT(base, 2);
        const std::string extension = file.extension().string();
        // Our own readers open .x and .txml. The .x files use underscores in mesh names.
        if (extension == ".x" || extension == ".txml") {
            TGLBaseFrame frame;
            if (extension == ".x")
                LoadXFile(frame, file);
            else
                LoadXMLScene(frame, file);
            const bool x = extension == ".x";
            const TGLMesh* read = MeshNamed(frame, x ? "Terrain_Mesh" : "Terrain Mesh");
            const TGLMesh* readBase = MeshNamed(frame, x ? "Base_Mesh" : "Base Mesh");
            ASSERT_TRUE(read && readBase);
            EXPECT_EQ(read->FaceCount(), terrain);
            EXPECT_EQ(readBase->FaceCount(), base);
        } else if (assimp) {
            const std::string info = test::AssimpInfo(file);
            // Assimp counts terrain and base faces together.
            EXPECT_EQ(Match(info, R"(Faces:\s+([0-9]+))"), terrain + base) << info;
            // Shared vertices: an adaptive mesh has about half a vertex a triangle (the .obj
            // reader makes one a corner).
            if (extension != ".obj") {
                EXPECT_LT(Match(info, R"(Vertices:\s+([0-9]+))"), terrain) << info;
            }
        }
    }
    // The skip is reported only after the .x and .txml checks have run.
    if (!assimp)
        GTEST_SKIP() << "assimp-utils is not installed (scripts/install-deps.sh): .obj, .ply and .glb unchecked";
}

// A draped picture lies on the adaptive terrain as on the even grid of the same cells: at every
// vertex the texture coordinates are those of the even mesh's corner at that sample.
TEST(CLIAdaptiveConvert, TheDrapeMapsEachVertexByItsGridPosition)
{
    TTempDir scratch;
    // The picture has one pixel per cell of the 200 × 150 box. Its red and green values encode x
    // and y.
    TBitmap picture(200, 150, pf24bit);
    for (int32_t y = 0; y < 150; ++y)
        for (int32_t x = 0; x < 200; ++x)
            picture.SetPixel(x, y, RGBColor(uint8_t(x), uint8_t(y), 90));
    SaveBMPFile(scratch / "map.bmp", picture);
    const std::string drape = " --cells 100,50,300,200 --meters --drape '" + (scratch / "map.bmp").string() + "'";
    const auto adaptiveFile = scratch / "adaptive.txml";
    const auto evenFile = scratch / "even.txml";
    const TRun adaptiveRun = Convert("'" + adaptiveFile.string() + "' --max-error 5" + drape, scratch);
    ASSERT_EQ(adaptiveRun.Status, 0) << adaptiveRun.Err;
    // The even grid at full resolution: every cell is a sample.
    const TRun evenRun = Convert("'" + evenFile.string() + "' --budget 1000" + drape, scratch);
    ASSERT_EQ(evenRun.Status, 0) << evenRun.Err;
    // 200 × 150 samples make 199 × 149 squares of two triangles each: 2 × 29651 = 59302.
    EXPECT_NE(evenRun.Out.find("59302 terrain and"), std::string::npos) << evenRun.Out;

    TGLBaseFrame adaptive, even;
    LoadXMLScene(adaptive, adaptiveFile);
    LoadXMLScene(even, evenFile);
    const TGLMesh* a = MeshNamed(adaptive, "Terrain Mesh");
    const TGLMesh* e = MeshNamed(even, "Terrain Mesh");
    ASSERT_TRUE(a && e);
    ASSERT_TRUE(a->Texture->Enabled);
    // One coordinate pair per face corner, three per face.
    const std::vector<Vector2D> aCoords = CornerTexCoords(*a);
    const std::vector<Vector2D> eCoords = CornerTexCoords(*e);
    ASSERT_EQ(aCoords.size(), size_t(3 * a->FaceCount()));
    // Keyed by exact position, so an adaptive corner is found only if it lies exactly on an
    // even-grid sample.
    std::map<std::array<double, 3>, Vector2D> evenAt;
    for (int32_t k = 0; k < e->Vertices.Count(); ++k) {
        const Vector3D p = e->Vertices.Get(k);
        evenAt[{p.x, p.y, p.z}] = eCoords[size_t(k)];
    }
    int64_t compared = 0;
    for (int32_t k = 0; k < a->Vertices.Count(); ++k) {
        const Vector3D p = a->Vertices.Get(k);
        const auto found = evenAt.find({p.x, p.y, p.z});
        ASSERT_NE(found, evenAt.end()) << "corner " << k << " is on no sample of the even grid";
        EXPECT_NEAR(aCoords[size_t(k)].x, found->second.x, 1e-9) << k;
        EXPECT_NEAR(aCoords[size_t(k)].y, found->second.y, 1e-9) << k;
        ++compared;
    }
    // Vertices are checked one per corner, so their count equals three times the faces and every
    // corner was compared.
    EXPECT_EQ(compared, 3 * int64_t(a->FaceCount()));
    // The adaptive mesh needs less than half the triangles of the full grid.
    EXPECT_LT(a->FaceCount(), e->FaceCount() / 2);
}

// --cells gives the even grid exactly the cells named, up to the topo grid's size.
TEST(CLIAdaptiveConvert, CellsWorkWithTheEvenGridWithinTheTopoGrid)
{
    TTempDir scratch;
    const TRun run = Convert("'" + (scratch / "even.x").string() + "' --cells 0,0,403,343 --budget 1000", scratch);
    ASSERT_EQ(run.Status, 0) << run.Err;
    // Every cell, up to the east and south edges.
    EXPECT_NE(run.Out.find(std::to_string(2 * 402 * 342) + " terrain and"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("of 403 x 343 cells"), std::string::npos) << run.Out;

    // A raster wider than the topo grid: the even grid refuses the box, the adaptive mesh takes it.
    {
        std::ofstream grid(scratch / "wide.asc");
        // An ASCII grid of 1501 columns by 3 rows. Each value is (c % 7) * 3 + r, a sawtooth along
        // each row that rises by 1 per row.
        grid << "ncols 1501\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 10\n";
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 1501; ++c)
                grid << (c % 7) * 3 + r << ' ';
            grid << '\n';
        }
    }
    // Like Convert, but it reads wide.asc and leaves standard input as it is.
    const auto wide = [&](const std::string& args) {
        const std::string command = "XDG_CONFIG_HOME='" + scratch.Path().string() + "' '" KV_CLI_PATH "' convert '" +
                                    (scratch / "wide.asc").string() + "' " + args + " >'" +
                                    (scratch / "out.txt").string() + "' 2>'" + (scratch / "err.txt").string() + "'";
        const int status = std::system(command.c_str());
        return TRun{WIFEXITED(status) ? WEXITSTATUS(status) : 128, test::ReadFileText(scratch / "out.txt"),
                    test::ReadFileText(scratch / "err.txt")};
    };
    const TRun refused = wide("'" + (scratch / "w.obj").string() + "' --cells 0,0,1501,3 --budget 5");
    // 1501 columns exceed the even grid's 1500, so the run exits with 1 and writes no file.
    EXPECT_EQ(refused.Status, 1);
    EXPECT_NE(refused.Err.find("takes at most 1500 x 1500 cells"), std::string::npos) << refused.Err;
    EXPECT_FALSE(std::filesystem::exists(scratch / "w.obj"));
    const TRun taken = wide("'" + (scratch / "w.obj").string() + "' --cells 0,0,1501,3 --max-error 0.1");
    EXPECT_EQ(taken.Status, 0) << taken.Err;
    // Under the 0.1 limit, the sawtooth grid is meshed with no measurable error.
    EXPECT_NE(taken.Out.find("of 1501 x 3 cells, max error 0.000"), std::string::npos) << taken.Out;
}

} // namespace
} // namespace kv
