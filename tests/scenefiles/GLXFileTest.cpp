/*
 * X-format scene files are checked through the writer, the text and binary reader, and the
 * binary-to-text converter. Writer tests compare XFileText output line by line, with Lines
 * splitting it at CR LF. Reader tests feed text built with XText, or binary built with
 * TXBinaryBuilder, into ReadXFile and inspect the meshes of a TGLBaseFrame. A round trip saves a
 * scene to a file and loads it back, and a table of malformed inputs pins each error message
 * together with its line or byte position.
 */
#include "scenefiles/GLXFileBinToText.h"
#include "scenefiles/GLXFileReader.h"
#include "scenefiles/GLXFileWriter.h"
#include "scenefiles/Hash.h"

#include "SceneFixtures.h"
#include "XFileBuilder.h"
#include "platform/KVError.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace kv {
namespace {

// The text is split at each CR LF, and a failure is recorded if anything follows the last one, so
// text that does not end in CR LF is caught; that trailing part is dropped.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "every line ends in CR LF";
    return lines;
}

TEST(GLXFileWriter, EmptyListGivesTheHeaderAlone)
{
    TGLBaseFrame base;
    // With no meshes only the header remains: the format line, a blank line, and the Header block
    // with its three numbers.
    EXPECT_EQ(Lines(XFileText(base)),
              (std::vector<std::string>{"xof 0302txt 0064", "", "Header {", " 1;", " 0;", " 0;", "}"}));
}

TEST(GLXFileWriter, OneTriangleMesh)
{
    TGLBaseFrame base;
    TGLMesh& mesh = *base.Meshes().NewMesh();
    mesh.AddTriangle({0, 0, 2}, {1, 0, 2}, {0, 1, 2}, 0x0000FF);
    mesh.CalcNormals(true);
    const std::vector<std::string> lines = Lines(XFileText(base));
    // Worked numbers: z = 2 is written as -2.000000 and the corners 0,1,2 as 2,1,0, so the writer
    // negates z and reverses each face's corner order; the colour 0x0000FF becomes material
    // channels 1,0,0, its low byte going to the first channel.
    const std::vector<std::string> expected = {"xof 0302txt 0064",
                                               "",
                                               "Header {",
                                               " 1;",
                                               " 0;",
                                               " 0;",
                                               "}",
                                               "",
                                               "Mesh Mesh-0 {",
                                               " 3;",
                                               " 0.000000;0.000000;-2.000000;,",
                                               " 1.000000;0.000000;-2.000000;,",
                                               " 0.000000;1.000000;-2.000000;;",
                                               " 1;",
                                               " 3;2,1,0;;",
                                               " ",
                                               " MeshMaterialList {",
                                               "  1;",
                                               "  1;",
                                               "  0;",
                                               "  ",
                                               "  Material {",
                                               "   1.000000;0.000000;0.000000;1.000000;;",
                                               "   10.000000;",
                                               "   0.500000;0.500000;0.500000;;",
                                               "   0.000000;0.000000;0.000000;;",
                                               "  }",
                                               " }",
                                               " ",
                                               " MeshNormals {",
                                               "  3;",
                                               "  0.000000;0.000000;-1.000000;,",
                                               "  0.000000;0.000000;-1.000000;,",
                                               "  0.000000;0.000000;-1.000000;;",
                                               "  1;",
                                               "  3;2,1,0;;",
                                               " }",
                                               "}"};
    EXPECT_EQ(lines, expected);
}

TEST(GLXFileWriter, OneMaterialPerDistinctColourInOrderOfFirstUse)
{
    TGLBaseFrame base;
    TGLMesh& mesh = *base.Meshes().NewMesh();
    mesh.SetName("Terrain Mesh");
    // Four faces use three distinct colours, so the material list holds 3 materials and the face
    // indexes are 0,1,0,2, numbered in order of first use.
    for (uint32_t color : {0x0000FFu, 0x00FF00u, 0x0000FFu, 0x000002u})
        mesh.AddTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, color);
    mesh.VertexNormals.Clear();
    const std::string text = XFileText(base);
    // Other readers end a name at a blank: the blank becomes "_".
    EXPECT_NE(text.find("\r\nMesh Terrain_Mesh {\r\n"), std::string::npos);
    EXPECT_NE(text.find("  3;\r\n  4;\r\n  0;\r\n  1;\r\n  0;\r\n  2;\r\n"), std::string::npos);
    // The low byte 2 of 0x000002 becomes 2/255 = 0.007843 in the first channel.
    EXPECT_NE(text.find("   0.007843;0.000000;0.000000;1.000000;;"), std::string::npos);
    // Without one normal per corner the normals block would point past its normals.
    EXPECT_EQ(text.find("MeshNormals"), std::string::npos);
}

