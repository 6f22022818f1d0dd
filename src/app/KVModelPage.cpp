/*
 * Builds the 3D model page, with three rows of controls above the viewer, and holds the page's
 * dialogs, which are parented to the host's dialog window. Navigation, shading, colours and fog
 * all act on the viewer's base frame or on the meshes chosen by TerrainTargets. Both conversion
 * entry points need CreateTerrainObjects to have run first, since with null meshes they return
 * false. Each one runs the settings dialog, then runs ConvertTerrain or ConvertAdaptive inside
 * WithConvertProgress. It then records in Converted_ where the grid lies, and redrapes the
 * document's GPS tracks from that record.
 */
#include "app/KVModelPage.h"
#include "gdalio/GridPlacement.h"
#include "platform/KVError.h"
#include "terrain/TrackDrape.h"
#include "tracks/GPXReader.h"

#include "app/KVCapture.h"
#include "app/KVConvertProgress.h"
#include "app/KVMeshOps.h"
#include "app/KVSceneSettings.h"
#include "app/KVSpecialEffects.h"
#include "dem/DEMLib.h"
#include "glview/GLLightingDlg.h"
#include "glview/GLMaterialsDlg.h"
#include "glview/GLTextureDraw.h"
#include "glview/GLViewer.h"
#include "mapview/MapCoords.h"
#include "platform/MemoryStatus.h"
#include "platform/ScopeExit.h"
#include "platform/gui/QtBitmap.h"
#include "terrain/AdaptiveTerrain.h"
#include "terrain/ElevationGrid.h"
#include "terrain/KVOpenGL.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QEventLoop>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace kv {

namespace {

// Half the DEM's vertical resolution, the rounding of the data itself (1 unit when unknown), in
// working units.
double DefaultMaxError(const TDEMInfo& info, const TUnits& units)
{
    // A resolution of zero or less falls back to one DEM unit. For example, if ElevationInMeters
    // returns 2 for a step of 2 and the unit factor is 1, the default error is 1.
    const double step = info.Resolution[2] > 0 ? info.Resolution[2] : 1.0;
    return ElevationInMeters(info, step) / 2 * units.UnitFactor();
}

} // namespace

