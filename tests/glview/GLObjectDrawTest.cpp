// Meshes drawn from shared vertices must put exactly the pixels on screen that drawing every
// triangle from its own corners puts there: both drawn by Mesa into the viewer's framebuffer under
// the same state and compared byte for byte.

#include "glview/GLObjectDraw.h"
#include "gl/GLMatrix.h"
#include "glview/GLMeshBuffers.h"
#include "glview/GLViewer.h"

#include <QTest>

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace kv {
namespace {

constexpr int ViewWidth = 320;
constexpr int ViewHeight = 240;

// Every triangle from its own three corners: the way the mesh's data reads without sharing.
void DrawCornerByCorner(TGLMesh& mesh, const Matrix4x4& projection)
{
    const std::vector<int32_t> faces = mesh.DrawOrder(mesh.ModelMatrix, projection);
    const TMeshDrawArrays arrays = mesh.DrawArrays(faces);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_DOUBLE, 0, arrays.Vertices.data());
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_FLOAT, 0, arrays.Colors.data());
    const auto count = static_cast<GLsizei>(arrays.Vertices.size());
    if (mesh.RenderMode() == rmWire) {
        glShadeModel(GL_FLAT);
        std::vector<uint32_t> edges;
        for (uint32_t first = 0; first < static_cast<uint32_t>(count); first += 3)
            edges.insert(edges.end(), {first, first + 1, first + 1, first + 2, first + 2, first});
        glDrawElements(GL_LINES, static_cast<GLsizei>(edges.size()), GL_UNSIGNED_INT, edges.data());
    } else {
        glShadeModel(mesh.RenderMode() == rmFlat ? GL_FLAT : GL_SMOOTH);
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_DOUBLE, 0, arrays.Normals.data());
        glDrawArrays(GL_TRIANGLES, 0, count);
        glDisableClientState(GL_NORMAL_ARRAY);
    }
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

class GLObjectDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Viewer_ = std::make_unique<TGLViewer>();
        Viewer_->setFixedSize(ViewWidth, ViewHeight);
        Viewer_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Viewer_.get()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return Viewer_->FrameCount() > 0; }));
    }

    // A bumpy grid of 12 x 12 quads (or as many finer ones) in three colours, one face with a
    // white corner, fitted into the view and a little turned so that a part of it leaves the
    // view; or all in one colour (drawn with a current colour instead of a colour array).
    TGLMesh& BumpyGrid(bool oneColour = false, int quads = 12)
    {
        TGLMesh& mesh = *Viewer_->FirstMesh();
        mesh.ResetAll();
        const double step = 12.0 / quads;
        const auto at = [step](int x, int y) {
            const double u = x * step;
            const double v = y * step;
            return Vector3D{u * 0.25 - 1.5, v * 0.2 - 1.2, 0.3 * std::sin(u * 0.9) * std::cos(v * 0.7)};
        };
        const uint32_t colours[] = {0x2020E0, 0x20C020, 0xE02020};
        for (int y = 0; y < quads; ++y)
            for (int x = 0; x < quads; ++x)
                mesh.AddQuad(at(x, y), at(x + 1, y), at(x + 1, y + 1), at(x, y + 1),
                             colours[oneColour ? 1 : (x * 12 / quads / 4 + y * 12 / quads / 6) % 3]);
        if (!oneColour)
            mesh.FaceColor.Put(40, TColorTriple{{0x20C020, 0xFFFFFF, 0x20C020}});
        mesh.DataChanged();
        mesh.CalcNormals();
        mesh.ResetPose();
        mesh.Move(1.8, 0, 0);
        mesh.RotateBy(20, 0, 25);
        return mesh;
    }

    enum TDrawWay { dwOwnCorners, dwClientArrays, dwBufferObjects };

    // The mesh drawn one way or another into the viewer's framebuffer, under the viewer's
    // matrices, a light from the front, depth test and back-face culling.
    // `kept` holds the buffer objects from one call to the next; freed by the caller.
    std::vector<uint8_t> Pixels(TGLMesh& mesh, TDrawWay way, TGLMeshBuffers* kept = nullptr)
    {
        Viewer_->grabFramebuffer(); // a whole render, which records the mesh's model-view matrix
        Viewer_->makeCurrent();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Matrix4x4 projection;
        glGetDoublev(GL_PROJECTION_MATRIX, projection.Data());
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glEnable(GL_NORMALIZE);
        glEnable(GL_CULL_FACE);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        const float light[4] = {0.3f, 0.2f, 1, 0};
        glLightfv(GL_LIGHT0, GL_POSITION, light);
        ApplyRendererState(mesh);
        std::vector<uint32_t> indices;
        TGLMeshBuffers buffers;
        if (way == dwOwnCorners)
            DrawCornerByCorner(mesh, projection);
        else
            DrawMesh(mesh, projection, indices, way == dwBufferObjects ? (kept ? kept : &buffers) : nullptr);
        buffers.FreeAll();
        glPopAttrib();
        std::vector<uint8_t> pixels(size_t{4} * ViewWidth * ViewHeight);
        glReadPixels(0, 0, ViewWidth, ViewHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        Viewer_->doneCurrent();
        return pixels;
    }

    std::unique_ptr<TGLViewer> Viewer_;
};