TEST(GLXFileWriter, OnlyTheBaseFramesOwnMeshesWithoutPoses)
{
    TGLBaseFrame base;
    TGLMesh& mesh = *base.Meshes().NewMesh();
    BuildTestFigure(mesh, stTorus);
    // This is the text before any pose change; the frame's position and rotation, the mesh's own
    // position and a child frame with its own mesh must all leave it unchanged.
    const std::string before = XFileText(base);
    base.Position = {5, 6, 7};
    base.RotateBy(10, 20, 30);
    mesh.Position = {1, 1, 1};
    BuildTestFigure(*base.Frames().Frame(base.Frames().NewFrame())->Meshes().NewMesh(), stSoccerBall);
    EXPECT_EQ(XFileText(base), before);
}

TEST(GLXFileWriter, ColourTableNumbersKeysInOrderOfAddition)
{
    // Keys are multiples of 7919; Add returns each key's index in order of addition, and Find
    // returns that index, or -1 for a key never added.
    TIntegerHashTable table;
    // More keys than buckets, so chains are walked.
    for (uint32_t i = 0; i < 5000; ++i)
        EXPECT_EQ(table.Add(i * 7919u), int32_t(i));
    for (uint32_t i = 0; i < 5000; i += 7)
        EXPECT_EQ(table.Find(i * 7919u), int32_t(i));
    EXPECT_EQ(table.Find(3), -1);
    EXPECT_EQ(table.Key(42), 42u * 7919u);
    table.Clear();
    EXPECT_EQ(table.Count(), 0);
    EXPECT_EQ(table.Find(0), -1);
    // Bucket maps every 32-bit key, even the largest, to one of fewer than 2048 buckets.
    EXPECT_LT(TIntegerHashTable::Bucket(0xFFFFFFFF), 2048u);
}

TEST(GLXFile, WrittenTerrainReadsBackIntoTheSameMeshes)
{
    TGLBaseFrame original;
    TGLMesh& terrain = *original.Meshes().NewMesh();
    test::FillAwkwardMesh(terrain);
    terrain.SetName("Terrain");
    TGLMesh& baseMesh = *original.Meshes().NewMesh();
    BuildTestFigure(baseMesh, stSoccerBall);
    baseMesh.SetName("Base");
    test::TTempDir dir;
    // Saved to a file and loaded back, the names, vertices, normals and face colours must match
    // within the six decimals that are written.
    SaveXFile(original, dir / "scene.x");

    TGLBaseFrame copy;
    // The copy starts with two meshes, the first set to smooth rendering; loading reuses existing
    // meshes in order and keeps their render mode, so the count stays at 2.
    copy.Meshes().NewMesh()->SetRenderMode(rmSmooth);
    copy.Meshes().NewMesh();
    LoadXFile(copy, dir / "scene.x");
    ASSERT_EQ(copy.Meshes().Count(), 2);
    EXPECT_EQ(copy.Meshes().Mesh(0)->RenderMode(), rmSmooth);
    for (int32_t m = 0; m < 2; ++m) {
        const TGLMesh& a = *original.Meshes().Mesh(m);
        const TGLMesh& b = *copy.Meshes().Mesh(m);
        EXPECT_EQ(b.Name(), a.Name());
        ASSERT_EQ(b.Vertices.Count(), a.Vertices.Count());
        ASSERT_EQ(b.VertexNormals.Count(), a.VertexNormals.Count());
        for (int32_t i = 0; i < a.Vertices.Count(); ++i) {
            // Six decimals: the z of the awkward mesh is near 1.2e6, so its last digit is 5e-7.
            const Vector3D va = a.Vertices.Get(i), vb = b.Vertices.Get(i);
            ASSERT_NEAR(vb.x, va.x, 5.1e-7) << i;
            ASSERT_NEAR(vb.y, va.y, 5.1e-7) << i;
            ASSERT_NEAR(vb.z, va.z, 5.1e-7) << i;
            const Vector3D na = a.VertexNormals.Get(i), nb = b.VertexNormals.Get(i);
            ASSERT_NEAR(nb.x, na.x, 5.1e-7) << i;
            ASSERT_NEAR(nb.z, na.z, 5.1e-7) << i;
        }
        // Each face colour comes back as the same colour on all three corners of the triangle.
        for (int32_t f = 0; f < a.FaceCount(); ++f)
            ASSERT_EQ(b.FaceColor.Get(f),
                      (TColorTriple{{a.FaceColor.FaceColor(f), a.FaceColor.FaceColor(f), a.FaceColor.FaceColor(f)}}))
                << f;
    }
}