TModelPage::TModelPage(TPageHost host, QWidget* parent)
    : QWidget(parent), Host_(std::move(host)), Document_(*Host_.Document)
{
    setObjectName(QStringLiteral("DirectXSheet"));

    auto* tools = new QHBoxLayout;
    // While held down, each of these buttons repeats its click after 400 ms and then every 100 ms,
    // so one long press gives a stream of navigation steps.
    for (const char* name : {"ZoomInBtn", "ZoomOutBtn", "PanLeftBtn", "PanRightBtn", "PanUpBtn", "PanDownBtn",
                             "YawRightBtn", "YawLeftBtn", "PitchUpBtn", "PitchDownBtn"}) {
        QToolButton* button = Host_.ToolButton(this, name);
        button->setAutoRepeat(true);
        button->setAutoRepeatDelay(400);
        button->setAutoRepeatInterval(100);
        tools->addWidget(button);
    }
    // These four fire once per press. The animate button is also unchecked by StopAnimation.
    for (const char* name : {"ResetScaleBtn", "AnimateBtn", "StopBtn", "CaptureBtn"})
        tools->addWidget(Host_.ToolButton(this, name));

    auto* settings = new QHBoxLayout;
    // The increment is used by Navigate as degrees for yaw and pitch, and as the base distance for
    // pan and zoom steps.
    IncSpin_ = new QDoubleSpinBox(this);
    IncSpin_->setObjectName(QStringLiteral("IncSpin"));
    IncSpin_->setToolTip(QStringLiteral("Increment"));
    IncSpin_->setRange(0.0, 100.0);
    IncSpin_->setSingleStep(0.5);
    IncSpin_->setDecimals(1);
    IncSpin_->setValue(5.0);
    settings->addWidget(IncSpin_);
    auto* shading = new QGroupBox(QStringLiteral("Shading"), this);
    shading->setObjectName(QStringLiteral("ShadingGroup"));
    auto* shadingLayout = new QHBoxLayout(shading);
    const char* shadingItems[] = {"Wire", "Flat", "Smooth"};
    // The index is the render mode SetShading receives: 0 wire, 1 flat, 2 smooth. The names built
    // here must match the items array in SetShading, which finds the radios by name.
    for (int mode = 0; mode < 3; ++mode) {
        auto* radio = new QRadioButton(QLatin1String(shadingItems[mode]), shading);
        radio->setObjectName(QLatin1String(shadingItems[mode]) + QStringLiteral("Btn"));
        radio->setChecked(mode == 2);
        connect(radio, &QRadioButton::clicked, this, [this, mode] { SetShading(mode); });
        shadingLayout->addWidget(radio);
    }
    settings->addWidget(shading);
    // UpdateViewStatistics finds these labels by object name. A renamed label just stops being
    // updated.
    AddReadout(settings, this, " Position:", {"DisPosX", "DisPosY", "DisPosZ"});
    settings->addStretch();
    settings->addWidget(Host_.ToolButton(this, "ExportModel1"));

    auto* statistics = new QHBoxLayout;
    AddReadout(statistics, this, " Rotation:", {"YawDis", "PitchDis", "RollDis"});
    AddReadout(statistics, this, " Tris:", {"TriangleDis"});
    AddReadout(statistics, this, " TPS:", {"TPSDis"});
    AddReadout(statistics, this, " FPS:", {"FPSDis"});
    statistics->addStretch();
    statistics->addWidget(Host_.ToolButton(this, "ViewAboveBtn"));

    GLViewer_ = new TGLViewer(this);
    GLViewer_->SetShowDefaultScene(true);
    GLViewer_->setMinimumSize(64, 64);
    connect(GLViewer_, &TGLViewer::Change, this, &TModelPage::UpdateViewStatistics);
    // A capture takes its frames after renders only (Change also follows changes of the scene).
    connect(GLViewer_, &TGLViewer::DisplayChange, this, &TModelPage::OfferCaptureFrame);
    // A press starts the drag on the base frame. Moves run inside RunCommand, so a failure in the
    // frame is reported through Messages instead of leaving the signal handler.
    connect(GLViewer_, &TGLViewer::MousePressed, this,
            [this](int x, int y, unsigned) { GLViewer_->BaseFrame().MouseDown(x, y); });
    connect(GLViewer_, &TGLViewer::MouseMoved, this, [this](int x, int y, unsigned shift) {
        RunCommand(Host_.Services.Messages, [&] {
            TGLObject& frame = GLViewer_->BaseFrame();
            frame.MouseMove(shift, x, y, frame);
            GLViewer_->update();
        });
    });

    // Each 10 ms tick advances the animation one step. The timer stops itself when RunCommand
    // returns false, and the view is repainted either way.
    AnimationTimer_ = new QTimer(this);
    AnimationTimer_->setObjectName(QStringLiteral("AnimationTimer"));
    AnimationTimer_->setInterval(10);
    connect(AnimationTimer_, &QTimer::timeout, this, [this] {
        if (!RunCommand(Host_.Services.Messages, [this] { GLViewer_->BaseFrame().AnimateStep(); }))
            AnimationTimer_->stop();
        GLViewer_->update();
    });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addLayout(settings);
    layout->addLayout(statistics);
    layout->addWidget(GLViewer_, 1);

    // The page's dialogs belong to the window and live as long as it.
    QWidget* owner = Host_.DialogParent;
    const TAppServices& services = Host_.Services;
    SceneSetDlg_ = new TSceneSetDlg(owner);
    LightingDlg_ = new TLightingDlg(owner);
    MaterialsDlg_ = new TMaterialsDlg(
        owner, [services](uint32_t& color) { return services.ChooseColor && services.ChooseColor(color); });
    connect(SceneSetDlg_, &TSceneSetDlg::FogChanged, this, [this] { ApplyFogSettings(); });
    connect(SceneSetDlg_, &TSceneSetDlg::FogColorClicked, this, [this] { ChooseFogColor(); });
    connect(SceneSetDlg_, &TSceneSetDlg::BackgroundColorClicked, this, [this] { ChooseBackgroundColor(); });
    connect(SceneSetDlg_, &TSceneSetDlg::BackgroundImageClicked, this, [this] { ChooseBackgroundImage(); });
    CaptureDlg_ = new TCaptureDlg(owner, Host_.ShowHelp);
    TrnMeshDlg_ = new TTrnMeshDlg(owner);
    // The mesh dialog's help button opens help topic 10.
    connect(TrnMeshDlg_, &TTrnMeshDlg::HelpClicked, this, [this] { Host_.ShowHelp(10); });
    TrnProgressDlg_ = new TTrnProgressDlg(owner);
    TerrainTextureDlg_ = new TTerrainTextureDlg(owner, services);
}

