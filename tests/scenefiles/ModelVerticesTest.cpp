// The model exports read back as other programs read them: the terrain conversion's scene (a
// smooth one-colour surface on a flat base) written as .glb, .ply and .obj keeps its triangles,
// shares the surface's vertices, and gives every normal on the side its triangle's winding faces.
#include "ModelFileReaders.h"
#include "gl/GLTextureCoords.h"
#include "scenefiles/ModelExport.h"
#include "support/TestData.h"
#include "terrain/KVMesh.h"
#include "terrain/KVOpenGL.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace kv {
namespace {

constexpr int32_t Cols = 7;
constexpr int32_t Rows = 5;
constexpr size_t TerrainPoints = Cols * Rows;
constexpr size_t TerrainFaces = 2 * (Cols - 1) * (Rows - 1);
constexpr size_t BaseFaces = 2 + 4 * (Cols - 1) + 4 * (Rows - 1);

struct TScene {
    TGLBaseFrame Frame;
    TTerrainObjects Objects;
};

// A 7 x 5 grid of gently rolling heights (no two faces at a point 89 degrees apart, so the smooth
// normals are one a point) converted whole, as the program converts a box.
std::unique_ptr<TScene> ConvertedScene()
{
    static const std::unique_ptr<TTopoGrid> grid = [] {
        auto g = std::make_unique<TTopoGrid>();
        for (int32_t c = 0; c < Cols; ++c)
            for (int32_t r = 0; r < Rows; ++r)
                g->Set(c, r, 300 + 10 * std::sin(c * 0.9) * std::cos(r * 0.7) + 3 * c);
        g->SetSize(Cols, Rows);
        return g;
    }();
    auto scene = std::make_unique<TScene>();
    scene->Objects = CreateTerrainObjects(scene->Frame);
    TTerrainSource source;
    source.Grid = grid.get();
    source.EastSpacing = 30;
    source.NorthSpacing = 30;
    ConvertTerrain(source, TTerrainSettings{}, *scene->Objects.Terrain, *scene->Objects.Base);
    return scene;
}

// The terrain draped with a 6 x 4 picture by planar coordinates seen from above.
void Drape(TGLMesh& terrain)
{
    TBitmap picture(6, 4, pf24bit);
    for (int32_t y = 0; y < picture.Height(); ++y)
        for (int32_t x = 0; x < picture.Width(); ++x)
            picture.SetPixel(x, y, TColor(40 * x) | TColor(60 * y) << 8 | 0x800000);
    terrain.SetColor(0xFFFFFF);
    TGLObjectTexture& texture = *terrain.Texture;
    texture.LoadFromBitmap(picture);
    texture.TextureMode = tmComputed;
    texture.SetPitch(-90);
    texture.Enabled = true;
}

// The terrain and the base as each format's reader sees them.
struct TReadScene {
    test::TReadMesh Terrain;
    test::TReadMesh Base;
    size_t TerrainVertices = 0; // the distinct vertices the terrain's faces use
};

size_t DistinctVertices(const test::TReadMesh& mesh, size_t firstFace, size_t faces)
{
    std::vector<uint32_t> used(mesh.Indices.begin() + std::ptrdiff_t(3 * firstFace),
                               mesh.Indices.begin() + std::ptrdiff_t(3 * (firstFace + faces)));
    std::sort(used.begin(), used.end());
    return size_t(std::unique(used.begin(), used.end()) - used.begin());
}

// The .ply's one mesh holds the terrain's faces, then the base's.
test::TReadMesh FacesOf(const test::TReadMesh& mesh, size_t firstFace, size_t faces)
{
    test::TReadMesh part = mesh;
    part.Indices.assign(mesh.Indices.begin() + std::ptrdiff_t(3 * firstFace),
                        mesh.Indices.begin() + std::ptrdiff_t(3 * (firstFace + faces)));
    return part;
}

TReadScene ReadBack(const std::string& format, const TGLBaseFrame& frame)
{
    TReadScene read;
    if (format == "glb" || format == "obj") {
        const std::vector<test::TReadMesh> meshes = format == "glb"
                                                        ? test::ReadGLBMeshes(GLBModelData(frame))
                                                        : test::ReadOBJMeshes(OBJModelText(frame, "model.mtl"));
        EXPECT_EQ(meshes.size(), 2u);
        if (meshes.size() == 2) {
            read.Terrain = meshes[0];
            read.Base = meshes[1];
        }
        read.TerrainVertices = read.Terrain.Positions.size();
    } else {
        const test::TReadMesh model = test::ReadPLYModel(PLYModelData(frame));
        read.Terrain = FacesOf(model, 0, TerrainFaces);
        read.Base = FacesOf(model, TerrainFaces, model.FaceCount() - TerrainFaces);
        read.TerrainVertices = DistinctVertices(model, 0, TerrainFaces);
    }
    return read;
}

Vector3D Winding(const std::array<Vector3D, 3>& p)
{
    return TriangleNormal(p[0], p[1], p[2]);
}

// The faces come back as the mesh's triangles, corner for corner (in single precision).
void ExpectSameTriangles(const test::TReadMesh& read, const TGLMesh& mesh)
{
    ASSERT_EQ(read.FaceCount(), size_t(mesh.FaceCount()));
    for (size_t f = 0; f < read.FaceCount(); ++f) {
        const std::array<Vector3D, 3> corners = read.Corners(f);
        for (int k = 0; k < 3; ++k) {
            const Vector3D ours = mesh.Vertices.Get(int32_t(3 * f) + k);
            ASSERT_NEAR(corners[k].x, ours.x, 1e-3) << f << "," << k;
            ASSERT_NEAR(corners[k].y, ours.y, 1e-3) << f << "," << k;
            ASSERT_NEAR(corners[k].z, ours.z, 1e-3) << f << "," << k;
        }
    }
}

// Every corner's normal is unit length and on its face's front side; `flat` ones are the face's.
void ExpectNormalsFaceTheWinding(const test::TReadMesh& read, bool flat)
{
    for (size_t f = 0; f < read.FaceCount(); ++f) {
        const Vector3D face = Winding(read.Corners(f));
        for (int k = 0; k < 3; ++k) {
            const Vector3D n = read.Normals.at(read.Indices[3 * f + k]);
            ASSERT_NEAR(VectorLength(n), 1.0, 1e-5) << f << "," << k;
            const double along = DotProduct(n, face);
            if (flat)
                ASSERT_NEAR(along, 1.0, 1e-5) << "face " << f << " corner " << k;
            else
                ASSERT_GT(along, 0.0) << "face " << f << " corner " << k;
        }
    }
}

const char* const Formats[] = {"glb", "ply", "obj"};

TEST(ModelVertices, EveryFormatSharesTheSurfaceAndKeepsTheBasesFacesSharp)
{
    const std::unique_ptr<TScene> scene = ConvertedScene();
    const TGLMesh& terrain = *scene->Objects.Terrain;
    const TGLMesh& base = *scene->Objects.Base;
    ASSERT_EQ(size_t(terrain.FaceCount()), TerrainFaces);
    ASSERT_EQ(size_t(base.FaceCount()), BaseFaces);
    for (const std::string format : Formats) {
        SCOPED_TRACE(format);
        const TReadScene read = ReadBack(format, scene->Frame);
        ExpectSameTriangles(read.Terrain, terrain);
        ExpectSameTriangles(read.Base, base);
        EXPECT_EQ(read.TerrainVertices, TerrainPoints) << "one vertex a grid point";
        ExpectNormalsFaceTheWinding(read.Terrain, false);
        if (format == "glb") {
            EXPECT_TRUE(read.Base.Normals.empty()) << "glTF shades a mesh without normals flat";
        } else {
            // Each wall and the floor keep their own corners, with the plane's normal.
            ExpectNormalsFaceTheWinding(read.Base, true);
            EXPECT_LE(DistinctVertices(read.Base, 0, read.Base.FaceCount()), 2 * (BaseFaces + 4));
        }
    }
}

// Flat shading: the .glb leaves the normals out and still shares its corners; .ply and .obj split
// them so that each face has its own normal.
TEST(ModelVertices, FlatShadingSplitsOnlyWhereTheFileHoldsNormals)
{
    const std::unique_ptr<TScene> scene = ConvertedScene();
    scene->Objects.Terrain->SetRenderMode(rmFlat);
    for (const std::string format : Formats) {
        SCOPED_TRACE(format);
        const TReadScene read = ReadBack(format, scene->Frame);
        ExpectSameTriangles(read.Terrain, *scene->Objects.Terrain);
        if (format == "glb") {
            EXPECT_TRUE(read.Terrain.Normals.empty());
            EXPECT_EQ(read.TerrainVertices, TerrainPoints);
        } else {
            ExpectNormalsFaceTheWinding(read.Terrain, true);
            EXPECT_GT(read.TerrainVertices, TerrainPoints);
        }
    }
}

// Each grid point reads back as one vertex with the coordinates the viewer draws it with.
TEST(ModelVertices, DrapedCoordinatesReadBackAtTheirPoints)
{
    const std::unique_ptr<TScene> scene = ConvertedScene();
    TGLMesh& terrain = *scene->Objects.Terrain;
    Drape(terrain);
    const std::vector<Vector2D> st = CornerTexCoords(terrain);
    ASSERT_EQ(st.size(), 3 * TerrainFaces);
    for (const std::string format : {"glb", "obj"}) {
        SCOPED_TRACE(format);
        const TReadScene read = ReadBack(format, scene->Frame);
        ASSERT_EQ(read.Terrain.TexCoords.size(), TerrainPoints);
        EXPECT_TRUE(read.Base.TexCoords.empty());
        for (const int32_t corner : {0, 1, 2, 41, 77, int32_t(st.size()) - 1}) {
            SCOPED_TRACE(corner);
            const Vector3D p = terrain.Vertices.Get(corner);
            std::vector<size_t> found;
            for (size_t v = 0; v < read.Terrain.Positions.size(); ++v)
                if (VectorLength(VectorSubtract(read.Terrain.Positions[v], p)) < 1e-3)
                    found.push_back(v);
            ASSERT_EQ(found.size(), 1u);
            const Vector2D uv = read.Terrain.TexCoords[found[0]];
            EXPECT_NEAR(uv.x, st[size_t(corner)].x, 1e-6);
            EXPECT_NEAR(uv.y, format == "glb" ? 1.0 - st[size_t(corner)].y : st[size_t(corner)].y, 1e-6);
        }
    }
}

// One colour goes into the material; colours by height go with the vertices, which stay shared
// because every corner at a point has the point's colour.
TEST(ModelVertices, OnlyVaryingColoursGoWithTheVertices)
{
    const std::unique_ptr<TScene> scene = ConvertedScene();
    TGLMesh& terrain = *scene->Objects.Terrain;
    const std::string uniform = GLBModelData(scene->Frame);
    EXPECT_EQ(test::GLBJSON(uniform).find("COLOR_0"), std::string::npos);
    const auto silver = std::to_string(0xC0 / 255.0).substr(0, 6);
    EXPECT_NE(test::GLBJSON(uniform).find("\"baseColorFactor\":[" + silver), std::string::npos);
    EXPECT_NE(test::GLBJSON(uniform).find("\"baseColorFactor\":[1,0,0,1]"), std::string::npos) << "the red base";
    for (const test::TReadMesh& mesh : test::ReadOBJMeshes(OBJModelText(scene->Frame, "model.mtl")))
        EXPECT_TRUE(mesh.Colors.empty());
    EXPECT_NE(MTLText(scene->Frame).find("newmtl Terrain_Mesh\nKd 0.7529 0.7529 0.7529\n"), std::string::npos);

    const auto heightColor = [](const Vector3D& p) { return uint32_t(std::lround(p.y * 7)) & 0xFFFFFF; };
    for (int32_t f = 0; f < terrain.FaceCount(); ++f) {
        TColorTriple triple;
        for (int k = 0; k < 3; ++k)
            triple.Color[k] = heightColor(terrain.Vertices.Get(3 * f + k));
        terrain.FaceColor.Put(f, triple);
    }
    for (const std::string format : Formats) {
        SCOPED_TRACE(format);
        const TReadScene read = ReadBack(format, scene->Frame);
        EXPECT_EQ(read.TerrainVertices, TerrainPoints);
        ASSERT_FALSE(read.Terrain.Colors.empty());
        for (size_t c = 0; c < read.Terrain.Indices.size(); ++c)
            ASSERT_EQ(read.Terrain.Colors.at(read.Terrain.Indices[c]), heightColor(terrain.Vertices.Get(int32_t(c))))
                << c;
    }
    EXPECT_NE(MTLText(scene->Frame).find("newmtl Terrain_Mesh\nKd 1.0000 1.0000 1.0000\n"), std::string::npos);

    // A .ply of one colour holds it once, after the faces.
    terrain.SetColor(0x405060);
    scene->Objects.Base->Clear();
    const std::string ply = PLYModelData(scene->Frame);
    const std::vector<test::TPLYElement> elements = test::PLYElements(ply);
    ASSERT_EQ(elements.size(), 3u);
    EXPECT_EQ(elements[0].Properties.size(), 6u) << "positions and normals only";
    EXPECT_EQ(elements[2].Name, "color");
    EXPECT_EQ(elements[2].Count, 1u);
    EXPECT_EQ(ply.substr(ply.size() - 3), std::string("\x60\x50\x40", 3));
}

// 16-bit indices up to 65,535 vertices (the largest number 65,534, below the restart value).
TEST(ModelVertices, GLBIndicesAreShortWhileTheyFit)
{
    for (const auto& [vertices, componentType] : {std::pair{65535, 5123}, std::pair{65538, 5125}}) {
        SCOPED_TRACE(vertices);
        TGLBaseFrame frame;
        TGLMesh& mesh = *frame.Meshes().NewMesh();
        std::vector<Vector3D> corners;
        for (int32_t i = 0; i < vertices; ++i)
            corners.push_back({double(i), double(i % 3 == 1), double(i % 3 == 2)});
        mesh.AddTriangles(corners, 0x808080);
        const std::string data = GLBModelData(frame);
        EXPECT_NE(test::GLBJSON(data).find("\"componentType\":" + std::to_string(componentType) +
                                           ",\"count\":" + std::to_string(vertices) + ",\"type\":\"SCALAR\""),
                  std::string::npos);
        const std::vector<test::TReadMesh> read = test::ReadGLBMeshes(data);
        ASSERT_EQ(read.size(), 1u);
        EXPECT_EQ(read[0].Positions.size(), size_t(vertices));
        EXPECT_EQ(read[0].Indices.back(), uint32_t(vertices - 1));
    }
}

} // namespace
} // namespace kv