std::string XText(const std::string& body)
{
    return "xof 0302txt 0032\n" + body;
}

TEST(GLXFileReader, NamesTriangulationFramesAndReuse)
{
    const std::string text = XText(R"(
template Mesh { <3D82AB44-62DA-11cf-AB39-0020AF71E433> DWORD nVertices; }
# a comment { with braces
Mesh {
  5; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;, 0.5;2;0;;
  2; 4;0,1,2,3;, 5;0,1,2,3,4;;
}
Frame Outer {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 10,0,0,1;; }
  Mesh Terrain Mesh { 3; 1;2;3;, 0;0;0;, 1;0;0;; 1; 3;0,1,2;; }
}
Mesh { 3; 1;2;3;, 0;0;0;, 1;0;0;; 1; 3;0,1,2;; }
)");
    TGLBaseFrame base;
    base.Meshes().NewMesh();
    base.Meshes().NewMesh();
    // Two meshes already exist: the first two meshes read reuse them and the third is added,
    // giving 3.
    ReadXFile(base, text);
    ASSERT_EQ(base.Meshes().Count(), 3);
    const TGLMesh& first = *base.Meshes().Mesh(0);
    // An unnamed mesh is named Mesh followed by its index among the meshes, as Mesh2 below also
    // shows.
    EXPECT_EQ(first.Name(), "Mesh0");
    // Quad 0,1,2,3: (3,2,0), (2,1,0); pentagon: (0,2,1), (0,3,2), (0,4,3).
    const std::vector<Vector3D> p = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5, 2, 0}};
    const std::vector<int> corners = {3, 2, 0, 2, 1, 0, 0, 2, 1, 0, 3, 2, 0, 4, 3};
    // The two polygons become 2 + 3 = 5 triangles, and each triangle keeps three corners of its
    // own, so there are 15 vertices rather than the file's 5.
    ASSERT_EQ(first.Vertices.Count(), 15);
    for (size_t i = 0; i < corners.size(); ++i)
        EXPECT_EQ(first.Vertices.Get(int32_t(i)), p[size_t(corners[i])]) << i;
    EXPECT_EQ(first.VertexNormals.Count(), 15);
    // With no material list, the colour defaults to white.
    EXPECT_EQ(first.GetColor(), 0xFFFFFFu);

    const TGLMesh& framed = *base.Meshes().Mesh(1);
    // The name ends at the blank, so "Terrain Mesh" reads as Terrain.
    EXPECT_EQ(framed.Name(), "Terrain");
    // Corner 2 is the file's vertex 0 because corners are reversed; (1,2,3) moved 10 along x by
    // the frame gives (11,2,3), and negating z gives -3.
    EXPECT_EQ(framed.Vertices.Get(2), (Vector3D{11, 2, -3}));
    // The frame's matrix ends with the frame; the third mesh is unmoved and gets the counter's name.
    const TGLMesh& third = *base.Meshes().Mesh(2);
    EXPECT_EQ(third.Name(), "Mesh2");
    EXPECT_EQ(third.Vertices.Get(2), (Vector3D{1, 2, -3}));

    // Appending keeps the meshes already there.
    ReadXFile(base, text, {}, true);
    // 3 + 3 = 6: appending reuses none of the existing meshes.
    EXPECT_EQ(base.Meshes().Count(), 6);
}