TModelPage::~TModelPage()
{
    // FinishCapture is noexcept, so stopping a recording here cannot throw out of the destructor.
    FinishCapture();
}

void TModelPage::FinishCapture() noexcept
{
    // Only an active capture is stopped. A failure is printed rather than rethrown, because an
    // exception leaving this noexcept function would end the program.
    if (Capture_.Active()) {
        try {
            Capture_.Stop();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s\n", error.what());
        }
    }
}

void TModelPage::Navigate(TViewStep step)
{
    TGLObject& frame = GLViewer_->BaseFrame();
    const double inc = IncSpin_->value();
    // A pan step is the increment divided by the frame's scale factor. With an increment of 5 and
    // a scale of 2, each pan moves 2.5.
    const auto pan = [&] { return inc / frame.ScaleFactor(frame); };
    switch (step) {
    case vsZoomIn:
    case vsZoomOut: {
        const TGLObject* mesh = GLViewer_->FirstMesh();
        // Zoom uses the first mesh's scale factor when there is a mesh, else the frame's own.
        // Positive z is zoom in, negative is zoom out.
        const double s = frame.ScaleFactor(mesh ? *mesh : frame);
        frame.Move(0, 0, step == vsZoomIn ? inc / s : -inc / s);
        break;
    }
    case vsPanLeft:
        frame.Move(pan(), 0, 0);
        break;
    case vsPanRight:
        frame.Move(-pan(), 0, 0);
        break;
    case vsPanUp:
        frame.Move(0, -pan(), 0);
        break;
    case vsPanDown:
        frame.Move(0, pan(), 0);
        break;
    case vsYawRight:
        frame.RotateBy(0, -inc, 0);
        break;
    case vsYawLeft:
        frame.RotateBy(0, inc, 0);
        break;
    case vsPitchUp:
        frame.RotateBy(-inc, 0, 0);
        break;
    case vsPitchDown:
        frame.RotateBy(inc, 0, 0);
        break;
    case vsResetScale:
        frame.Reset();
        break;
    case vsViewAbove:
        GLViewer_->ViewFrom(vdOblique);
        break;
    }
    // Every step repaints, including the reset and the view from above.
    GLViewer_->update();
}

void TModelPage::Animate(bool down)
{
    if (down)
        AnimationTimer_->start();
    else
        AnimationTimer_->stop();
}

void TModelPage::StopAnimation()
{
    AnimationTimer_->stop();
    // Unchecks the toggle so the button no longer shows animation running once the timer has
    // stopped.
    Host_.Command("AnimateBtn")->setChecked(false);
}

void TModelPage::UpdateViewStatistics()
{
    QLocale locale;
    // Group separators are forced on, so 12345 shows as 12,345 in a locale that uses commas.
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    const auto whole = [&](double value) {
        // Values are rounded to the nearest whole number. NaN or infinity shows as 0 instead of
        // reaching llround.
        return locale.toString(std::isfinite(value) ? static_cast<qlonglong>(std::llround(value)) : 0LL);
    };
    const auto oneDecimal = [](double value) { return QString::number(value, 'f', 1); };
    const auto set = [this](const char* name, const QString& text) {
        // A missing label is skipped silently.
        if (auto* label = findChild<QLabel*>(QLatin1String(name)))
            label->setText(text);
    };
    const TGLObject& frame = GLViewer_->BaseFrame();
    set("DisPosX", oneDecimal(frame.Position.x));
    set("DisPosY", oneDecimal(frame.Position.y));
    set("DisPosZ", oneDecimal(frame.Position.z));
    // The Euler components map as y to yaw, x to pitch and z to roll.
    const Vector3D euler = QuaternionToEuler(frame.Orientation);
    set("YawDis", oneDecimal(euler.y));
    set("PitchDis", oneDecimal(euler.x));
    set("RollDis", oneDecimal(euler.z));
    const auto triangles = static_cast<double>(GLViewer_->TriangleCount());
    const double frameTime = GLViewer_->FrameTime();
    set("TriangleDis", whole(triangles));
    set("FPSDis", whole(GLViewer_->FPS()));
    set("TPSDis", whole(frameTime > 0 ? triangles / frameTime : 0));
}

