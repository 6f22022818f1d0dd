/*
 * Holds every command of the main window as one constexpr array of TCommandInfo rows. Each row
 * pairs an action name with its caption, hint, enabling need and checkability, plus a plain
 * function pointer that forwards to the window or to one of its pages. Handlers reach their
 * targets only through TForm1's accessors (ModelPage, DEMPage, TopoSheet, Dialogs, ImageOutput,
 * Document), so the table itself keeps no state. MainCommands hands out the whole array in
 * declaration order, and FindCommand looks up a row by name. Rows with no handler, "Reopen1" and
 * "TestObjects1", stand for submenus whose items are rows of their own.
 */
#include "app/KVMainCommands.h"

#include "app/KVDEMPage.h"
#include "app/KVHelp.h"
#include "app/KVImageLib.h"
#include "app/KVMain.h"
#include "app/KVMainDialogs.h"
#include "app/KVModelPage.h"
#include "app/KVTopoSheet.h"

#include <algorithm>
#include <array>

namespace kv {

namespace {

using W = TForm1;

// A template on the view step gives each navigation button a function of its own with no captures.
// A capturing lambda could not convert to the row's plain function pointer, but an instantiation
// such as Navigate<vsZoomIn> can. The unnamed bool is the checked state, which these non-checkable
// buttons ignore.
template <TViewStep Step> void Navigate(TForm1& window, bool)
{
    // The step is fixed when the template is instantiated. For example, the "PanLeftBtn" row ends
    // here as ModelPage().Navigate(vsPanLeft), and "ViewAboveBtn" as Navigate(vsViewAbove).
    window.ModelPage().Navigate(Step);
}

// The 3D page's buttons show symbols and explain themselves by their hints.
constexpr std::array Commands{
    // File menu
    TCommandInfo{"OpenDemFile1", "&Open Dem File...", "", ndIdle, false, [](W& w, bool) { w.ChooseDEMFile(); }},
    TCommandInfo{"Reopen1", "&Reopen", "", ndIdle},
    TCommandInfo{"LoadTerrainFile1", "&Load Terrain File...", "", ndIdle, false,
                 [](W& w, bool) { w.ModelPage().ChooseTerrainFileToLoad(); }},
    TCommandInfo{"SaveTerrainFile1", "&Save Terrain File...", "", ndIdle, false,
                 [](W& w, bool) { w.ModelPage().SaveTerrainFile(); }},
    TCommandInfo{"LoadXFile1", "Load &X File...", "", ndIdle, false,
                 [](W& w, bool) { w.ModelPage().ChooseXFileToLoad(); }},
    TCommandInfo{"SaveXFile1", "S&ave X File...", "", ndIdle, false, [](W& w, bool) { w.ModelPage().SaveXFile(); }},
    TCommandInfo{"ExportModel1", "Export Model...", "Export the meshes for other 3D programs (glTF, OBJ, PLY, X)",
                 ndIdle, false, [](W& w, bool) { w.ModelPage().ExportModelFile(); }},
    TCommandInfo{"AddGPSTrack1", "Add GPS Track...",
                 "Draw a GPX file's tracks over the map, the topo editor and the converted terrain", ndDEM, false,
                 [](W& w, bool) { w.ChooseGPSTrack(); }},
    TCommandInfo{"RemoveGPSTracks1", "Remove GPS Tracks", "Take the GPS tracks off every page", ndDEM, false,
                 [](W& w, bool) { w.RemoveGPSTracks(); }},
    TCommandInfo{"SaveImage1", "Save Image As &Bitmap...", "", ndDEM, false,
                 [](W& w, bool) { w.ImageOutput().SaveImage(); }},
    TCommandInfo{"PrintImage1", "&Print Image...", "", ndDEM, false, [](W& w, bool) { w.ImageOutput().PrintImage(); }},
    TCommandInfo{"ExportGeoTIFF1", "Export &GeoTIFF...", "Save the elevation grid as a GeoTIFF", ndDEM, false,
                 [](W& w, bool) { w.DEMPage().ExportGeoTIFF(); }},
    TCommandInfo{"TestObjects1", "&Test Objects", "", ndNothing},
    TCommandInfo{"SoccerBall1", "&Soccer Ball", "", ndNothing, false,
                 [](W& w, bool) { w.ModelPage().ShowTestObject(stSoccerBall); }},
    TCommandInfo{"Torus1", "&Torus", "", ndNothing, false, [](W& w, bool) { w.ModelPage().ShowTestObject(stTorus); }},
    TCommandInfo{"Exit1", "Exit", "", ndNothing, false, [](W& w, bool) { w.close(); }},
    // Edit menu
    TCommandInfo{"CopyImage1", "&Copy Image", "", ndIdle, false, [](W& w, bool) { w.ImageOutput().CopyImage(); }},
    TCommandInfo{"SetTerrainColor1", "Set &Terrain Color...", "", ndNothing, false,
                 [](W& w, bool) { w.ModelPage().SetTerrainColor(); }},
    TCommandInfo{"SetBaseColor1", "Set &Base Color...", "", ndNothing, false,
                 [](W& w, bool) { w.ModelPage().SetBaseColor(); }},
    TCommandInfo{"ArmAVICapture1", "&Arm AVI Capture...", "", ndNothing, false,
                 [](W& w, bool) { w.ModelPage().ArmAVICapture(); }},
    // DEM menu
    TCommandInfo{"Options2", "&Plot Options...", "", ndIdle, false, [](W& w, bool) { w.DEMPage().ShowPlotOptions(); }},
    TCommandInfo{"DemInfo1", "&Dem Info...", "", ndIdle, false, [](W& w, bool) { w.DEMPage().ShowDemInfo(); }},
    TCommandInfo{"DemErrorInfo1", "Dem &Error Info...", "", ndIdle, false,
                 [](W& w, bool) { w.DEMPage().ShowDemErrors(); }},
    // Terrain menu
    TCommandInfo{"SpecialEffects1", "Special Effects...", "", ndNothing, false,
                 [](W& w, bool) { w.ModelPage().ShowSpecialEffects(); }},
    // Options menu
    TCommandInfo{"SceneSettings1", "&Scene Settings...", "", ndNothing, false,
                 [](W& w, bool) { w.ModelPage().ShowSceneSettings(); }},
    TCommandInfo{"Lighting1", "&Lighting...", "", ndNothing, false, [](W& w, bool) { w.ModelPage().ShowLighting(); }},
    TCommandInfo{"Materials1", "Materials...", "", ndNothing, false, [](W& w, bool) { w.ModelPage().ShowMaterials(); }},
    TCommandInfo{"EnvironmentOptions1", "&Environment Options...", "", ndIdle, false,
                 [](W& w, bool) { w.Dialogs().ShowEnvironmentOptions(); }},
    TCommandInfo{"CaptureOptions1", "&Capture Options...", "", ndNothing, false,
                 [](W& w, bool) { w.ModelPage().ShowCaptureOptions(); }},
    TCommandInfo{"SaveUserDefaults1", "S&ave User Defaults", "", ndNothing, false,
                 [](W& w, bool) { w.Document().SaveUserDefaults(); }},
    // Tools and Help menus
    TCommandInfo{"MergeDEMFiles1", "&Merge DEM Files...", "", ndNothing, false,
                 [](W& w, bool) { w.Dialogs().ShowMerge(); }},
    TCommandInfo{"Contents1", "&Contents", "", ndNothing, false,
                 [](W& w, bool) { w.Dialogs().HelpWindow().ShowContents(); }},
    TCommandInfo{"KeyWordSearch1", "Key Word Search", "", ndNothing, false,
                 [](W& w, bool) { w.Dialogs().HelpWindow().ShowKeywordSearch(QString()); }},
    // "DEM Reader" page
    TCommandInfo{"ReReadBtn", "Redraw", "Redraw Image", ndDEM, false, [](W& w, bool) { w.DEMPage().RedrawImage(); }},
    TCommandInfo{"TopoEditBtn", "Edit", "Edit Selected", ndDEM, false, [](W& w, bool) { w.TopoEdit(); }},
    TCommandInfo{"ConvertFullBtn", "Convert Selection (full resolution)",
                 "Mesh the selected cells adaptively at full resolution, beyond the topo grid's size", ndDEM, false,
                 [](W& w, bool) { w.ConvertSelectionFullResolution(); }},
    TCommandInfo{"SetBoxBtn", "Reset Box", "Reset Selection Box", ndDEM, false,
                 [](W& w, bool) { w.DEMPage().ResetBox(); }},
    // "Topo Editor" page
    TCommandInfo{"ClipArrayBtn", "CropTo Box", "", ndNothing, false, [](W& w, bool) { w.TopoSheet().CropToBox(); }},
    TCommandInfo{"EditGridBtn", " Edit Grid", "Manual Edit", ndNothing, false,
                 [](W& w, bool) { w.TopoSheet().EditGrid(); }},
    TCommandInfo{"ConvertBtn", "Convert 3D", "Convert To 3D Mesh", ndNothing, false,
                 [](W& w, bool) { w.TopoSheet().ConvertGrid(); }},
    TCommandInfo{"FilterBtn", "Filter", "Filter Data", ndNothing, false,
                 [](W& w, bool) { w.TopoSheet().FilterGrid(); }},
    TCommandInfo{"UpdateBtn", "Update", "", ndNothing, false, [](W& w, bool) { w.TopoSheet().UpdateTopoView(); }},
    // "3D Model Editor" page
    TCommandInfo{"ZoomInBtn", "+", "Zoom In", ndNothing, false, Navigate<vsZoomIn>},
    TCommandInfo{"ZoomOutBtn", "−", "", ndNothing, false, Navigate<vsZoomOut>},
    TCommandInfo{"PanLeftBtn", "←", "Pan Left", ndNothing, false, Navigate<vsPanLeft>},
    TCommandInfo{"PanRightBtn", "→", "Pan Right", ndNothing, false, Navigate<vsPanRight>},
    TCommandInfo{"PanUpBtn", "↑", "Pan Up", ndNothing, false, Navigate<vsPanUp>},
    TCommandInfo{"PanDownBtn", "↓", "Pan Down", ndNothing, false, Navigate<vsPanDown>},
    TCommandInfo{"YawRightBtn", "↻", "Yaw Right", ndNothing, false, Navigate<vsYawRight>},
    TCommandInfo{"YawLeftBtn", "↺", "Yaw Left", ndNothing, false, Navigate<vsYawLeft>},
    TCommandInfo{"PitchUpBtn", "⇑", "Pitch Up", ndNothing, false, Navigate<vsPitchUp>},
    TCommandInfo{"PitchDownBtn", "⇓", "Pitch Down", ndNothing, false, Navigate<vsPitchDown>},
    TCommandInfo{"ResetScaleBtn", "1:1", "Reset Scale", ndNothing, false, Navigate<vsResetScale>},
    TCommandInfo{"ViewAboveBtn", "From Above", "View From Above (pitched 35 degrees, fitted)", ndNothing, false,
                 Navigate<vsViewAbove>},
    TCommandInfo{"AnimateBtn", "Animate", "Animate", ndNothing, true,
                 [](W& w, bool down) { w.ModelPage().Animate(down); }},
    TCommandInfo{"StopBtn", "Stop", "Stop Rotations", ndNothing, false,
                 [](W& w, bool) { w.ModelPage().StopAnimation(); }},
    TCommandInfo{"CaptureBtn", "Capture", "Start/Stop Capture", ndArmed, true,
                 [](W& w, bool down) { w.ModelPage().CaptureBtnClick(down); }},
};

} // namespace

// Returns a view over the static array, with no copy. The view stays valid for the whole run
// because Commands has static storage. Its order is the order in which the rows are written above,
// so moving a row changes where the window makes its item.
std::span<const TCommandInfo> MainCommands()
{
    // std::array converts implicitly to a span covering all of its rows.
    return Commands;
}

// A linear search by exact name over every row, comparing string_views by content, so the caller's
// string needs no null terminator. A name that is not in the table yields nullptr, so callers must
// check. If two rows shared a name, the first one in the table would be returned.
const TCommandInfo* FindCommand(std::string_view name)
{
    // Capturing `name` by reference is enough because the predicate runs only inside this call.
    const auto it = std::find_if(Commands.begin(), Commands.end(),
                                 [&](const TCommandInfo& command) { return command.Name == name; });
    // &*it points into the static array, so the returned pointer stays valid after the call
    // returns.
    return it == Commands.end() ? nullptr : &*it;
}

} // namespace kv