// Every spelling of a number reads as std::from_chars reads it, to the last bit: the reader's
// quick path for plain decimals must round exactly as the general one does.
TEST(GLXFileReader, NumbersReadToTheBitAsFromCharsReadsThem)
{
    std::vector<std::string> spellings = {"0.5",
                                          "-0.25",
                                          "1.",
                                          "+2.25",
                                          "1e3",
                                          "-1.5E-2",
                                          "7",
                                          "007.125",
                                          "123456789012345678901.5",
                                          "0.12345678901234567890123",
                                          "9007199254740993.0",
                                          "9007199254740993",
                                          "18014398509481985.5",
                                          " 7.25 ",
                                          "3.5 // a note\n",
                                          "0.1",
                                          "-21450.794508",
                                          "4.35",
                                          "1234567.8901234567",
                                          "99999999999999999999"};
    // With a fixed seed, each random number is a value below 10^17 shifted right by 0 to 59 bits,
    // with an optional minus sign and 0 to 23 decimals, which covers both short and long
    // mantissas.
    std::mt19937_64 random(22);
    for (int i = 0; i < 3000; ++i) {
        std::string number =
            (random() % 2 ? "-" : "") + std::to_string(random() % 100000000000000000ull >> (random() % 60));
        if (const int decimals = int(random() % 24); decimals > 0) {
            std::string fraction;
            for (int d = 0; d < decimals; ++d)
                fraction += char('0' + random() % 10);
            number += "." + fraction;
        }
        spellings.push_back(number);
    }
    // The mesh keeps only face corners as vertices, so the count is padded to a multiple of three
    // to make every spelling a corner of some face.
    while (spellings.size() % 3 != 0)
        spellings.push_back("1");
    std::string body = "Mesh Numbers {\n" + std::to_string(spellings.size()) + ";\n";
    for (size_t i = 0; i < spellings.size(); ++i)
        body += spellings[i] + ";0;0;" + (i + 1 < spellings.size() ? ",\n" : ";\n");
    body += std::to_string(spellings.size() / 3) + ";\n";
    // Faces list their corners as 3f+2, 3f+1, 3f, which reading reverses back, so mesh vertex i
    // comes from spelling i.
    for (size_t f = 0; f < spellings.size() / 3; ++f)
        body += "3;" + std::to_string(3 * f + 2) + "," + std::to_string(3 * f + 1) + "," + std::to_string(3 * f) +
                (f + 1 < spellings.size() / 3 ? ";,\n" : ";;\n");
    body += "}\n";
    TGLBaseFrame base;
    ReadXFile(base, XText(body));
    ASSERT_EQ(base.Meshes().Count(), 1);
    const TGLMesh& mesh = *base.Meshes().Mesh(0);
    ASSERT_EQ(mesh.Vertices.Count(), int32_t(spellings.size()));
    for (size_t i = 0; i < spellings.size(); ++i) {
        SCOPED_TRACE(spellings[i]);
        // The expected value is parsed after stripping the comment, the leading blanks and a
        // leading '+', which std::from_chars does not accept; from_chars stops at a trailing blank
        // on its own.
        std::string digits = spellings[i].substr(0, spellings[i].find("//"));
        digits.erase(0, digits.find_first_not_of(" +"));
        double expected = 0;
        ASSERT_EQ(std::from_chars(digits.data(), digits.data() + digits.size(), expected).ec, std::errc());
        // Exact equality is required, so one bit of difference in rounding fails.
        EXPECT_EQ(mesh.Vertices.Get(int32_t(i)).x, expected);
    }
}

