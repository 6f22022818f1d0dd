// The scene-file commands of the main window driven as a user drives them: the file choosers
// answered by the test, the scene checked in the viewer.

#include "app/KVMain.h"

#include "AppTestSupport.h"
#include "app/KVModelPage.h"
#include "gl/GLTestFigures.h"
#include "glview/GLViewer.h"
#include "scenefiles/GLXMLWriter.h"
#include "scenefiles/ModelExport.h"
#include "support/TestData.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace kv {
namespace {

using test::DrawnPart;
using test::TRecorder;
using test::TTempDir;

// Each test builds its own main window through Form, using the base fixture's MakeForm, Form_,
// Recorder and Files; the recorder answers the file choosers and dialogs and collects the
// questions and errors.
class KVSceneFilesTest : public test::TWindowTest {
protected:
    // Shows the window built for the optional command-line file and waits for its terrain mesh.
    // The checks are EXPECT, not ASSERT, so a failure is recorded and the form is still returned.
    TForm1& Form(const QString& commandLineFile = QString())
    {
        EXPECT_TRUE(test::ShowWindow(MakeForm(commandLineFile)));
        EXPECT_TRUE(test::WaitForTerrainMesh(*Form_));
        return *Form_;
    }
    // The named action must exist: the pointer findChild returns is used as it is.
    void Trigger(const char* command) { Form_->findChild<QAction*>(QLatin1String(command))->trigger(); }
    // The tests compare this with 2, the page a scene load is expected to open.
    int Page() const { return Form_->findChild<QTabWidget*>("MainPageControl")->currentIndex(); }
    // A torus in the terrain mesh and a soccer ball in the base mesh, the scene turned.
    void FillScene()
    {
        Form_->ModelPage().GLViewer().SetShowDefaultScene(false); // empties the first mesh, the terrain mesh
        // The torus gives the 242 faces and the soccer ball the 180 that the load tests count.
        BuildTestFigure(*Form_->ModelPage().TerrainMesh(), stTorus);
        BuildTestFigure(*Form_->ModelPage().BaseMesh(), stSoccerBall);
        // Moved off the origin so a later load can be seen to reset the base frame.
        Form_->ModelPage().GLViewer().BaseFrame().Position = {1, 2, 3};
    }
    // A path in the fixture's scratch folder, as the recorder's file answers need it.
    QString File(const char* name) const { return QString::fromStdString((Files / name).string()); }
};

TEST_F(KVSceneFilesTest, TerrainFileSavedAndLoadedBringsTheSceneBack)
{
    TForm1& form = Form();
    FillScene();
    // Collects each value the progress bar takes, to show that the save reports progress at all.
    std::vector<int> progress;
    QObject::connect(form.findChild<QProgressBar*>("ProgressBar1"), &QProgressBar::valueChanged,
                     [&](int value) { progress.push_back(value); });
    Recorder.SaveAnswers << File("scene.txml");
    Trigger("SaveTerrainFile1");
    EXPECT_FALSE(progress.empty());
    EXPECT_EQ(Recorder.Errors, QStringList());

    // Leaves the 3D page first, so the switch back to page 2 can be seen to come from the load.
    form.ShowPage(mpDEM);
    Recorder.OpenAnswers << File("scene.txml");
    Trigger("LoadTerrainFile1");
    EXPECT_EQ(Recorder.Errors, QStringList());
    EXPECT_EQ(Recorder.FileRequests, (QStringList{"Save Terrain File", "Load Terrain File"}));
    EXPECT_EQ(Page(), 2);
    // The two terrain meshes are emptied and the file's two meshes appended after them.
    const TGLMeshList& meshes = form.ModelPage().GLViewer().BaseFrame().Meshes();
    ASSERT_EQ(meshes.Count(), 4);
    EXPECT_EQ(form.ModelPage().TerrainMesh()->FaceCount(), 0);
    EXPECT_EQ(meshes.Mesh(2)->FaceCount(), 242);
    EXPECT_EQ(meshes.Mesh(3)->FaceCount(), 180);
    EXPECT_EQ(form.ModelPage().GLViewer().BaseFrame().Position, (Vector3D{0, 0, 0})) << "the base frame is reset";
    // Rendering is on again once the load has finished.
    EXPECT_TRUE(form.ModelPage().GLViewer().RenderEnabled());
}

// After a terrain-file load, the render-mode buttons and the special effects act on the appended
// meshes 2 and 3, not on the emptied first ones.
TEST_F(KVSceneFilesTest, TerrainCommandsActOnTheLoadedTerrain)
{
    TForm1& form = Form();
    FillScene();
    Recorder.SaveAnswers << File("scene.txml");
    Trigger("SaveTerrainFile1");
    Recorder.OpenAnswers << File("scene.txml");
    Trigger("LoadTerrainFile1");
    const TGLMeshList& meshes = form.ModelPage().GLViewer().BaseFrame().Meshes();
    ASSERT_EQ(meshes.Count(), 4);
    TGLMesh& loadedTerrain = *meshes.Mesh(2);
    TGLMesh& loadedBase = *meshes.Mesh(3);

    QTest::mouseClick(form.findChild<QRadioButton*>(QStringLiteral("WireBtn")), Qt::LeftButton);
    EXPECT_EQ(loadedTerrain.RenderMode(), rmWire);
    EXPECT_EQ(loadedBase.RenderMode(), rmWire);
    QTest::mouseClick(form.findChild<QRadioButton*>(QStringLiteral("FlatBtn")), Qt::LeftButton);
    EXPECT_EQ(loadedTerrain.RenderMode(), rmFlat);

    // Answers the Special Effects dialog by clicking its depth-texture button and accepting.
    Recorder.OnDialog = [&](QDialog& dialog) {
        dialog.findChild<QPushButton*>(QStringLiteral("TextureDepthBtn"))->click();
        return int(QDialog::Accepted);
    };
    Trigger("SpecialEffects1");
    EXPECT_TRUE(loadedTerrain.Texture->Enabled) << "the depth colours go on the loaded terrain";
    EXPECT_EQ(Recorder.Errors, QStringList());
}

TEST_F(KVSceneFilesTest, XFileRefillsTheTerrainMeshesAndExportsWrite)
{
    TForm1& form = Form();
    FillScene();
    // The answers are used in order: scene.x for the X save, then glb, obj and 3mf for the three
    // exports.
    Recorder.SaveAnswers << File("scene.x") << File("model.glb") << File("model.obj") << File("model.3mf");
    Trigger("SaveXFile1");
    Trigger("ExportModel1");
    Trigger("ExportModel1");
    Trigger("ExportModel1");
    EXPECT_TRUE(std::filesystem::exists(Files / "model.glb"));
    // The obj export is checked through the material file written beside it.
    EXPECT_TRUE(std::filesystem::exists(Files / "model.mtl"));
    EXPECT_TRUE(std::filesystem::exists(Files / "model.3mf"));

    // Emptied first, so the 242 faces counted later can only have come from the file.
    form.ModelPage().TerrainMesh()->ResetAll();
    form.ShowPage(mpDEM);
    Recorder.OpenAnswers << File("scene.x");
    Trigger("LoadXFile1");
    EXPECT_EQ(Recorder.Errors, QStringList());
    EXPECT_EQ(Page(), 2);
    // Unlike the terrain file, an X file refills the existing two meshes instead of appending: the
    // count stays 2, and the terrain mesh keeps its name and its smooth render mode.
    ASSERT_EQ(form.ModelPage().GLViewer().BaseFrame().Meshes().Count(), 2);
    EXPECT_EQ(form.ModelPage().TerrainMesh()->FaceCount(), 242);
    EXPECT_EQ(form.ModelPage().TerrainMesh()->Name(), "Terrain_Mesh");
    EXPECT_EQ(form.ModelPage().BaseMesh()->FaceCount(), 180);
    EXPECT_EQ(form.ModelPage().TerrainMesh()->RenderMode(), rmSmooth);
}

TEST_F(KVSceneFilesTest, AFailedLoadIsReportedAndRenderingComesBack)
{
    // A header that the reader rejects with the "File Type Unsupported: BZip" message checked
    // below.
    test::WriteFileText(Files / "broken.x", "xof 0302bzip0032");
    TForm1& form = Form();
    Recorder.OpenAnswers << File("broken.x");
    Trigger("LoadXFile1");
    EXPECT_EQ(Recorder.Errors,
              QStringList{QString::fromStdString((Files / "broken.x").string()) + ": File Type Unsupported: BZip"});
    // Even after a failed load the viewer renders again.
    EXPECT_TRUE(form.ModelPage().GLViewer().RenderEnabled());
}

TEST_F(KVSceneFilesTest, SceneNamedOnTheCommandLineOpensOnThe3DPageFitted)
{
    {
        TGLBaseFrame scene;
        BuildTestFigure(*scene.Meshes().NewMesh(), stTorus);
        test::WriteFileText(Files / "torus.x", "");
        ExportModel(scene, Files / "torus.x");
        SaveXMLScene(scene, Files / "torus.txml");
    }
    // Each scene format opens in a new window; Form_ is reset at the end of the pass so the next
    // name gets a fresh one.
    for (const char* name : {"torus.x", "torus.txml"}) {
        SCOPED_TRACE(name);
        TForm1& form = Form(File(name));
        // Polls until the 3D page is current and a frame has been drawn; on a timeout the message
        // gives the page, frame count and errors.
        ASSERT_TRUE(QTest::qWaitFor([&] { return Page() == 2 && form.ModelPage().GLViewer().FrameCount() > 0; }))
            << "page " << Page() << ", frames " << form.ModelPage().GLViewer().FrameCount() << ", errors "
            << Recorder.Errors.join(QStringLiteral("; ")).toStdString();
        EXPECT_EQ(form.ModelPage().GLViewer().TriangleCount(), 242);
        const QImage view = form.ModelPage().GLViewer().grabFramebuffer();
        const QRect drawn = DrawnPart(view);
        ASSERT_TRUE(drawn.isValid()) << "nothing drawn";
        // Inside the frame with a margin, and filling it: not cut off, not tiny, not seen from within.
        EXPECT_GT(drawn.left(), 0);
        EXPECT_GT(drawn.top(), 0);
        EXPECT_LT(drawn.right(), view.width() - 1);
        EXPECT_LT(drawn.bottom(), view.height() - 1);
        // At least one side must take more than half the view: in a 400-pixel-wide view, for
        // example, a drawing 210 wide passes whatever its height.
        EXPECT_GT(std::max(double(drawn.width()) / view.width(), double(drawn.height()) / view.height()), 0.5);
        EXPECT_EQ(Recorder.Errors, QStringList());
        Form_.reset();
    }
}

// A command-line X file is read into the terrain mesh before the 3D page is shown, and the
// viewer's first frame must not replace it.
TEST_F(KVSceneFilesTest, XFileNamedOnTheCommandLineIsReadIntoTheScene)
{
    {
        TGLBaseFrame scene;
        BuildTestFigure(*scene.Meshes().NewMesh(), stTorus);
        test::WriteFileText(Files / "torus.x", "");
        ExportModel(scene, Files / "torus.x");
    }
    TForm1& form = Form(File("torus.x"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.ModelPage().TerrainMesh()->FaceCount() == 242; }));
    form.ShowPage(mpModel);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.ModelPage().GLViewer().FrameCount() > 0; }));
    EXPECT_EQ(form.ModelPage().TerrainMesh()->FaceCount(), 242) << "the viewer's first frame keeps the loaded mesh";
    EXPECT_EQ(Recorder.Errors, QStringList());
}

} // namespace
} // namespace kv
