#pragma once
// The window's printed solid: the scene's terrain mesh closed down to the floor of its base mesh,
// in the scene's own lengths, with the colours the viewer shows. The scene is Y up with
// north towards -Z; the solid is Z up with north towards +Y, its floor at z = 0.

#include "gl/GLFrame.h"
#include "terrain/PrintSurface.h"

#include <filesystem>
#include <string_view>

namespace kv {

// The terrain mesh's triangles as a print surface over the floor at scene height floorY; corners
// equal to the bit become one vertex; triangle k keeps k as its source.
TPrintSurface SceneTerrainSurface(const TGLMesh& terrain, double floorY);

// Writes the terrain as a coloured 3MF solid over the base's floor; `unit` names the scene's length
// (3MF's "meter" or "foot"). Throws EKorvelaError when there is no terrain, or no base under it.
void WriteScene3MF(const TGLMesh& terrain, const TGLMesh& base, const std::filesystem::path& fileName,
                   std::string_view unit);

} // namespace kv