void TModelPage::ShowTestObject(TSceneType type)
{
    Host_.ShowPage(mpModel);
    // The figure takes the terrain mesh's place: the converted base and any picture on the
    // terrain go with the terrain.
    if (BaseMesh_)
        BaseMesh_->ResetAll();
    // The texture is disabled, not removed, so it is kept on the mesh.
    if (TerrainMesh_ && TerrainMesh_->Texture)
        TerrainMesh_->Texture->Enabled = false;
    GLViewer_->SetSceneType(type);
    // The default-scene flag is switched off and then on after the new type is set, instead of
    // being left as it was.
    GLViewer_->SetShowDefaultScene(false);
    GLViewer_->SetShowDefaultScene(true);
    GLViewer_->update();
}

void TModelPage::CreateTerrainObjects()
{
    // The overlay bitmap joins here with the overlay editor; the depth texture lives in the
    // colouring dialog.
    const TTerrainObjects objects = kv::CreateTerrainObjects(GLViewer_->BaseFrame());
    // Later conversions, colours and shading all act on these two pointers. Before this call they
    // are null.
    TerrainMesh_ = objects.Terrain;
    BaseMesh_ = objects.Base;
    // The viewer shows its figure in the first mesh, which is now the terrain mesh.
    GLViewer_->RebuildDefaultScene();
    GLViewer_->update();
}

TModelPage::TTerrainTargets TModelPage::TerrainTargets() const
{
    // When the terrain mesh is null or already has faces, the two terrain meshes are returned as
    // they are.
    TTerrainTargets targets{TerrainMesh_, BaseMesh_};
    if (!TerrainMesh_ || TerrainMesh_->FaceCount() > 0)
        return targets;
    std::vector<TGLMesh*> loaded;
    const TGLMeshList& meshes = GLViewer_->BaseFrame().Meshes();
    // The scan stops once two meshes are found.
    for (int32_t i = 0; i < meshes.Count() && loaded.size() < 2; ++i) {
        TGLMesh* mesh = meshes.Mesh(i);
        // For meshes A (faces), B (empty), C (faces) after the two terrain meshes, the terrain is
        // A and the base is C. With only one found, the base is null.
        if (mesh != TerrainMesh_ && mesh != BaseMesh_ && mesh->FaceCount() > 0)
            loaded.push_back(mesh);
    }
    if (loaded.empty())
        return targets;
    targets.Terrain = loaded[0];
    targets.Base = loaded.size() > 1 ? loaded[1] : nullptr;
    return targets;
}

void TModelPage::ChooseMeshColor(TGLMesh* mesh)
{
    if (!mesh)
        return;
    uint32_t color = mesh->GetColor();
    // A missing chooser or a cancelled choice leaves the mesh's colour unchanged.
    if (!Host_.Services.ChooseColor || !Host_.Services.ChooseColor(color))
        return;
    mesh->SetColor(color);
    GLViewer_->update();
}

void TModelPage::SetTerrainColor()
{
    ChooseMeshColor(TerrainTargets().Terrain);
}

void TModelPage::SetBaseColor()
{
    ChooseMeshColor(TerrainTargets().Base);
}

void TModelPage::SetShading(int mode)
{
    const TTerrainTargets targets = TerrainTargets();
    // Null targets are skipped, so shading works even without a base mesh.
    for (TGLMesh* mesh : {targets.Terrain, targets.Base})
        if (mesh)
            mesh->SetRenderMode(static_cast<uint8_t>(mode));
    GLViewer_->SetWireFrameLight(mode == 0);
    const char* items[] = {"WireBtn", "FlatBtn", "SmoothBtn"};
    // The mode is clamped only to pick a radio, so 7 checks SmoothBtn. setChecked does not emit
    // clicked, so this does not call SetShading again.
    if (auto* radio = findChild<QRadioButton*>(QLatin1String(items[std::clamp(mode, 0, 2)])))
        radio->setChecked(true);
    GLViewer_->update();
}