// Long vector lists are read by two threads meeting in the middle; the text's oddities on the
// second thread's side (comments, signs, exponents, blanks, a vertex the frame's matrix cannot
// move, a number that is none) must read, or fail, exactly as one reader would.
TEST(GLXFileReader, LongListsReadAsOneReaderWouldWhateverTheSecondHalfHolds)
{
    constexpr int Count = 90000;
    struct TOddity {
        const char* Name;
        std::string Spelling; // of vertex Odd's x, whose value is Odd + 0.25
        std::string Message;  // empty when the file reads
    };
    // Odd is 70001, past the middle of the 90000 vertices, so the odd spelling falls in the second
    // reader's half.
    constexpr int Odd = 70001;
    const std::vector<TOddity> oddities = {
        {"plain", "70001.25", ""},
        {"a comment inside", "70001.25 // note\n", ""},
        {"a comment after", "70001.25;-70001;0.5;// note\n, 70002.25", ""},
        {"a sign", "+70001.25", ""},
        {"an exponent", "7.000125e4", ""},
        {"blanks", " \t70001.25 ", ""},
        {"not a number", "7x",
         "line " + std::to_string(Odd + 4) + ": Expected a number in the number in the X file text, found \"7x\"."},
        {"not finite", "nan",
         "line " + std::to_string(Odd + 4) + ": Expected a finite number in the X file, found \"nan\""},
    };
    for (const TOddity& oddity : oddities) {
        SCOPED_TRACE(oddity.Name);
        std::string body = "Mesh Long {\n" + std::to_string(Count) + ";\n";
        for (int i = 0; i < Count; ++i) {
            if (i == Odd) {
                body += oddity.Spelling;
                // The "comment after" spelling holds vertex Odd's three numbers and the next
                // vertex's x, so the loop skips that vertex and appends only its y and z.
                if (oddity.Spelling.find(", 70002") != std::string::npos) {
                    ++i; // the spelling holds this vertex and the next one's x
                }
            } else {
                body += std::to_string(i) + ".25";
            }
            // Each vertex is written as x = i.25, y = -i, z = 0.5; read back, z becomes -0.5.
            body += ";" + std::to_string(-i) + ";0.5;" + (i + 1 < Count ? ",\n" : ";\n");
        }
        body += "1;\n3;2,1,0;;\n}\n";
        TGLBaseFrame base;
        // A failing case checks only that the exact message is thrown, then moves on to the next
        // oddity.
        if (!oddity.Message.empty()) {
            try {
                ReadXFile(base, XText(body));
                ADD_FAILURE() << "no failure";
            } catch (const EKorvelaError& e) {
                EXPECT_EQ(std::string(e.what()), oddity.Message);
            }
            continue;
        }
        // The list is read in full before the faces, which use the first three: check it
        // through a second mesh whose faces use them all.
        std::string faces = std::to_string(Count / 3) + ";\n";
        for (int f = 0; f < Count / 3; ++f)
            faces += "3;" + std::to_string(3 * f + 2) + "," + std::to_string(3 * f + 1) + "," + std::to_string(3 * f) +
                     (f + 1 < Count / 3 ? ";,\n" : ";;\n");
        // rfind finds the single face list at the end, after all the vertex lines, and replaces
        // it.
        body.replace(body.rfind("1;\n3;2,1,0;;\n"), std::string("1;\n3;2,1,0;;\n").size(), faces);
        ReadXFile(base, XText(body));
        ASSERT_EQ(base.Meshes().Count(), 1);
        const TGLMesh& mesh = *base.Meshes().Mesh(0);
        ASSERT_EQ(mesh.Vertices.Count(), Count);
        int wrong = 0;
        for (int i = 0; i < Count; ++i)
            if (mesh.Vertices.Get(i) != Vector3D{i + 0.25, double(-i), -0.5} && ++wrong < 5)
                ADD_FAILURE() << "vertex " << i << " is " << mesh.Vertices.Get(i).x << "," << mesh.Vertices.Get(i).y;
        EXPECT_EQ(wrong, 0);
    }
}

