/*
 * Tests TGLFrame, a node that holds lists of meshes, lines, 3D strings and child frames. Naming
 * follows each list; extents and triangle counts gather the whole subtree. ApplyTree carries each
 * node's matrix down to its items and, given a callback, reports them in drawing order with a flag
 * saying whether to draw. Assign makes a deep copy whose lists report changes to the copy.
 * TGLBaseFrame also keeps a flat, depth-first list of everything below it that follows changes at
 * any depth.
 */
#include "gl/GLFrame.h"

#include "GLTestHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kv {
namespace {

using test::Near;

TEST(TGLFrameTest, NamesItemsAsTheListsDo)
{
    TGLFrame frame;
    EXPECT_EQ(frame.Frames().NewFrame(), 0);
    // The first child frame is Frame-1 while the first mesh is Mesh-0: each list keeps its own
    // numbering.
    EXPECT_EQ(frame.Frames().Frame(0)->Name(), "Frame-1");
    EXPECT_EQ(frame.Meshes().NewMesh()->Name(), "Mesh-0");
    EXPECT_EQ(frame.Meshes().NewMesh()->Name(), "Mesh-1");
}

TEST(TGLFrameTest, ExtentsAndTrianglesComeFromEverythingBelow)
{
    TGLFrame frame;
    // A frame with nothing in it reports the zero vector as its extents.
    EXPECT_EQ(frame.GetExtentMax(), (Vector3D{}));
    frame.Meshes().NewMesh()->AddTriangle({1, 1, 1}, {2, 1, 1}, {1, 2, 1}, 0);
    frame.Lines().Lines(frame.Lines().NewLines())->AddSegment({-3, 0, 0}, {0, 0, 9}, 0);
    TGLFrame* sub = frame.Frames().Frame(frame.Frames().NewFrame());
    TGLMesh* deep = sub->Meshes().NewMesh();
    deep->AddQuad({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, -4}, 0);
    // One triangle plus a quad split into two gives 3; the line segment adds no triangles.
    EXPECT_EQ(frame.TriangleCount(), 3);
    // Min x −3 comes from the segment and min z −4 from the quad in the child frame; max x and y
    // of 2 come from the triangle and max z 9 from the segment.
    EXPECT_EQ(frame.GetExtentMin(), (Vector3D{-3, 0, -4}));
    EXPECT_EQ(frame.GetExtentMax(), (Vector3D{2, 2, 9}));
}

TEST(TGLFrameTest, ApplyTreeRecordsEveryMatrixThroughTheFrames)
{
    TGLFrame frame;
    frame.Position = {1, 0, 0};
    TGLMesh* mesh = frame.Meshes().NewMesh();
    mesh->Position = {0, 2, 0};
    mesh->Visible = false;
    TGLFrame* sub = frame.Frames().Frame(frame.Frames().NewFrame());
    sub->Position = {0, 0, 3};
    TGLLines* lines = sub->Lines().Lines(sub->Lines().NewLines());
    lines->Scale3D = {2, 2, 2};

    // Traced: the mesh's origin moves by (0, 2, 0) and then by the frame's (1, 0, 0), giving (1,
    // 2, 0); the lines' corner (1, 1, 1) is scaled to (2, 2, 2), then moved by (0, 0, 3) and by
    // (1, 0, 0), giving (3, 2, 5). The hidden mesh gets its matrix as well.
    frame.ApplyTree(IdentityMatrix());
    EXPECT_TRUE(Near(TransformPoint(mesh->ModelMatrix, {0, 0, 0}), {1, 2, 0}));
    EXPECT_TRUE(Near(TransformPoint(lines->ModelMatrix, {1, 1, 1}), {3, 2, 5}));
    EXPECT_EQ(lines->ParentMatrix, sub->ModelMatrix);
}

TEST(TGLFrameTest, WalksTheTreeInDrawingOrderAndTellsWhatToDraw)
{
    TGLFrame root;
    root.Lines().NewLines();
    root.Meshes().NewMesh();
    root.Meshes().NewMesh()->Visible = false;
    root.Strings().NewString();
    TGLFrame* hidden = root.Frames().Frame(root.Frames().NewFrame());
    hidden->Visible = false;
    hidden->Position = {0, 0, 7};
    TGLMesh* inHidden = hidden->Meshes().NewMesh();
    TGLFrame* below = hidden->Frames().Frame(hidden->Frames().NewFrame());
    below->Meshes().NewMesh();

    std::vector<std::string> walk;
    root.ApplyTree(IdentityMatrix(), [&](const TFrameDrawItem& item) {
        walk.push_back(item.Object->Name() + " " + std::to_string(int(item.Kind)) + "/" + std::to_string(item.Index) +
                       (item.Draw ? " draw" : " skip"));
    });
    // Within a frame, meshes come first, then strings, then lines, then child frames; Kind is 0
    // for meshes, 1 for strings and 2 for lines. The mesh of the hidden frame is skipped, while
    // the mesh of the visible frame below it is expected to be drawn.
    EXPECT_EQ(walk, (std::vector<std::string>{"Mesh-0 0/0 draw", "Mesh-1 0/1 skip", "String3D-1 1/0 draw",
                                              "Lines-1 2/0 draw", "Mesh-0 0/0 skip", "Mesh-0 0/0 draw"}));
    // Skipped items still have their matrices recorded.
    EXPECT_TRUE(Near(TransformPoint(inHidden->ModelMatrix, {0, 0, 0}), {0, 0, 7}));
}

TEST(TGLFrameTest, AssignCopiesTheTreeAndTheCopyReportsToItself)
{
    TGLFrame source;
    source.SetName("Scene");
    source.Meshes().NewMesh()->AddTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0xFF);
    TGLFrame* sub = source.Frames().Frame(source.Frames().NewFrame());
    sub->Strings().String(sub->Strings().NewString())->SetText("North");
    int sourceChanges = 0;
    source.OnChange = [&](TGLObject*) { ++sourceChanges; };

