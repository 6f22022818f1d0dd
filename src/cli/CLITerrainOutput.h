#pragma once
// How `convert` writes a converted terrain, whichever mesh it is (the even grid or the adaptive
// one): a printable solid, or the scene's terrain and base meshes in a model or scene file, and the
// scene drawn when asked; all files as one batch.

#include "gl/GLCamera.h"
#include "gl/GLFrame.h"
#include "terrain/KVOpenGL.h"
#include "terrain/PrintSurface.h"
#include "terrain/STLWriter.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace kv::cli {

struct TTerrainBuild {
    int32_t Cols = 0; // the cells converted
    int32_t Rows = 0;
    // What the output lines add after the cells: the measured errors, or nothing.
    std::string Fidelity;
    // The printable solid and what the output line says of it.
    std::function<std::pair<TPrintSolid, std::string>()> Solid;
    // The solid's top before it is closed (for cutting into tiles), and what the output line says of it.
    std::function<std::pair<TPrintSurface, std::string>()> Surface;
    // Fills the scene's terrain and base meshes (made by CreateTerrainObjects), drape included.
    std::function<void(TGLBaseFrame& scene, const TTerrainObjects& objects)> Scene;
};

// How the scene's terrain is coloured before anything is written or drawn: the conversion's one
// colour, "Color Faces" by height with the depth bar's start, or "Color By Slope".
enum TTerrainColoring : uint8_t { tcUniform, tcDepth, tcSlope };

struct TOutputRequest {
    std::optional<std::string> Render;
    TViewDirection View = vdOblique;
    TTerrainColoring Coloring = tcUniform;
    // The solid's unit as 3MF names it: "millimeter" for a print size, else "meter".
    std::string SolidUnit = "meter";
    // Tiles of the printed solid: columns (west to east) and rows (north to south).
    int32_t TileColumns = 1;
    int32_t TileRows = 1;
    // The printer's bed, width and depth in millimetres: tiles (or the whole solid) must fit it.
    std::optional<std::pair<double, double>> BedMM;
};

// Writes OUT (.stl: the solid; .3mf: the solid with the scene's colours; any other model format:
// the scene) and, when asked, the drawing of the scene, as one batch; then prints one line per file.
void WriteTerrainOutputs(const TTerrainBuild& build, const std::filesystem::path& out, const TOutputRequest& request);

} // namespace kv::cli