void TModelPage::ShowSceneSettings()
{
    // The controls are reloaded from the current settings before the modal run.
    SceneSetDlg_->ResetControls();
    Host_.Services.RunDialog(*SceneSetDlg_);
}

void TModelPage::ShowLighting()
{
    LightingDlg_->Show(*GLViewer_);
}

void TModelPage::ShowMaterials()
{
    MaterialsDlg_->Show(*GLViewer_);
}

void TModelPage::ApplyFogSettings()
{
    const TFogSettings settings = SceneSetDlg_->Fog();
    // Only these five fields come from the dialog. The viewer's fog colour and any other fields
    // stay as they were, which ChooseFogColor relies on.
    TGLFog fog = GLViewer_->Fog();
    fog.Mode = settings.Mode;
    fog.Start = settings.Start;
    fog.End = settings.End;
    fog.Density = settings.Density;
    fog.Enabled = settings.Enabled;
    GLViewer_->SetFog(fog);
}

void TModelPage::ChooseBackgroundColor()
{
    uint32_t color = GLViewer_->ScreenColor();
    if (Host_.Services.ChooseColor && Host_.Services.ChooseColor(color))
        GLViewer_->SetScreenColor(color);
}

void TModelPage::ChooseBackgroundImage()
{
    // Errors while loading the image are reported through Messages.
    RunCommand(Host_.Services.Messages, [this] {
        const QString path = Host_.Services.Files.OpenFile(
            {QStringLiteral("Open Bitmap Image"), QStringLiteral("Bitmaps (*.bmp);;All Files (*)"), QDir::currentPath(),
             QStringLiteral("*.bmp"), QStringLiteral("bmp")});
        // An empty path means the file dialog was cancelled, and the background is left alone.
        if (path.isEmpty())
            return;
        TGLBackTexture& back = GLViewer_->BackTexture();
        LoadTextureFile(back, path.toStdString(), true);
        back.Enabled = true;
        GLViewer_->update();
    });
}

void TModelPage::ChooseFogColor()
{
    TGLFog fog = GLViewer_->Fog();
    // The chooser edits fog.Color in place. SetFog stores it, and ApplyFogSettings then reapplies
    // the dialog's values on top while keeping that colour.
    if (!Host_.Services.ChooseColor || !Host_.Services.ChooseColor(fog.Color))
        return;
    GLViewer_->SetFog(fog);
    ApplyFogSettings();
}

bool TModelPage::RunConversion(const TTopoDocument& topo)
{
    // Turned away when a conversion is running or CreateTerrainObjects has not run yet.
    if (Converting_ || !TerrainMesh_ || !BaseMesh_)
        return false;
    if (!TopoTerrainLoaded(topo)) {
        Host_.Services.Messages.Error(
            QString::fromLatin1(NoTerrainLoadedMessage).replace(QLatin1String("\r\n"), QLatin1String("\n")));
        return false;
    }
    // The panels need the grid size and free memory before the dialog opens. The error default
    // follows the current DEM.
    TrnMeshDlg_->SetGrid(topo.Grid.Cols(), topo.Grid.Rows(), double(AvailableMemoryBytes()));
    const TUnits units = Document_.Units();
    TrnMeshDlg_->SetErrorUnits(units, DefaultMaxError(Document_.CurrentDEM.Info, units));
    if (Host_.Services.RunDialog(*TrnMeshDlg_) != QDialog::Accepted)
        return false;
    Host_.ShowPage(mpModel);
    // Listeners are told before the conversion starts, while the dialog's choices are already
    // made.
    if (ConversionStarted_)
        ConversionStarted_(topo);

    TTerrainSource source;
    // The source points into topo, which stays alive because the conversion runs to its end inside
    // this call.
    source.Grid = &topo.Grid;
    source.EastSpacing = topo.Spacing.East;
    source.NorthSpacing = topo.Spacing.North;
    source.UnitFactor = Document_.Units().UnitFactor();
    WithConvertProgress([&](const TConvertProgress& progress) {
        // Adaptive meshes a raster taken from the topo grid. Even uses the grid and the dialog's
        // settings directly.
        if (TrnMeshDlg_->Adaptive()) {
            // The topo grid meshed adaptively at every cell, on both cores.
            const TElevationRaster raster = ElevationRasterFromTopo(source);
            ConvertAdaptive({raster.View(), source.EastSpacing, source.NorthSpacing, source.UnitFactor}, progress);
        } else {
            ConvertTerrain(source, TrnMeshDlg_->Settings(), *TerrainMesh_, *BaseMesh_, progress);
        }
    });
    // Cleared first and set only when the topo grid has source rows. Without it, DrapeGPSTracks
    // returns 0.
    Converted_.reset();
    if (topo.SourceRows > 0)
        Converted_ = TConvertedGrid{topo.SourceCells, topo.SourceInfo,    topo.SourceRows,     topo.Grid.Cols(),
                                    topo.Grid.Rows(), source.EastSpacing, source.NorthSpacing, source.UnitFactor};
    // Track lines from the previous terrain no longer fit the new surface, so they are replaced.
    RedrapeDocumentTracks();
    GLViewer_->FitToView();
    GLViewer_->update();
    return true;
}

