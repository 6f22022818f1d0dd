// Scene files made the way an attacker would make them: each is loaded in a child process whose
// address space and time are limited, so that a file that takes gigabytes or minutes fails the
// case instead of the machine. The ceilings are generous (64 MB plus a multiple of the file, ten
// seconds for what once took minutes); they catch orders of magnitude, not speed.
#include "platform/BMPFile.h"
#include "platform/Bitmap.h"
#include "platform/KVError.h"
#include "scenefiles/SceneSummary.h"
#include "scenefiles/SceneTexturePath.h"
#include "support/CraftedScenes.h"
#include "support/LimitedRun.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kv {
namespace {

using test::RunInLimitedChild;
using test::TChildOutcome;

using namespace test::crafted;

// One hostile load. Contents is written under FileName in the scene folder. Exit and Message are
// what the child must report. The child's address space is capped at 64 MB plus BytesPerFileByte
// for each byte of Contents, and its run time at Seconds.
struct THostileCase {
    const char* Name;
    const char* FileName;
    std::string Contents;
    int Exit;            // 0 loads, 1 refused
    std::string Message; // part of the refusal, or of what the load reports
    // Scales the memory ceiling with the file. Small text files get 8, and the two mesh builders
    // that expand into 100,000 triangles get 64.
    uint64_t BytesPerFileByte;
    // Wall-clock limit for the child. A child stopped by SIGALRM is reported below as out of time.
    unsigned Seconds;
};

// What a load reports: the objects, triangles, whether the first mesh is textured, and warnings.
std::string LoadAndSummarize(const std::filesystem::path& file)
{
    // Each call builds a fresh frame, so every case starts from an empty scene inside its own
    // child.
    TGLBaseFrame base;
    std::string warnings;
    // Every warning the loader raises is appended on its own line, so a load that succeeds can
    // still be checked for the message it reported.
    LoadSceneFile(base, file, {}, [&](const std::string& message) { warnings += message + "\n"; });
    const std::vector<TSceneObjectSummary> summary = SummarizeScene(base);
    // Summed over all objects, so a scene split into several objects reports its total.
    int64_t triangles = 0;
    for (const TSceneObjectSummary& s : summary)
        triangles += s.Triangles;
    // Mesh(0) is touched only when there is at least one mesh, so an empty scene reports
    // untextured instead of indexing past the list.
    const bool textured = base.Meshes().Count() > 0 && base.Meshes().Mesh(0)->Texture->Enabled;
    // The summary reads, for example, "1 objects, 100000 triangles\n" with any warnings after it;
    // the Message of a loading case is searched for in this text.
    return std::to_string(summary.size()) + " objects, " + std::to_string(triangles) + " triangles" +
           (textured ? ", textured" : "") + "\n" + warnings;
}

TEST(HostileScenes, CostAndMessagesAreBoundedByTheFile)
{
    test::TTempDir dir;
    // The texture cases need rock.bmp inside the scene's folder, outside.bmp one level above it,
    // and link.bmp inside pointing out to outside.bmp.
    std::filesystem::create_directories(dir / "inside");
    SaveBMPFile(dir / "inside" / "rock.bmp", TBitmap(2, 2));
    SaveBMPFile(dir / "outside.bmp", TBitmap(2, 2));
    std::filesystem::create_symlink(dir / "outside.bmp", dir / "inside" / "link.bmp");
    constexpr uint64_t MB = 1 << 20;
    // The folder prefix with its trailing slash, later cut from the child's text so that expected
    // messages can begin with the bare file name.
    const std::string path = (dir / "inside").string() + "/";
    // Cases with Exit 1 must be refused; those with Exit 0 must load. One face of 100,000 corners
    // is expected to give 100,000 − 2 = 99,998 triangles.
    const std::vector<THostileCase> cases = {
        {"a megabyte of empty meshes", "meshes.txml",
         Scene("<GLMeshList Count=\"120000\">\n" + Repeat("<GLMesh/>", 120000) + "\n</GLMeshList>\n"), 1,
         "meshes.txml: line 4: The scene file describes more objects than a file of 1080089 bytes may (at most 8315)",
         8, 10},
        {"a megabyte of empty line objects", "lines.txml",
         Scene("<GLLineList Count=\"100000\">" + Repeat("<GLLines/>", 100000) + "</GLLineList>\n"), 1,
         "lines.txml: line 3: The scene file describes more objects", 8, 10},
        {"100,000 triangles on one point", "point.x", OnePointMesh(100000), 0, "1 objects, 100000 triangles", 64, 10},
        {"one face of 100,000 corners", "ring.x", HugePolygon(100000), 0, "1 objects, 99998 triangles", 64, 10},
        {"a texture in the scene's folder", "textured.x", TexturedQuad("rock.bmp"), 0, "textured", 8, 10},
        {"a texture through /proc", "proc.x", TexturedQuad("/proc/self/pagemap"), 0,
         "proc.x: the mesh is drawn without its texture: The texture \"/proc/self/pagemap\" is an absolute path", 8,
         10},
        {"a texture above the folder", "up.x", TexturedQuad("../outside.bmp"), 0, "leads out of the scene's folder", 8,
         10},
        {"a Windows path", "drive.x", TexturedQuad("C:\\\\textures\\\\rock.bmp"), 0, "is an absolute path", 8, 10},
        {"a link out of the folder", "link.x", TexturedQuad("link.bmp"), 0, "out of the scene's folder through a link",
         8, 10},
        {"a missing texture", "missing.x", TexturedQuad("nowhere.bmp"), 0, "Cannot open file", 8, 10},
        {"a NaN vertex", "nan.x", "xof 0302txt 0032\nMesh M { 3;\n0;0;0;,\nnan;0;0;,\n0;1;0;;\n1; 3;0,1,2;; }\n", 1,
         "nan.x: line 4: Expected a finite number in the X file, found \"nan\"", 8, 10},
        {"an infinite matrix", "matrix.x",
         "xof 0302txt 0032\nFrame F {\n FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,-INF,1;; }\n"
         " Mesh M { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }\n}\n",
         1, "matrix.x: line 3: Expected a finite number in the X file, found \"-INF\"", 8, 10},
        {"a vertex the matrix moves beyond the numbers", "overflow.x",
         "xof 0302txt 0032\nFrame F {\n FrameTransformMatrix { 1e300,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }\n"
         " Mesh M { 3; 1e300;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }\n}\n",
         1, "overflow.x: line 4: A vertex leaves the range of numbers", 8, 10},
        {"an infinite material", "material.x", "xof 0302txt 0032\nMaterial Red { 1;0;0;1;; inf; 0;0;0;; 0;0;0;; }\n", 1,
         "material.x: line 2: Expected a finite number in the X file, found \"inf\"", 8, 10},
        {"an infinite vertex in a scene", "inf.txml",
         Scene("<GLMeshList Count=\"1\">\n<GLMesh>\n<Vertices><Vector3DArray Count=\"1\">0,INF,0</Vector3DArray>"
               "</Vertices>\n</GLMesh>\n</GLMeshList>\n"),
         1, "inf.txml: line 5: Expected finite numbers in the Vector3DArray text, found \"INF\"", 8, 10},
        {"a NaN position in a scene", "position.txml",
         Scene("<GLObject>\n<Position><Vector3D>0,0,NAN</Vector3D></Position>\n</GLObject>\n"), 1,
         "position.txml: line 4: Expected finite numbers in the Vector3D text, found \"0,0,NAN\"", 8, 10},
        {"a damaged scene", "damaged.txml", "<OpenGLXML>\n<GLFrame>\n</OpenGLXML>\n", 1,
         "damaged.txml: line 3: The scene file is not valid XML: Start-end tags mismatch at byte 24", 8, 10},
        {"not an X file", "text.x", "hello", 1, "text.x: Not an X file", 8, 10},
        {"an X file without its brace", "brace.x", "xof 0302txt 0032\n\nMesh M", 1, "brace.x: line 3: Syntax Error", 8,
         10},
        {"a binary X file cut short", "cut.x", std::string("xof 0302bin 0032\x01\x00\x04\x00\x00\x00Fra", 25), 1,
         "cut.x: byte 16: The binary X file ends inside a token", 8, 10},
    };
    for (const THostileCase& c : cases) {
        // Labels any failure below with the case's name.
        SCOPED_TRACE(c.Name);
        const std::filesystem::path file = dir / "inside" / c.FileName;
        // Every file goes into the folder that holds rock.bmp and link.bmp, so relative texture
        // names resolve against it.
        test::WriteFileText(file, c.Contents);
        // For the megabyte of meshes: 1,080,089 bytes × 8 = 8,640,712, plus 67,108,864 (64 MB),
        // gives a ceiling of 75,749,576 bytes.
        const uint64_t ceiling = 64 * MB + c.BytesPerFileByte * c.Contents.size();
        // The lambda runs in the child, so a crash or runaway allocation there ends only that
        // process; its exit, signal and text come back in the outcome.
        const TChildOutcome outcome = RunInLimitedChild([&] { return LoadAndSummarize(file); }, ceiling, c.Seconds);
        // A signal of 0 means the child ended on its own. SIGALRM is read as the time limit, and
        // any other signal as being killed.
        EXPECT_EQ(outcome.Signal, 0) << (outcome.Signal == SIGALRM ? "out of time" : "killed");
        EXPECT_EQ(outcome.Exit, c.Exit) << outcome.Text;
        // Messages name the file as it was given, with its folder.
        std::string text = outcome.Text;
        // Each pass searches again from the start after erasing, so every occurrence of the folder
        // is removed, not just the first.
        for (size_t at; (at = text.find(path)) != std::string::npos;)
            text.erase(at, path.size());
        // Only a substring is required, so Message can be a fragment such as "textured" or the
        // start of a longer refusal.
        EXPECT_NE(text.find(c.Message), std::string::npos) << text;
    }
}

TEST(SceneTexturePath, KeepsNamesInsideTheScenesFolder)
{
    test::TTempDir dir;
    const std::filesystem::path scene = dir / "scene.x";
    // The expected path is built from the weakly canonical folder, so SceneTexturePath must return
    // a resolved path rather than the raw temporary one.
    EXPECT_EQ(SceneTexturePath(scene, "rock.png"), std::filesystem::weakly_canonical(dir.Path()) / "rock.png");
    // A backslash in the name is expected to split folders just as a slash does.
    EXPECT_EQ(SceneTexturePath(scene, "maps\\rock.png"),
              std::filesystem::weakly_canonical(dir.Path()) / "maps" / "rock.png");
    // Only the file name is checked, since how "./" is resolved is left open.
    EXPECT_EQ(SceneTexturePath(scene, "./rock.png").filename(), "rock.png");
    // Each of these must throw: the empty name, an absolute path, a step above the folder whether
    // plain, nested or written with a backslash, and a drive-relative name.
    for (const char* name : {"", "/etc/passwd", "../rock.png", "maps/../../rock.png", "..\\rock.png", "c:rock.png"}) {
        // Names the rejected string in any failure.
        SCOPED_TRACE(name);
        EXPECT_THROW(SceneTexturePath(scene, name), EKorvelaError);
    }
}

} // namespace
} // namespace kv