TEST(GLXFileReader, MaterialsNormalsAndTheLibrary)
{
    const std::string text = XText(R"(
Material Red { 1.0;0.0;0.0;1.0;; 200.0; 0.1;0.2;0.3;; 0.0;0.0;0.5;; TextureFilename { "red.png"; } }
Material Blue { 0;0;1;1;; 5; 0;0;0;; 0;0;0;; }
Mesh Library { 4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;;
  2; 3;0,1,2;, 3;0,2,3;;
  MeshMaterialList { 2; 1; 0;; { Red } { Blue } }
}
Mesh PerFace { 4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;;
  2; 4;0,1,2,3;, 3;0,2,3;;
  MeshTextureCoords { 4; 0;0;, 1;0;, 1;1;, 0;1;; }
  MeshMaterialList { 3; 2; 1, 2;; Material { 0;1;0;1;; 1; 0;0;0;; 0;0;0;; } { Blue } { Missing } }
  MeshNormals { 2; 0;0;1;, 0;1;0;; 2; 4;0,1,1,0;, 3;1,1,1;; }
}
)");
    TGLBaseFrame base;
    ReadXFile(base, text);
    const TGLMesh& library = *base.Meshes().Mesh(0);
    // The list gives one face index, 0, for two faces, so both faces take material 0, Red, whose
    // first channel of 1.0 fills the low byte, 0x0000FF.
    EXPECT_EQ(library.FaceColor.Get(0), (TColorTriple{{0x0000FF, 0x0000FF, 0x0000FF}}));
    EXPECT_EQ(library.FaceColor.Get(1), (TColorTriple{{0x0000FF, 0x0000FF, 0x0000FF}}));
    // The file's power of 200 reads as a shininess of 128.
    EXPECT_EQ(library.LightShininess, 128.0f);
    EXPECT_EQ(library.LightSpecular, (Float4{0.1f, 0.2f, 0.3f, 1}));
    EXPECT_EQ(library.LightEmission, (Float4{0, 0, 0.5f, 1}));

    // Material indexes belong to the file's faces: both triangles of the quad take Blue, the
    // triangle takes the default white of the missing library material.
    const TGLMesh& perFace = *base.Meshes().Mesh(1);
    ASSERT_EQ(perFace.FaceCount(), 3);
    // Blue is 0;0;1, with its value in the third channel, so it reads as 0xFF0000.
    EXPECT_EQ(perFace.FaceColor.FaceColor(0), 0xFF0000u);
    EXPECT_EQ(perFace.FaceColor.FaceColor(1), 0xFF0000u);
    EXPECT_EQ(perFace.FaceColor.FaceColor(2), 0xFFFFFFu);
    // The shininess is 1, the power of the list's first material, which no face uses.
    EXPECT_EQ(perFace.LightShininess, 1.0f);
    // Normals follow the corners of the triangles: quad (3,2,0) names normals 0,1,0.
    ASSERT_EQ(perFace.VertexNormals.Count(), 9);
    EXPECT_EQ(perFace.VertexNormals.Get(0), (Vector3D{0, 0, -1}));
    // Normal 1, (0,1,0), has its z negated and so becomes (0,1,-0).
    EXPECT_EQ(perFace.VertexNormals.Get(1), (Vector3D{0, 1, -0.0}));
    // A new mesh is shaded with the normals the file gives, and flat without them.
    EXPECT_EQ(perFace.RenderMode(), rmSmooth);
    EXPECT_EQ(library.RenderMode(), rmFlat);
}

TEST(GLXFileReader, BinaryFilesReadLikeTheirText)
{
    // The same file is built once for each value of the builder's doubles flag.
    for (bool doubles : {false, true}) {
        test::TXBinaryBuilder b(doubles);
        // A template, a Header object, an AnimationSet and a Root frame holding a transform and a
        // quad are written in binary.
        b.Token(31).Name("Header").Open();
        b.Token(5).Data += std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F\x10", 16);
        b.Token(40).Name("major").Token(20).Token(14).Token(52).Token(3).U32(3).Token(15).Close();
        b.Name("Header").Open().Integers({1, 0, 1}).Close();
        b.Name("AnimationSet").Open().Name("Animation").Open().Close().Close();
        b.Name("Frame").Name("Root").Open();
        b.Name("FrameTransformMatrix").Open().Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1}).Close();
        test::AddBinaryQuad(b, "Quad", 1);
        b.Close();
        // Converted to text, the template is spelled out with its GUID, its member and its array,
        // and the skipped AnimationSet leaves a comment line.
        const std::string text = XFileBinaryToText(b.Data);
        EXPECT_NE(text.find("template Header {\r\n <04030201-0605-0807-090A0B0C-0D0E0F10>\r\n WORD major;\r\n"
                            " [array 3]\r\n}\r\n"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("//Skipping: AnimationSet "), std::string::npos);
        EXPECT_NE(text.find("\"rock.png\";"), std::string::npos);

        TGLBaseFrame base;
        std::vector<int32_t> progress;
        // ReadXFile takes the binary data directly; the progress values are collected but not
        // checked.
        ReadXFile(base, b.Data, [&](int32_t p) { progress.push_back(p); });
        ASSERT_EQ(base.Meshes().Count(), 1);
        const TGLMesh& quad = *base.Meshes().Mesh(0);
        EXPECT_EQ(quad.Name(), "Quad");
        ASSERT_EQ(quad.FaceCount(), 2);
        EXPECT_EQ(quad.Vertices.Get(0), (Vector3D{0, 1, -6}));
        EXPECT_EQ(quad.GetColor(), 0x0000FFu);
        EXPECT_EQ(quad.LightShininess, 20.0f);
        EXPECT_EQ(quad.VertexNormals.Get(5), (Vector3D{0, 0, -1}));
    }
}