bool TModelPage::ConvertCellsAdaptively(const TDEMArray& dem, const TCellBox& box)
{
    if (Converting_ || !TerrainMesh_ || !BaseMesh_)
        return false;
    // Heights in metres, every cell of the box: no topo grid between the raster and the mesh.
    const TElevationRaster raster = ElevationRasterFromDEM(dem, box);
    // The DEM's rows count from the south; geographic grids take their spacing at the box's centre.
    const double centreRow = dem.Rows() - 1 - (box.R0 + box.R1 - 1) / 2.0;
    const TGroundSpacing spacing = ComputeGroundSpacing(dem.Info, GridRowLatitude(dem.Info, centreRow));
    const TUnits units = Document_.Units();
    TrnMeshDlg_->SetGrid(box.Width(), box.Height(), double(AvailableMemoryBytes()));
    TrnMeshDlg_->SetErrorUnits(units, DefaultMaxError(dem.Info, units));
    // The adaptive radio is preselected before the dialog opens.
    TrnMeshDlg_->SetAdaptive(true);
    if (Host_.Services.RunDialog(*TrnMeshDlg_) != QDialog::Accepted)
        return false;
    Host_.ShowPage(mpModel);
    // The dialog's even grid needs the topo grid: whatever was chosen, this conversion is adaptive.
    WithConvertProgress([&](const TConvertProgress& progress) {
        ConvertAdaptive({raster.View(), spacing.East, spacing.North, units.UnitFactor()}, progress);
    });
    // The box's own corners become the cell rectangle, and SourceRows is the whole DEM's row
    // count, which track points need to find their cells.
    Converted_ = TConvertedGrid{{box.C0, box.R0, box.C1, box.R1},
                                dem.Info,
                                dem.Rows(),
                                box.Width(),
                                box.Height(),
                                spacing.East,
                                spacing.North,
                                units.UnitFactor()};
    RedrapeDocumentTracks();
    GLViewer_->FitToView();
    GLViewer_->update();
    return true;
}

void TModelPage::ConvertAdaptive(const TAdaptiveTerrainSource& source, const TConvertProgress& progress)
{
    const TUnits units = Document_.Units();
    TAdaptiveLimits limits;
    // The dialog's error is in working units and is divided by the unit factor. With a factor of
    // 2, a setting of 3 is passed as 1.5.
    limits.MaxError = TrnMeshDlg_->MaxError() / units.UnitFactor();
    limits.Threads = 0;
    const TAdaptiveTerrainResult result =
        ConvertAdaptiveTerrain(source, TrnMeshDlg_->Settings(), limits, *TerrainMesh_, *BaseMesh_, progress);
    // The dialog shows what was made the next time it opens.
    TrnMeshDlg_->SetAdaptiveResult(result, units);
}

