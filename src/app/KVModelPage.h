#pragma once
// The "3D Model Editor" page: the viewer with the terrain and base meshes, the navigation
// buttons and their increment, the animation, the view's statistics, the shading, the terrain's
// colours and lights, the conversion of a topo grid into the meshes, the movie capture
// (KVCapture.cpp) and the scene files (KVSceneFiles.cpp).

#include "app/KVMainPages.h"
#include "capture/CaptureThrottle.h"
#include "capture/avilib.h"
#include "gl/GLTestFigures.h"
#include "mapview/TopoGrid.h"
#include "platform/Bitmap.h"
#include "scenefiles/SceneProgress.h"
#include "tracks/GPXReader.h"

#include <QElapsedTimer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

class QDoubleSpinBox;
class QTimer;

namespace kv {

struct TAdaptiveTerrainSource;
struct TConvertProgress;
class TCaptureDlg;
class TGLBaseFrame;
class TGLMesh;
class TGLViewer;
class TLightingDlg;
class TMaterialsDlg;
class TSceneSetDlg;
class TTerrainTextureDlg;
class TTrnMeshDlg;
class TTrnProgressDlg;

// One press of a navigation button, by the increment: the view's base frame moves, turns or
// goes back to its start.
enum TViewStep : uint8_t {
    vsZoomIn,
    vsZoomOut,
    vsPanLeft,
    vsPanRight,
    vsPanUp,
    vsPanDown,
    vsYawRight,
    vsYawLeft,
    vsPitchUp,
    vsPitchDown,
    vsResetScale, // the base frame back to its start
    vsViewAbove,  // pitched 35 degrees and fitted
};

class TModelPage : public QWidget {
    Q_OBJECT

public:
    explicit TModelPage(TPageHost host, QWidget* parent = nullptr);
    ~TModelPage() override;

    TGLViewer& GLViewer() { return *GLViewer_; }
    QTimer& AnimationTimer() { return *AnimationTimer_; }

    // The navigation buttons.
    void Navigate(TViewStep step);
    // "Animate" pressed (the timer turns the base frame) or released; "Stop".
    void Animate(bool down);
    void StopAnimation();
    // "&Test Objects": the page with the figure of that type.
    void ShowTestObject(TSceneType type);
    // "Shading": render mode 0 wire, 1 flat, 2 smooth of the scene's meshes; wire turns the
    // viewer's wire-frame light on.
    void SetShading(int mode);
    void ShowSceneSettings();
    TSceneSetDlg& SceneSetDlg() { return *SceneSetDlg_; }
    // "Set &Terrain Color...", "Set &Base Color...": the colour chooser preset to the mesh's colour.
    void SetTerrainColor();
    void SetBaseColor();
    // "&Lighting...": the modeless lighting dialog on the viewer.
    void ShowLighting();
    TLightingDlg& LightingDlg() { return *LightingDlg_; }
    // "Materials...": the modeless materials dialog on the viewer's objects.
    void ShowMaterials();
    TMaterialsDlg& MaterialsDlg() { return *MaterialsDlg_; }
    // "Special Effects...": the terrain colouring dialog, modal.
    void ShowSpecialEffects();
    TTerrainTextureDlg& TerrainTextureDlg() { return *TerrainTextureDlg_; }

    // The two meshes of the terrain, made at the window's first activation; null before.
    void CreateTerrainObjects();
    TGLMesh* TerrainMesh() const { return TerrainMesh_; }
    TGLMesh* BaseMesh() const { return BaseMesh_; }
    // The meshes the terrain commands (shading, colours, special effects, the overlay) act on:
    // the two terrain meshes, or, when a loaded scene file left them empty, the first two meshes
    // of the base frame after them that have triangles (the scene's terrain and base).
    struct TTerrainTargets {
        TGLMesh* Terrain = nullptr;
        TGLMesh* Base = nullptr;
    };
    TTerrainTargets TerrainTargets() const;

    // "Convert 3D": the conversion settings for the topo grid, then on "Process File" this page
    // with the grid converted into the terrain and base meshes, fitted into the view. An empty
    // grid shows the "No Terrain Loaded" error; a call while a conversion runs does nothing.
    // True when a conversion ran to its end.
    bool RunConversion(const TTopoDocument& topo);
    // "Convert Selection (full resolution)": the box of `dem`'s cells (columns from the west, rows
    // from the north, right and bottom exclusive) meshed adaptively at every cell to the settings
    // dialog's maximum error, with no topo grid between, and shown here fitted. False when the
    // dialog was cancelled or a conversion runs. Throws EKorvelaError for a box with no mesh.
    bool ConvertCellsAdaptively(const TDEMArray& dem, const TCellBox& box);
    // GPS tracks on the converted terrain, as a new line object on its surface (WGS84 moved into the
    // grid's reference system): the number of segments drawn, 0 without a terrain converted here
    // from a grid whose DEM position is known. Every conversion drapes the document's tracks anew.
    int32_t DrapeGPSTracks(const std::vector<TGPSPath>& tracks);
    // The GPS track lines taken out of the scene.
    void RemoveGPSTracks();
    bool Converting() const { return Converting_; }
    // Told when a conversion of `topo` begins (the overlay editor takes its contour interval).
    void SetConversionStarted(std::function<void(const TTopoDocument& topo)> started)
    {
        ConversionStarted_ = std::move(started);
    }
    TTrnMeshDlg& TrnMeshDlg() { return *TrnMeshDlg_; }
    TTrnProgressDlg& TrnProgressDlg() { return *TrnProgressDlg_; }

