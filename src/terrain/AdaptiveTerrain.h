#pragma once
// An adaptive mesh in the terrain scene: its surface in the terrain mesh and a base under it in the
// base mesh, placed exactly as the even conversion places a grid sample (X east and Z south about
// the grid's middle, Y up about the middle of the elevation range, heights exaggerated, every
// coordinate times the working-unit factor). So the overlay's planar drape, the scene-file writers
// and the model exports take an adaptive terrain as they take an even one.
//
// The base is a wall down from every boundary edge of the mesh (the grid's border and the rims of
// void holes) and a floor facing down: two triangles under the whole box, as the even base's, when
// the mesh covers its box; otherwise the surface's own triangles flattened, so holes stay open.

#include "terrain/AdaptiveMesh.h"
#include "terrain/KVMesh.h"
#include "terrain/MeshError.h"

#include <cstdint>

namespace kv {

// A raster to mesh adaptively and how the scene places it.
struct TAdaptiveTerrainSource {
    TElevationGridView Grid;    // heights in metres; voids NaN
    double EastSpacing = 10.0;  // metres between columns
    double NorthSpacing = 10.0; // metres between rows
    double UnitFactor = 1.0;    // the working-unit factor
};

// The lowest and highest valid height of the raster.
TElevationExtents RasterExtents(const TElevationGridView& grid);

// The live topo grid as a raster in metres (the grid's unit converted by the source's factor),
// voids (values at or below the void limit) NaN: what the window meshes adaptively.
TElevationRaster ElevationRasterFromTopo(const TTerrainSource& source);

// The scene position of a vertex on the surface and of the base corner under it.
struct TAdaptiveGeometry {
    int32_t Width = 0; // the raster's size
    int32_t Height = 0;
    double EastSpacing = 10.0;
    double NorthSpacing = 10.0;
    double UnitFactor = 1.0;
    double Exaggeration = 2.0;
    TElevationExtents Extents;
    double BaseDepth = 0.0; // metres below the lowest valid height

    Vector3D Top(const TGridVertex& v) const;
    Vector3D Bottom(const TGridVertex& v) const;
};
TAdaptiveGeometry AdaptiveGeometry(const TAdaptiveTerrainSource& source, const TTerrainSettings& settings);

// Appends the surface's triangles in the mesh's order and winding (counter-clockwise from above).
void AddAdaptiveSurface(const TAdaptiveMesh& mesh, const TAdaptiveGeometry& geometry, TGLMesh& terrain);
// Appends the base: the floor, then the walls, all facing out.
void AddAdaptiveBase(const TAdaptiveMesh& mesh, const TAdaptiveGeometry& geometry, TGLMesh& base);

// Empties both meshes and fills them from an adaptive mesh of the source: the base (when the
// settings draw it), the surface, then the surface's vertex normals smoothed at 89 degrees over the
// corners of each vertex (known from the mesh, no sorting), so the viewer folds them back into
// the mesh's shared vertices. Throws EKorvelaError, touching nothing, for an empty mesh.
void FillAdaptiveTerrain(const TAdaptiveMesh& mesh, const TAdaptiveTerrainSource& source,
                         const TTerrainSettings& settings, TGLMesh& terrain, TGLMesh& base,
                         const TConvertProgress& progress = {});

// What an adaptive conversion made: the surface's triangles and vertices, and its measured
// errors against the raster (metres).
struct TAdaptiveTerrainResult {
    int64_t Triangles = 0;
    int64_t Vertices = 0;
    TMeshErrorReport Error;
};

inline constexpr const char* EmptyAdaptiveMeshMessage =
    "The adaptive mesh has no triangle: the grid needs at least 2 x 2 samples with data side by side.";

// BuildAdaptiveMesh to the limits (metres), MeasureMeshError, then FillAdaptiveTerrain. Throws
// EKorvelaError before anything is emptied when the raster holds no valid sample
// (NoValidSampleMessage) or the mesh is empty.
TAdaptiveTerrainResult ConvertAdaptiveTerrain(const TAdaptiveTerrainSource& source, const TTerrainSettings& settings,
                                              const TAdaptiveLimits& limits, TGLMesh& terrain, TGLMesh& base,
                                              const TConvertProgress& progress = {});

} // namespace kv