TEST_F(GLObjectDrawTest, SharedVerticesDrawTheSamePixelsAsEachTrianglesOwnCorners)
{
    struct TCase {
        uint8_t Mode;
        double Transparency;
        bool OneColour;
    };
    const TCase cases[] = {{rmWire, 0, false},    {rmFlat, 0, false}, {rmSmooth, 0, false}, {rmFlat, 40, false},
                           {rmSmooth, 40, false}, {rmWire, 0, true},  {rmFlat, 0, true},    {rmSmooth, 40, true}};
    for (const TCase& c : cases) {
        TGLMesh& mesh = BumpyGrid(c.OneColour);
        EXPECT_EQ(mesh.IndexedArrays().OneColor, c.OneColour);
        mesh.SetRenderMode(c.Mode);
        mesh.Transparency = c.Transparency;
        const std::vector<uint8_t> own = Pixels(mesh, dwOwnCorners);
        const auto lit = std::count_if(own.begin(), own.end(), [](uint8_t b) { return b != 0 && b != 255; });
        EXPECT_GT(lit, ViewWidth * ViewHeight / 20) << "mode " << int(c.Mode) << ": too little of the mesh in view";
        std::vector<TOctTree::TItemRun> runs;
        mesh.OctTree.VisibleRuns(runs);
        EXPECT_GT(runs.size(), 1u) << "the view should hide some of the grid's cells between visible ones "
                                   << mesh.OctTree.VisibleItems().size() << " of " << mesh.OctTree.AllItems().size();
        for (const TDrawWay way : {dwClientArrays, dwBufferObjects}) {
            if (way == dwBufferObjects && c.Mode == rmWire && c.OneColour)
                continue; // each edge drawn once: the test of its own below
            const std::vector<uint8_t> shared = Pixels(mesh, way);
            size_t differ = 0;
            for (size_t i = 0; i < own.size(); ++i)
                differ += own[i] != shared[i];
            EXPECT_EQ(differ, 0u) << "mode " << int(c.Mode) << ", transparency " << c.Transparency
                                  << (c.OneColour ? ", one colour" : "")
                                  << (way == dwBufferObjects ? ", buffer objects" : ", client arrays");
        }
    }
}

TEST_F(GLObjectDrawTest, FacesLaidOutByColumnsDrawTheSamePixelsAsTheGridsOrder)
{
    // A finer grid, so that columns hold many faces and many faces straddle cells; each
    // drawn in the grid's order from the faces' own corners and from the buffers laid out by columns.
    struct TCase {
        uint8_t Mode;
        bool OneColour;
        bool Reordered;
    };
    const TCase cases[] = {{rmFlat, false, true},
                           {rmSmooth, false, true},
                           {rmFlat, true, true},
                           {rmSmooth, true, true},
                           {rmWire, false, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.Mode) << (c.OneColour ? ", one colour" : ""));
        TGLMesh& mesh = BumpyGrid(c.OneColour, 60);
        mesh.SetRenderMode(c.Mode);
        TGLMeshBuffers kept;
        const std::vector<uint8_t> reordered = Pixels(mesh, dwBufferObjects, &kept);
        Viewer_->makeCurrent();
        const TGLMeshBuffer* buffer = kept.Upload(mesh, c.Mode == rmWire);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->Reordered, c.Reordered);
        kept.FreeAll();
        Viewer_->doneCurrent();
        const std::vector<uint8_t> own = Pixels(mesh, dwOwnCorners);
        size_t differ = 0;
        for (size_t i = 0; i < own.size(); ++i)
            differ += own[i] != reordered[i];
        EXPECT_EQ(differ, 0u);
        EXPECT_GT(std::count(own.begin(), own.end(), 0), ViewWidth * ViewHeight / 4)
            << "the grid should leave the view";
    }
}