    TGLFrame copy;
    copy.Lines().NewLines();
    copy.Assign(source);
    // Assign leaves the source untouched, so its OnChange never fires.
    EXPECT_EQ(sourceChanges, 0); // copying reports nothing to the source
    EXPECT_EQ(copy.Name(), "Scene");
    // Assign replaces the copy's contents, so its own lines list ends up empty.
    EXPECT_EQ(copy.Lines().Count(), 0);
    ASSERT_EQ(copy.Meshes().Count(), 1);
    EXPECT_EQ(copy.Meshes().Mesh(0)->GetColor(), 0xFFu);
    ASSERT_EQ(copy.Frames().Count(), 1);
    EXPECT_EQ(copy.Frames().Frame(0)->Strings().String(0)->Text(), "North");
    // The meshes are distinct objects: the copy owns new items, not pointers into the source.
    EXPECT_NE(copy.Meshes().Mesh(0), source.Meshes().Mesh(0));

    // The copy's lists report to the copy, not to the source.
    int copyChanges = 0;
    // A change in the copy's lists must reach the copy's OnChange only, which shows the copied
    // lists were attached to the copy.
    copy.OnChange = [&](TGLObject*) { ++copyChanges; };
    sourceChanges = 0;
    copy.Meshes().NewMesh();
    EXPECT_GT(copyChanges, 0);
    EXPECT_EQ(sourceChanges, 0);
}

TEST(TGLBaseFrameTest, ListsEverythingBelowDepthFirstAndFollowsChanges)
{
    TGLBaseFrame root;
    TGLMesh* terrain = root.Meshes().NewMesh();
    TGLFrame* sub = root.Frames().Frame(root.Frames().NewFrame());
    TGLLines* lines = sub->Lines().Lines(sub->Lines().NewLines());
    TGLFrame* deeper = sub->Frames().Frame(sub->Frames().NewFrame());
    TGL3DString* label = root.Strings().String(root.Strings().NewString());

    const auto names = [&] {
        std::vector<std::string> out;
        for (const TFrameItem& item : root.AllObjects())
            out.push_back(item.Object->Name() + ":" + std::to_string(int(item.Kind)));
        return out;
    };
    // Each frame lists its own items and then each child frame followed by everything under it;
    // kind 3 marks a frame. Both frames are named Frame-1 because each list numbers itself.
    EXPECT_EQ(names(), (std::vector<std::string>{"Mesh-0:0", "String3D-1:1", "Frame-1:3", "Lines-1:2", "Frame-1:3"}));
    EXPECT_EQ(root.AllObjects()[0].Object, terrain);
    EXPECT_EQ(root.AllObjects()[1].Object, label);
    EXPECT_EQ(root.AllObjects()[3].Object, lines);

    // A change two levels down reaches the root.
    deeper->Meshes().NewMesh();
    // The mesh added under the deepest frame shows up at the end of the root's list, without any
    // call on the root.
    EXPECT_EQ(names().back(), "Mesh-0:0");
    sub->Lines().Clear();
    // Clearing the child's lines removes Lines-1, and the deeper frame moves up behind its parent.
    EXPECT_EQ(names(), (std::vector<std::string>{"Mesh-0:0", "String3D-1:1", "Frame-1:3", "Frame-1:3", "Mesh-0:0"}));
    root.Frames().Clear();
    // Clearing the frames leaves only the root's own mesh and string.
    EXPECT_EQ(root.AllObjects().size(), 2u);
    // Taking one item out, freed or not, is a change too.
    root.Lines().NewLines();
    EXPECT_EQ(root.AllObjects().size(), 3u);
    root.Lines().Delete(0);
    EXPECT_EQ(names(), (std::vector<std::string>{"Mesh-0:0", "String3D-1:1"}));
    // Extract hands the string back as an owned pointer and drops it from the list; the flat list
    // follows just as it does for Delete.
    const std::unique_ptr<TGLObject> taken = root.Strings().Extract(label);
    EXPECT_EQ(names(), (std::vector<std::string>{"Mesh-0:0"}));
}

} // namespace
} // namespace kv