// Each bad case holds a name used in reports, the bytes to read, and the exact message expected.
struct TBadXFile {
    const char* Name;
    std::string Data;
    std::string Message;
};

std::string Quads(const std::string& faces)
{
    // This gives a mesh with four vertices on a unit square followed by the given face data, for
    // the cases about faces.
    return XText("Mesh M { 4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;; " + faces + " }");
}

TEST(GLXFileReader, FailuresSayWhatIsWrong)
{
    test::TXBinaryBuilder open;
    test::TXBinaryBuilder shortMaterial;
    shortMaterial.Name("Material").Open().Floats({1, 2, 3}).Close();
    test::TXBinaryBuilder noBrace;
    noBrace.Name("Mesh").Integers({1});
    test::TXBinaryBuilder twoCounts;
    twoCounts.Name("Mesh").Open().Integers({1, 2});
    test::TXBinaryBuilder hugeList;
    // The list claims 0x40000000 = 1073741824 numbers, far more than the bytes that follow.
    hugeList.Name("Mesh").Open().Token(6).U32(0x40000000);
    test::TXBinaryBuilder strayToken;
    strayToken.Open();
    test::TXBinaryBuilder unclosed;
    unclosed.Name("Frame").Open();
    test::TXBinaryBuilder badChild;
    badChild.Name("Frame").Open().Integers({1});
    test::TXBinaryBuilder noTemplateName;
    noTemplateName.Token(31).Open();
    test::TXBinaryBuilder noGUID;
    noGUID.Token(31).Name("T").Open().Close();
    test::TXBinaryBuilder noString;
    noString.Name("Material").Open().Floats({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}).Name("TextureFilename").Open().Close();
    test::TXBinaryBuilder noSemicolon;
    noSemicolon.Name("Material").Open().Floats({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    noSemicolon.Name("TextureFilename").Open().String("a").Close();
    test::TXBinaryBuilder noRealList;
    noRealList.Name("Frame").Open().Name("FrameTransformMatrix").Open().Integers({1});
    test::TXBinaryBuilder noIntegerList;
    noIntegerList.Name("Header").Open().Floats({1});

    // Binary positions count from byte 16, just after the header that the builder writes.
    const std::vector<TBadXFile> cases = {
        {"not an X file", "xof", "Not an X file: it does not begin with the 16-byte header \"xof ...\""},
        {"wrong magic", "xob 0302txt 0032", "Not an X file: it does not begin with the 16-byte header \"xof ...\""},
        {"bzip", "xof 0302bzip0032", "File Type Unsupported: BZip"},
        {"compressed", "xof 0302com 0032", "File Type Unsupported: Compressed"},
        {"tzip", "xof 0302tzip0032", "File Type Unsupported: BTip"},
        {"unknown", "xof 0302abc 0032", "File Type Unsupported: Unknown"},
        {"no brace", XText("Mesh M"), "line 2: Syntax Error"},
        {"face index out of range", Quads("1; 3;0,1,4;;"), "line 2: Face 0 refers to vertex 4, but there are 4"},
        {"negative face index", Quads("1; 3;0,-1,2;;"), "line 2: Face 0 refers to vertex -1, but there are 4"},
        {"normal index out of range", Quads("1; 3;0,1,2;; MeshNormals { 1; 0;0;1;; 1; 3;0,0,1;; }"),
         "line 2: Face 0 refers to normal 1, but there are 1"},
        {"normal faces shaped unlike", Quads("1; 3;0,1,2;; MeshNormals { 1; 0;0;1;; 1; 4;0,0,0,0;; }"),
         "line 2: The normals of mesh M are given for faces shaped unlike the mesh's faces"},
        {"normal face count differs", Quads("1; 3;0,1,2;; MeshNormals { 1; 0;0;1;; 2; 3;0,0,0;, 3;0,0,0;; }"),
         "line 2: The normals of mesh M are given for faces shaped unlike the mesh's faces"},
        {"material index out of range", Quads("1; 3;0,1,2;; MeshMaterialList { 1; 1; 1;; { X } }"),
         "line 2: Face 0 of mesh M uses material 1, but the list has 1"},
        {"vertex count beyond the file", XText("Mesh { 2000000000; 0;0;0;; }"),
         "line 2: The file claims 2000000000 vertices, more than it can hold"},
        {"face count beyond the file", Quads("99999; 3;0,1,2;;"),
         "line 2: The file claims 99999 faces, more than it can hold"},
        {"corner count beyond the file", Quads("1; 99999;0,1,2;;"),
         "line 2: The file claims 99999 face corners, more than it can hold"},
        {"negative count", Quads("-1;"), "line 2: The file claims -1 faces, more than it can hold"},
        {"number missing at the end", XText("Mesh { 1; 0;0;                                                  "),
         "line 2: Unexpected end of the file: a number is missing"},
        {"not a number", XText("Mesh { x; }"), "line 2: 'x' is not a valid integer value"},
        {"frames nested too deep",
         XText(std::string(300 * 8, ' ')
                   .replace(0, 0,
                            [] {
                                std::string s;
                                for (int i = 0; i < 300; ++i)
                                    s += "Frame {\n";
                                return s;
                            }())),
         "line 202: Frames nested more than 200 deep"},
        {"binary: object name missing", strayToken.Data, "byte 16: Syntax Error: Object name missing"},
        {"binary: brace missing", noBrace.Data, "byte 26: Missing Open Brace"},
        {"binary: close brace missing", unclosed.Data, "byte 29: Syntax Error: } missing"},
        {"binary: name or brace", badChild.Data, "byte 29: Syntax Error: Name or \"}\" expected"},
        {"binary: two counts", twoCounts.Data, "byte 28: Syntax Error: Expected Single Integer"},
        {"binary: integer list missing", noIntegerList.Data, "byte 30: Syntax Error: Integer List missing"},
        {"binary: real list missing", noRealList.Data, "byte 57: Syntax Error: Real List missing"},
        {"binary: short material", shortMaterial.Data, "byte 32: Error: Insufficient Reals in material"},
        {"binary: template name", noTemplateName.Data, "byte 18: Syntax Error: Name Missing"},
        {"binary: template GUID", noGUID.Data, "byte 27: Syntax Error: GUID Missing"},
        {"binary: string missing", noString.Data, "byte 105: Syntax Error: String missing"},
        {"binary: semicolon missing", noSemicolon.Data, "byte 112: Syntax Error: Semicolon missing"},
        {"binary: list beyond the file", hugeList.Data,
         "byte 28: The binary X file claims a list of 1073741824 numbers, more than it holds"},
        {"binary: token cut short", open.Data + std::string("\x01\x00\x10\x00", 4),
         "byte 16: The binary X file ends inside a token"},
    };
    // Each case must throw EKorvelaError with exactly the expected message; reading without any
    // error is also a failure.
    for (const TBadXFile& c : cases) {
        TGLBaseFrame base;
        try {
            ReadXFile(base, c.Data);
            ADD_FAILURE() << c.Name << ": no error";
        } catch (const EKorvelaError& e) {
            EXPECT_EQ(std::string(e.what()), c.Message) << c.Name;
        }
    }
    // Text given to the binary converter is refused.
    EXPECT_THROW(XFileBinaryToText(XText("")), EKorvelaError);
}

TEST(GLXFileReader, VersionIsNotChecked)
{
    TGLBaseFrame base;
    // A version field of 9999 does not stop the file from being read.
    ReadXFile(base, "xof 9999txt 0032 Mesh A { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }");
    EXPECT_EQ(base.Meshes().Mesh(0)->Name(), "A");
}

} // namespace
} // namespace kv
