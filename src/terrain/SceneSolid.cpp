/*
 * Turns the viewer's terrain mesh into a closed, coloured 3MF print. WriteScene3MF requires both
 * meshes to have triangles. It takes the floor as the lowest base vertex and requires every
 * terrain vertex to lie above it. It then closes SceneTerrainSurface's result with CloseSurface
 * and hands the solid and its colours to Write3MFFile. SceneTerrainSurface reads the mesh as
 * separate corner triples, turns the axes, and merges corners with equal coordinates into shared
 * vertices.
 */
#include "terrain/SceneSolid.h"

#include "platform/KVError.h"
#include "terrain/PrintColors.h"
#include "terrain/ThreeMFWriter.h"
#include "terrain/detail/CornerKey.h"

#include <algorithm>
#include <unordered_map>

namespace kv {

TPrintSurface SceneTerrainSurface(const TGLMesh& terrain, double floorY)
{
    TPrintSurface surface;
    std::unordered_map<detail::TCornerKey, uint32_t, detail::TCornerHash> index;
    const int32_t corners = terrain.Vertices.Count();
    index.reserve(size_t(corners));
    surface.Triangles.reserve(size_t(corners));
    // Trailing corners that do not make a whole triangle are dropped; with 10 corners, 9 are read.
    for (int32_t k = 0; k < corners - corners % 3; ++k) {
        const Vector3D v = terrain.Vertices.Get(k);
        // The scene's (x, y up, z south) is the solid's (x, y north, z up): a turn, so faces keep
        // their winding.
        const float x = float(v.x), y = float(-v.z), z = float(v.y - floorY);
        // index.size() before the insert is the next free vertex number, so vertices are numbered
        // in the order they are first seen.
        const auto [it, added] = index.try_emplace(detail::CornerKey(x, y, z), uint32_t(index.size()));
        if (added)
            surface.Vertices.insert(surface.Vertices.end(), {x + 0.0f, y + 0.0f, z + 0.0f});
        surface.Triangles.push_back(it->second);
    }
    // Every triangle keeps its own mesh index as its source, which links it to the scene's
    // per-triangle colours.
    surface.Source.resize(surface.TriangleCount());
    for (size_t t = 0; t < surface.Source.size(); ++t)
        surface.Source[t] = int32_t(t);
    return surface;
}

void WriteScene3MF(const TGLMesh& terrainMesh, const TGLMesh& baseMesh, const std::filesystem::path& fileName,
                   std::string_view unit)
{
    const TGLMesh* terrain = &terrainMesh;
    const TGLMesh* base = &baseMesh;
    if (terrain->TriangleCount() == 0)
        throw EKorvelaError("A 3MF print needs a converted terrain in the scene; convert a box of the map first.");
    if (base->TriangleCount() == 0)
        throw EKorvelaError("A 3MF print needs the terrain's base; convert with the base drawn.");
    // The lowest base vertex sets the floor height, so the solid's z = 0 lies there.
    double floorY = base->Vertices.Get(0).y;
    for (int32_t k = 1; k < base->Vertices.Count(); ++k)
        floorY = std::min(floorY, base->Vertices.Get(k).y);
    double lowestTop = terrain->Vertices.Get(0).y;
    for (int32_t k = 1; k < terrain->Vertices.Count(); ++k)
        lowestTop = std::min(lowestTop, terrain->Vertices.Get(k).y);
    // Equal heights, and NaN, fail this test too, so the top never touches the floor.
    if (!(lowestTop > floorY))
        throw EKorvelaError("A 3MF print needs a base under the whole terrain; this scene's base is not below it.");
    const TPrintSolid solid = CloseSurface(SceneTerrainSurface(*terrain, floorY));
    const T3MFPart parts[] = {
        {"Terrain", &solid, SolidColors(solid, PrintedTriangleColors(*terrain), base->GetColor())}};
    Write3MFFile(fileName, parts, unit);
}

} // namespace kv