TEST_F(GLObjectDrawTest, OutlinesWithEachEdgeOnceDifferOnlyAtLineEnds)
{
    for (const int quads : {6, 60}) {
        SCOPED_TRACE(testing::Message() << quads << " x " << quads << " quads");
        TGLMesh& mesh = BumpyGrid(true, quads);
        mesh.SetRenderMode(rmWire);
        TGLMeshBuffers kept;
        const std::vector<uint8_t> once = Pixels(mesh, dwBufferObjects, &kept);
        Viewer_->makeCurrent();
        size_t lines = 0;
        for (const TMeshDrawLayout::TStretch& s : kept.Upload(mesh, true)->Stretches)
            lines += s.Count / 2;
        kept.FreeAll();
        Matrix4x4 projection;
        glGetDoublev(GL_PROJECTION_MATRIX, projection.Data());
        Viewer_->doneCurrent();
        // Faces share all edges but the grid's rim and those between stretches: on the finer grid
        // about half the lines of every face's outline are left.
        const auto faces = static_cast<size_t>(mesh.TriangleCount());
        EXPECT_LT(lines, quads == 60 ? 3 * faces * 6 / 10 : 3 * faces);
        EXPECT_GT(lines, 3 * faces / 2);
        // Every pixel that differs from each face's outline lies by a corner: llvmpipe moves a
        // line's ends by half a pixel depending on its direction. On the coarser grid corners are
        // 12 pixels apart or more, so a lost line would show between them.
        std::vector<Vector3D> corners;
        for (int32_t i = 0; i < 3 * mesh.TriangleCount(); ++i) {
            const Vector3D eye = TransformPoint(mesh.ModelMatrix, mesh.Vertices.Get(i));
            const Vector3D clip = TransformPoint(projection, eye);
            const double w = projection[3] * eye.x + projection[7] * eye.y + projection[11] * eye.z + projection[15];
            corners.push_back({(clip.x / w + 1) / 2 * ViewWidth, (clip.y / w + 1) / 2 * ViewHeight, 0});
        }
        const std::vector<uint8_t> own = Pixels(mesh, dwOwnCorners);
        size_t differ = 0;
        for (size_t p = 0; p < own.size() / 4; ++p) {
            if (std::equal(&own[4 * p], &own[4 * p] + 4, &once[4 * p]))
                continue;
            ++differ;
            const double x = static_cast<double>(p % ViewWidth) + 0.5;
            const double y = static_cast<double>(p / ViewWidth) + 0.5;
            EXPECT_TRUE(
                std::any_of(corners.begin(), corners.end(),
                            [&](const Vector3D& c) { return std::abs(c.x - x) <= 2.5 && std::abs(c.y - y) <= 2.5; }))
                << "pixel " << x << ", " << y;
        }
        const auto lit = static_cast<size_t>(std::count_if(own.begin(), own.end(), [](uint8_t b) { return b != 0; }));
        EXPECT_LT(differ, lit / 4 / 100) << "of " << lit / 4 << " pixels lit";
    }
}

TEST_F(GLObjectDrawTest, FacesHandedOverInBatchesDrawTheSamePixels)
{
    // Batches of 3,000 indices split the 7,200 faces' runs and cross from one run to the next.
    for (const uint8_t mode : {rmWire, rmFlat, rmSmooth}) {
        SCOPED_TRACE(testing::Message() << "mode " << int(mode));
        TGLMesh& mesh = BumpyGrid(false, 60);
        mesh.SetRenderMode(mode);
        const std::vector<uint8_t> own = Pixels(mesh, dwOwnCorners);
        TGLMeshBuffers batched;
        batched.SetIndicesPerFlush(3000);
        EXPECT_EQ(Pixels(mesh, dwBufferObjects, &batched), own);
        Viewer_->makeCurrent();
        batched.FreeAll();
        Viewer_->doneCurrent();
    }
}

TEST_F(GLObjectDrawTest, BufferObjectsFollowTheMeshAfterAChange)
{
    TGLMeshBuffers kept;
    TGLMesh& mesh = BumpyGrid();
    mesh.SetRenderMode(rmSmooth);
    const std::vector<uint8_t> before = Pixels(mesh, dwBufferObjects, &kept);
    for (int32_t face = 0; face < mesh.TriangleCount(); face += 2)
        mesh.FaceColor.Put(face, TColorTriple{{0xFFFF00, 0xFFFF00, 0xFFFF00}});
    mesh.DataChanged();
    const std::vector<uint8_t> changed = Pixels(mesh, dwBufferObjects, &kept);
    EXPECT_NE(changed, before);
    EXPECT_EQ(changed, Pixels(mesh, dwClientArrays));
    mesh.SetRenderMode(rmWire);
    EXPECT_EQ(Pixels(mesh, dwBufferObjects, &kept), Pixels(mesh, dwClientArrays));
    Viewer_->makeCurrent();
    kept.FreeAll();
    Viewer_->doneCurrent();
}

} // namespace
} // namespace kv