void TModelPage::WithConvertProgress(const std::function<void(const TConvertProgress&)>& convert)
{
    // The conversion keeps the event loop blocked: the progress window repaints its labels
    // itself, and the flag turns away any command that would start a second conversion.
    Converting_ = true;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    TrnProgressDlg_->show();
    // Pending events run so the progress window paints. User input is excluded, so no clicks get
    // through while the loop is blocked.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Runs when this function leaves, normally or by an exception from convert. It hides the
    // window, restores the cursor and clears the flag.
    const TScopeExit finished([this] {
        TrnProgressDlg_->hide();
        QGuiApplication::restoreOverrideCursor();
        Converting_ = false;
    });
    TConvertProgress progress;
    progress.Action = [this](const std::string& text) { TrnProgressDlg_->SetAction(QString::fromStdString(text)); };
    progress.Point = [this](const std::string& text) { TrnProgressDlg_->SetPoint(QString::fromStdString(text)); };
    // Called by the conversion itself, before it fills the meshes.
    progress.ResetScene = [this] {
        // The test figure no longer takes the terrain mesh.
        GLViewer_->SetShowDefaultScene(false);
        GLViewer_->BaseFrame().Reset();
    };
    convert(progress);
}

void TModelPage::ShowSpecialEffects()
{
    TGLMesh* terrain = TerrainTargets().Terrain;
    if (!terrain)
        return;
    // The callback repaints the viewer whenever the dialog changes the terrain.
    TerrainTextureDlg_->SetTarget(terrain, [this] { GLViewer_->update(); });
    Host_.Services.RunDialog(*TerrainTextureDlg_);
}

TBitmap TModelPage::Picture()
{
    Host_.ShowPage(mpModel);
    // Pending events run first, so the page is shown and painted before the framebuffer is
    // grabbed.
    QCoreApplication::processEvents();
    return QImageToBitmap(GLViewer_->grabFramebuffer());
}

int32_t TModelPage::DrapeGPSTracks(const std::vector<TGPSPath>& tracks)
{
    // Nothing is drawn without a recorded grid, a terrain mesh with faces, or any tracks.
    if (!Converted_ || !TerrainMesh_ || TerrainMesh_->FaceCount() == 0 || tracks.empty())
        return 0;
    const TConvertedGrid& grid = *Converted_;
    std::vector<TTrackPath> paths;
    for (const TGPSPath& path : tracks) {
        TTrackPath track;
        // Each WGS84 point becomes DEM cell coordinates, offset from the converted box's left and
        // top and scaled by spacing. Column 105.5, with left 100 and east spacing 30, gives 165.
        for (const TCellPoint& p : CellPointsOfWGS84(grid.Info, grid.SourceRows, path.Points))
            track.push_back(
                {(p.Col - grid.Cells.Left) * grid.EastSpacing, (p.Row - grid.Cells.Top) * grid.NorthSpacing});
        paths.push_back(std::move(track));
    }
    TGLLineList& list = GLViewer_->BaseFrame().Lines();
    // The line object is made before draping, and it is deleted again when no segment was drawn.
    // It is then the last in the list.
    TGLLines& lines = *list.Lines(list.NewLines());
    const int32_t segments =
        DrapeTrackLines(paths, TrackFrameOf(grid.Cols, grid.Rows, grid.EastSpacing, grid.NorthSpacing, grid.UnitFactor),
                        *TerrainMesh_, TrackLift(*TerrainMesh_), DefaultTrackColor, lines);
    if (segments == 0)
        list.Delete(list.Count() - 1);
    GLViewer_->update();
    return segments;
}

void TModelPage::RemoveGPSTracks()
{
    TGLLineList& list = GLViewer_->BaseFrame().Lines();
    // The loop runs backwards, so deleting a line does not shift the indexes still to be visited.
    for (int32_t i = list.Count() - 1; i >= 0; --i)
        if (list.Lines(i)->Name() == TrackLinesName)
            list.Delete(i);
    GLViewer_->update();
}

void TModelPage::RedrapeDocumentTracks()
{
    RemoveGPSTracks();
    // Only EKorvelaError is caught, and any other exception passes to the caller. The old lines
    // are already removed whether the drape succeeds or not.
    try {
        DrapeGPSTracks(Document_.GPSTracks);
    } catch (const EKorvelaError&) {
        // A grid that does not say where it lies shows no track; the terrain itself is fine.
    }
}

} // namespace kv