    // "&Arm AVI Capture...": chooses the movie file and enables the capture button.
    void ArmAVICapture();
    bool CaptureArmed() const { return !ArmedCaptureFile_.empty(); }
    // "&Capture Options...".
    void ShowCaptureOptions();
    TCaptureDlg& CaptureDlg() { return *CaptureDlg_; }
    // The capture button pressed (start) or released (stop; a new file must be armed).
    void CaptureBtnClick(bool down);
    bool CaptureActive() const { return Capture_.Active(); }
    // A movie still being recorded is finished (a failure is printed on stderr): the window
    // calls it as it closes, the page as it goes.
    void FinishCapture() noexcept;
    int32_t CapturedFrames() const { return CaptureThrottle_.FrameCount(); }

    // "&Load Terrain File...": both terrain meshes emptied, the base frame reset, the file's
    // objects appended with rendering suspended, the terrain mesh smoothed, the scene fitted to
    // the view on this page; progress on the progress bar.
    void LoadTerrainFile(const QString& fileName);
    // "Load &X File..." the same way with the X file reader, whose meshes refill the terrain and
    // base meshes first. From the command line (prepare false) the file is read straight into
    // the scene: no progress, no reset, no smoothing, no page change.
    void LoadXFile(const QString& fileName, bool prepare);
    void ChooseTerrainFileToLoad();
    void SaveTerrainFile();
    void ChooseXFileToLoad();
    void SaveXFile();
    // "Export Model...": the meshes as .glb, .obj, .ply or .x by the chosen name.
    void ExportModelFile();

    // The viewer's picture for the image commands (the page comes up first).
    TBitmap Picture();

private:
    void UpdateViewStatistics();
    void ApplyFogSettings();
    void ChooseBackgroundColor();
    void ChooseBackgroundImage();
    void ChooseFogColor();
    void ChooseMeshColor(TGLMesh* mesh);
    void OfferCaptureFrame();
    void EndCapture(const QString& message);
    uint32_t CaptureNow() const;
    TProgressCallback ProgressToBar();
    // After a conversion: the last terrain's track lines replaced by the document's tracks.
    void RedrapeDocumentTracks();
    void ReadIntoScene(const std::function<void(TGLBaseFrame&)>& read, bool prepare, bool resetAfterRead);

    TPageHost Host_;
    TDocument& Document_;
    TGLViewer* GLViewer_ = nullptr;
    QTimer* AnimationTimer_ = nullptr;
    QDoubleSpinBox* IncSpin_ = nullptr;
    TGLMesh* TerrainMesh_ = nullptr;
    TGLMesh* BaseMesh_ = nullptr;

    TSceneSetDlg* SceneSetDlg_ = nullptr;
    TLightingDlg* LightingDlg_ = nullptr;
    TMaterialsDlg* MaterialsDlg_ = nullptr;
    TCaptureDlg* CaptureDlg_ = nullptr;
    TTrnMeshDlg* TrnMeshDlg_ = nullptr;
    TTrnProgressDlg* TrnProgressDlg_ = nullptr;
    TTerrainTextureDlg* TerrainTextureDlg_ = nullptr;

    bool Converting_ = false;
    // Where the last converted grid lies: its DEM cells and header, size, spacings and units.
    void ConvertAdaptive(const TAdaptiveTerrainSource& source, const TConvertProgress& progress);
    // Runs `convert` with the progress window up and the other conversions turned away.
    void WithConvertProgress(const std::function<void(const TConvertProgress&)>& convert);

    struct TConvertedGrid {
        TRect Cells;
        TDEMInfo Info;
        int32_t SourceRows = 0;
        int32_t Cols = 0, Rows = 0;
        double EastSpacing = 0, NorthSpacing = 0, UnitFactor = 1;
    };
    std::optional<TConvertedGrid> Converted_;
    std::function<void(const TTopoDocument&)> ConversionStarted_;

    std::filesystem::path ArmedCaptureFile_; // empty: no capture armed
    TVideoCapture Capture_;
    TCaptureThrottle CaptureThrottle_;
    bool CaptureLimited_ = false;
    QElapsedTimer CaptureClock_;
    TBitmap CapturePicture_; // the viewer's last picture, reused from frame to frame
};

} // namespace kv
