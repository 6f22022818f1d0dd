// The scene-file commands of the 3D page: loading and saving the whole scene (*.txml),
// DirectX files, and the model exports for other 3D tools.

#include "app/KVModelPage.h"

#include "glview/GLViewer.h"
#include "platform/ScopeExit.h"
#include "scenefiles/GLXFileReader.h"
#include "scenefiles/GLXFileWriter.h"
#include "scenefiles/GLXMLReader.h"
#include "scenefiles/GLXMLWriter.h"
#include "scenefiles/ModelExport.h"
#include "terrain/SceneSolid.h"

#include <QDir>
#include <QFileInfo>
#include <QProgressBar>
#include <QStringList>

namespace kv {

namespace {

const QString TerrainFilter = QStringLiteral("Mesh Files (*.txml);;All Files (*)");
const QString XFilter = QStringLiteral("X Files (*.X *.x);;All Files (*)");

} // namespace

TProgressCallback TModelPage::ProgressToBar()
{
    return [this](int32_t percent) {
        Host_.ProgressBar->setValue(percent);
        Host_.ProgressBar->repaint();
    };
}

void TModelPage::ReadIntoScene(const std::function<void(TGLBaseFrame&)>& read, bool prepare, bool resetAfterRead)
{
    TGLViewer& viewer = *GLViewer_;
    TGLBaseFrame& base = viewer.BaseFrame();
    // The figure lives in the first mesh: it must not come back over what the file holds.
    viewer.SetShowDefaultScene(false);
    if (prepare) {
        if (TerrainMesh_)
            TerrainMesh_->ResetAll();
        if (BaseMesh_)
            BaseMesh_->ResetAll();
        base.Reset();
    }
    // No frame is drawn from a half-read scene; rendering comes back however the read ends.
    const TScopeExit renderingBack([&viewer] {
        viewer.SetRenderEnabled(true);
        viewer.update();
    });
    viewer.SetRenderEnabled(false);
    {
        // A scene file brings the base frame's own pose; the scene starts from the neutral one.
        const TScopeExit afterRead([&] {
            if (resetAfterRead)
                base.Reset();
            Host_.ProgressBar->setValue(0);
        });
        read(base);
    }
    if (prepare) {
        if (TerrainMesh_)
            TerrainMesh_->CalcNormals(true, 50.0);
        Host_.ShowPage(mpModel);
        // Fitting needs the view's size, which the viewer learns with its context: a scene loaded
        // before the 3D page was ever shown is fitted when the context is made.
        if (viewer.ContextCreated())
            viewer.FitToView();
        else
            connect(
                &viewer, &TGLViewer::WindowCreated, &viewer, [&viewer] { viewer.FitToView(); },
                Qt::SingleShotConnection);
    }
}

void TModelPage::LoadTerrainFile(const QString& fileName)
{
    const std::filesystem::path path = fileName.toStdString();
    ReadIntoScene([&](TGLBaseFrame& base) { LoadXMLScene(base, path, ProgressToBar()); }, true, true);
}

void TModelPage::LoadXFile(const QString& fileName, bool prepare)
{
    const std::filesystem::path path = fileName.toStdString();
    // A texture the file names but the program may not or cannot read leaves its mesh untextured;
    // the user hears of it once the scene is in.
    QStringList warnings;
    const TSceneWarning warn = [&](const std::string& message) { warnings << QString::fromStdString(message); };
    ReadIntoScene(
        [&](TGLBaseFrame& base) {
            kv::LoadXFile(base, path, prepare ? ProgressToBar() : TProgressCallback{}, false, warn);
        },
        prepare, false);
    if (!warnings.isEmpty())
        Host_.Services.Messages.Information(warnings.join(QLatin1Char('\n')));
}

void TModelPage::ChooseTerrainFileToLoad()
{
    const QString path =
        Host_.Services.Files.OpenFile({QStringLiteral("Load Terrain File"), TerrainFilter, QDir::currentPath(),
                                       QStringLiteral("*.txml"), QStringLiteral("txml")});
    if (!path.isEmpty())
        LoadTerrainFile(path);
}

void TModelPage::SaveTerrainFile()
{
    const QString path =
        Host_.Services.Files.SaveFile({QStringLiteral("Save Terrain File"), TerrainFilter, QDir::currentPath(),
                                       QStringLiteral("*.txml"), QStringLiteral("txml")});
    if (path.isEmpty())
        return;
    SaveXMLScene(GLViewer_->BaseFrame(), path.toStdString(), ProgressToBar());
    Host_.ProgressBar->setValue(0);
}

void TModelPage::ChooseXFileToLoad()
{
    const QString path = Host_.Services.Files.OpenFile(
        {QStringLiteral("Load X File"), XFilter, QDir::currentPath(), QStringLiteral("*.x"), QStringLiteral("x")});
    if (!path.isEmpty())
        LoadXFile(path, true);
}

void TModelPage::SaveXFile()
{
    const QString path = Host_.Services.Files.SaveFile(
        {QStringLiteral("Save X File"), XFilter, QDir::currentPath(), QStringLiteral("*.x"), QStringLiteral("x")});
    if (!path.isEmpty())
        kv::SaveXFile(GLViewer_->BaseFrame(), path.toStdString());
}

void TModelPage::ExportModelFile()
{
    const QString path = Host_.Services.Files.SaveFile(
        {QStringLiteral("Export Model"),
         QStringLiteral("glTF Binary (*.glb);;Wavefront OBJ (*.obj);;Stanford PLY (*.ply);;DirectX X File "
                        "(*.x);;3MF Print Solid (*.3mf)"),
         QDir::currentPath(), QStringLiteral("model.glb"), QStringLiteral("glb")});
    if (path.endsWith(QStringLiteral(".3mf"), Qt::CaseInsensitive))
        WriteScene3MF(*TerrainMesh(), *BaseMesh(), path.toStdString(), Document_.Units().UseFeet ? "foot" : "meter");
    else if (!path.isEmpty())
        ExportModel(GLViewer_->BaseFrame(), path.toStdString());
}

} // namespace kv
