// "convert" to what printers take: a coloured 3MF package, tiles that fit a bed, and the slicer's
// own reading of both formats.

#include "platform/BMPFile.h"
#include "support/TestData.h"
#include "support/ThreeMFReadBack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <sys/wait.h>

namespace kv {
namespace {

using test::TTempDir;

// Runs the tool's convert command on the jacksboro sample through the shell, with args pasted in
// as they stand, so callers wrap paths in Quoted. XDG_CONFIG_HOME points at the scratch folder.
// Both output streams go to files in scratch, and stdin comes from /dev/null so the tool never
// waits on a prompt.
int RunConvert(const std::string& args, const TTempDir& scratch, std::string& out, std::string& err)
{
    const std::string command = "XDG_CONFIG_HOME='" + scratch.Path().string() + "' '" KV_CLI_PATH "' convert '" +
                                (test::SamplesDir() / "jacksboro.dem").string() + "' " + args + " >'" +
                                (scratch / "out.txt").string() + "' 2>'" + (scratch / "err.txt").string() +
                                "' </dev/null";
    // std::system gives a wait status, not an exit code, so it is decoded below. A run that did
    // not exit normally, such as one killed by a signal, reports 128.
    const int status = std::system(command.c_str());
    // Both files are rewritten on every call, so out and err always hold only the latest run's
    // text.
    out = test::ReadFileText(scratch / "out.txt");
    err = test::ReadFileText(scratch / "err.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// Single quotes make the shell take the whole path as one word, spaces included.
std::string Quoted(const std::filesystem::path& file)
{
    return "'" + file.string() + "'";
}

// Reads the triangle count of a binary STL: four little-endian bytes right after the 80-byte
// header. The loop runs from byte 83 down to byte 80, so byte 83 ends up most significant; bytes
// 10 27 00 00 (hex) give 0x2710 = 10000. A file shorter than 84 bytes skips the loop and gives 0.
uint32_t STLTriangles(const std::filesystem::path& stl)
{
    const std::string bytes = test::ReadFileText(stl);
    uint32_t count = 0;
    for (int k = 3; k >= 0 && bytes.size() >= 84; --k)
        count = (count << 8) | uint8_t(bytes[80 + size_t(k)]);
    return count;
}

// The sample as a 3MF: lib3mf reads the same triangles as the STL of the same options, closed, in
// millimetres of the print size, the floor in the base's red and the top in the depth colours.
TEST(CLIPrint, The3MFOfTheSampleIsTheSolidWithItsColours)
{
    TTempDir scratch;
    std::string out, err;
    // Both runs share these options, so the STL's triangle count is the reference the 3MF must
    // match.
    const std::string options = " --box 20,20,220,180 --print-size 150 --base-mm 3";
    ASSERT_EQ(RunConvert(Quoted(scratch / "a.stl") + options, scratch, out, err), 0) << err;
    ASSERT_EQ(RunConvert(Quoted(scratch / "a.3mf") + options + " --color depth", scratch, out, err), 0) << err;
    // The tool's summary line must state the same count as the STL header.
    EXPECT_NE(out.find("1 object of " + std::to_string(STLTriangles(scratch / "a.stl")) + " coloured triangles"),
              std::string::npos)
        << out;
    const test::T3MFReadBack back = test::Read3MF(scratch / "a.3mf");
    EXPECT_EQ(back.Unit, "millimeter");
    ASSERT_EQ(back.Meshes.size(), 1u);
    const test::T3MFMesh& mesh = back.Meshes[0];
    EXPECT_EQ(mesh.Triangles.size(), STLTriangles(scratch / "a.stl"));
    EXPECT_EQ(test::UnpairedEdges(mesh.Triangles), 0u);
    EXPECT_TRUE(mesh.ManifoldAndOriented);
    ASSERT_EQ(mesh.Colors.size(), mesh.Triangles.size());
    // With --print-size 150 the longer horizontal side of the print is 150 mm, so the largest x or
    // y over all vertices must equal it.
    float longest = 0;
    for (const auto& v : mesh.Vertices)
        longest = std::max({longest, v[0], v[1]});
    EXPECT_FLOAT_EQ(longest, 150.0f);
    std::set<uint32_t> top;
    size_t floor = 0, redFloor = 0;
    for (size_t t = 0; t < mesh.Triangles.size(); ++t) {
        // A triangle is floor only when all three of its vertices lie at z = 0.
        bool flat = true;
        for (const uint32_t v : mesh.Triangles[t])
            flat = flat && mesh.Vertices[v][2] == 0.0f;
        if (flat) {
            ++floor;
            // A floor triangle counts as red only when all three of its vertex colours are
            // 0x0000FF.
            redFloor += mesh.Colors[t] == std::array<uint32_t, 3>{0x0000FF, 0x0000FF, 0x0000FF};
        } else {
            // Top colours go into a set, so only the number of distinct colours is counted.
            top.insert(mesh.Colors[t].begin(), mesh.Colors[t].end());
        }
    }
    EXPECT_GT(floor, 0u);
    EXPECT_EQ(redFloor, floor);
    EXPECT_GT(top.size(), 5u) << "the depth colours vary with height";
}

// A draped picture colours the print: each top triangle takes the picture's colour under it (west
// half red, east half green), the walls and floor the base's.
TEST(CLIPrint, TheDrapedPictureColoursThe3MF)
{
    TTempDir scratch;
    // West of x = 100 the pixels are 0x0000FF (red here), east of it 0x00FF00 (green).
    TBitmap picture(200, 150, pf24bit);
    for (int32_t y = 0; y < 150; ++y)
        for (int32_t x = 0; x < 200; ++x)
            picture.SetPixel(x, y, x < 100 ? 0x0000FF : 0x00FF00);
    SaveBMPFile(scratch / "map.bmp", picture);
    std::string out, err;
    ASSERT_EQ(RunConvert(Quoted(scratch / "d.3mf") + " --box 50,50,250,200 --budget 5 --print-size 100 --drape " +
                             Quoted(scratch / "map.bmp"),
                         scratch, out, err),
              0)
        << err;
    const test::T3MFReadBack back = test::Read3MF(scratch / "d.3mf");
    ASSERT_EQ(back.Meshes.size(), 1u);
    const test::T3MFMesh& mesh = back.Meshes[0];
    ASSERT_EQ(mesh.Colors.size(), mesh.Triangles.size());
    // The largest x marks the east edge; half of it is taken as the line between the two halves.
    float east = 0;
    for (const auto& v : mesh.Vertices)
        east = std::max(east, v[0]);
    size_t west = 0, eastSide = 0, wrong = 0;
    for (size_t t = 0; t < mesh.Triangles.size(); ++t) {
        // x averages the triangle's three vertex x values; lowest finds its lowest z.
        float x = 0, lowest = 1e30f;
        for (const uint32_t v : mesh.Triangles[t]) {
            x += mesh.Vertices[v][0] / 3;
            lowest = std::min(lowest, mesh.Vertices[v][2]);
        }
        // Any vertex at z = 0 marks a wall or floor triangle, which takes the base's colour and
        // not the picture's.
        if (lowest == 0.0f)
            continue; // a wall or the floor
        // Each top triangle's centroid picks its side of the middle; the wrong count below skips
        // triangles within a twentieth of the width of the middle.
        const uint32_t expected = x < east / 2 ? 0x0000FF : 0x00FF00;
        (x < east / 2 ? west : eastSide) += 1;
        // Triangles astride the middle may take either colour.
        if (std::abs(x - east / 2) > east / 20)
            wrong += mesh.Colors[t][0] != expected;
    }
    // Both halves must hold more than 100 top triangles, so a mesh coloured all one way cannot
    // pass.
    EXPECT_GT(west, 100u);
    EXPECT_GT(eastSide, 100u);
    EXPECT_EQ(wrong, 0u);
}

// --tiles 2x2 writes four STL solids and one 3MF of four objects; --bed refuses what does not fit.
TEST(CLIPrint, TilesAreWrittenApartOrAsObjectsAndTheBedIsChecked)
{
    TTempDir scratch;
    std::string out, err;
    // These options give tiles of 100 x 61.8 mm, half of a 200 x 123.5 mm print each way, as the
    // refusal messages below state.
    const std::string options = " --box 20,20,220,120 --print-size 200 --tiles 2x2";
    // A 120 x 120 bed holds a 100 x 61.8 tile, so this run succeeds and writes one file per tile,
    // named from the stem plus two indexes.
    ASSERT_EQ(RunConvert(Quoted(scratch / "t.stl") + options + " --bed 120x120", scratch, out, err), 0) << err;
    for (const char* name : {"t_1_1.stl", "t_1_2.stl", "t_2_1.stl", "t_2_2.stl"}) {
        SCOPED_TRACE(name);
        EXPECT_GT(STLTriangles(scratch / name), 0u);
        EXPECT_NE(out.find(name), std::string::npos) << out;
    }
    // When tiles are written, the plain output name is never created.
    EXPECT_FALSE(std::filesystem::exists(scratch / "t.stl"));
    // In a 3MF the same four tiles become four objects in one file, each closed on its own.
    ASSERT_EQ(RunConvert(Quoted(scratch / "t.3mf") + options + " --color slope", scratch, out, err), 0) << err;
    const test::T3MFReadBack back = test::Read3MF(scratch / "t.3mf");
    ASSERT_EQ(back.Meshes.size(), 4u);
    for (const test::T3MFMesh& mesh : back.Meshes)
        EXPECT_EQ(test::UnpairedEdges(mesh.Triangles), 0u) << mesh.Name;

    struct TCase {
        const char* Name;
        std::string Args;
        const char* Message;
    };
    // Worked case: 2x2 tiles of 100 x 61.8 exceed an 80 mm bed, and 3x2 gives 66.7 x 61.8, which
    // fits. The whole 200 x 123.5 print exceeds a 150 mm bed, and 2x1 gives 100 x 123.5, which
    // fits.
    const TCase refusals[] = {
        {"tiles too large", Quoted(scratch / "r.stl") + options + " --bed 80x80",
         "Tiles of 100.0 x 61.8 mm do not fit the bed of 80.0 x 80.0 mm; --tiles 3x2 would"},
        {"whole too large", Quoted(scratch / "r.3mf") + " --box 20,20,220,120 --print-size 200 --bed 150x150",
         "The print of 200.0 x 123.5 mm does not fit the bed of 150.0 x 150.0 mm; --tiles 2x1 would"},
        {"tiles of a scene", Quoted(scratch / "r.glb") + " --box 20,20,220,180 --tiles 2x2",
         "--tiles and --bed cut printed solids"},
        {"tiles not whole", Quoted(scratch / "r.stl") + " --box 20,20,220,180 --tiles 2.5x2", "whole numbers"},
        {"colour and drape", Quoted(scratch / "r.3mf") + " --box 20,20,220,180 --color depth --drape x.png",
         "--drape and --color both colour the terrain"},
    };
    // Each refusal exits 1 and leaves no file behind, not even a first tile.
    for (const TCase& c : refusals) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(RunConvert(c.Args, scratch, out, err), 1);
        EXPECT_NE(err.find(c.Message), std::string::npos) << err;
        for (const char* name : {"r.stl", "r_1_1.stl", "r.3mf", "r.glb"})
            EXPECT_FALSE(std::filesystem::exists(scratch / name)) << name;
    }
}

// PrusaSlicer (a peer, run headless) reads the STL, the 3MF and a tile as one manifold part of the
// print's size.
TEST(CLIPrint, PrusaSlicerReadsManifoldPartsOfThePrintSize)
{
    // `command -v` fails when prusa-slicer is not on PATH, so the test is skipped, not failed.
    if (std::system("command -v prusa-slicer > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "prusa-slicer is not installed (scripts/install-deps.sh installs it)";
    TTempDir scratch;
    std::string out, err;
    const std::string options = " --box 20,20,220,120 --print-size 200";
    ASSERT_EQ(RunConvert(Quoted(scratch / "p.stl") + options, scratch, out, err), 0) << err;
    ASSERT_EQ(RunConvert(Quoted(scratch / "p.3mf") + options + " --color depth", scratch, out, err), 0) << err;
    // 2x1 splits only along x, so tile q_1_2 is 100 x 123.5 mm.
    ASSERT_EQ(RunConvert(Quoted(scratch / "q.stl") + options + " --tiles 2x1", scratch, out, err), 0) << err;
    struct TCase {
        const char* File;
        double Width, Depth;
    };
    for (const TCase& c : {TCase{"p.stl", 200, 123.5}, TCase{"p.3mf", 200, 123.5}, TCase{"q_1_2.stl", 100, 123.5}}) {
        SCOPED_TRACE(c.File);
        // HOME points at scratch, so the slicer does not use the user's own configuration.
        const std::string command = "HOME='" + scratch.Path().string() + "' prusa-slicer --info '" +
                                    (scratch / c.File).string() + "' 2>/dev/null";
        std::string info;
        // pclose is the deleter, so the pipe closes and the child is reaped when the loop body
        // ends, even after a failed assertion.
        const std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
        ASSERT_TRUE(pipe);
        char buffer[4096];
        // Reads until fread returns 0, at end of output.
        while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe.get()))
            info.append(buffer, n);
        // Finds "name = value" in the slicer's report and returns the first run of non-blank
        // characters after the equals sign. A missing field records a failure and gives an empty
        // string.
        const auto field = [&](const char* name) {
            std::smatch match;
            const bool found = std::regex_search(info, match, std::regex(std::string(name) + R"( = *(\S+))"));
            EXPECT_TRUE(found) << name << "\n" << info;
            return found ? match[1].str() : std::string();
        };
        EXPECT_EQ(field("manifold"), "yes");
        EXPECT_EQ(field("number_of_parts"), "1");
        // The leading "0" keeps stod from throwing on an empty field, giving 0 instead; "0" +
        // "200.000" parses as 200.
        EXPECT_NEAR(std::stod("0" + field("size_x")), c.Width, 0.01);
        EXPECT_NEAR(std::stod("0" + field("size_y")), c.Depth, 0.05);
    }
}

} // namespace
} // namespace kv
