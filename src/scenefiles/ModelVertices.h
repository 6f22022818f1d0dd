#pragma once
// A mesh as the model writers lay it out: a list of distinct vertices and three vertex numbers a
// face. The engine keeps every triangle's own three corners; corners become one vertex when all
// that is written for them is the same (position, normal, texture coordinates and colour, in the
// single precision the files hold). A smooth surface so shares every vertex, and a vertex splits
// only where its faces differ in something.
//
// What each corner carries follows the viewer's drawing: a smooth mesh the corner's vertex normal
// and own colour; a flat one its face's normal and colour (the first corner's). Every normal is
// unit length and on the front side of its triangle, the side its counter-clockwise winding
// faces: a face normal comes from the winding itself, and a vertex normal that is missing, zero
// or facing away gives way to it.

#include "gl/GLMesh.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace kv {

struct TModelVertexOptions {
    // A flat mesh's vertices carry its faces' normals, so each face plane keeps its own corners.
    // Without, a flat mesh has no normals (glTF then shades it flat by itself) and shares its
    // corners as a smooth one does.
    bool FlatNormals = true;
    // A textured mesh's coordinates (ExportedTexCoords) are part of its vertices.
    bool TexCoords = true;
    // The coordinates' t counts down from the picture's top row (glTF's v) instead of up.
    bool TexCoordsDown = false;
};

// One vertex as the files hold it; the fields a mesh's vertices leave out are zero.
struct TModelVertex {
    float Position[3];
    float Normal[3];   // unit length
    float TexCoord[2]; // s, t
    uint32_t Color;    // red in the low byte, no alpha
};

struct TModelMesh {
    std::vector<TModelVertex> Vertices;
    bool HasNormals = false;
    bool HasTexCoords = false; // drawn with a picture and coordinates of its own
    // Every vertex has the same colour (also true of a mesh without faces): Color.
    bool OneColor = true;
    uint32_t Color = 0xFFFFFF;
    std::vector<uint32_t> Indices; // three a face, in the faces' order and their corners' order

    size_t VertexCount() const { return Vertices.size(); }
    size_t FaceCount() const { return Indices.size() / 3; }
};

// The mesh's faces as distinct vertices. Throws EKorvelaError beyond 32-bit vertex numbers.
TModelMesh ModelMesh(const TGLMesh& mesh, const TModelVertexOptions& options = {});

// The colour every corner of the mesh is drawn with (red in the low byte), or none when they
// differ; white for a mesh without faces.
std::optional<uint32_t> MeshOneColor(const TGLMesh& mesh);

} // namespace kv
