#pragma once
// Exports of the meshes held directly in a base frame's mesh list for today's 3D tools, each mesh
// in its own coordinates (the scene is Y up and counter-clockwise faces face the viewer, as
// these formats want; lengths are the scene's, in single precision):
// - Wavefront .obj with a .mtl beside it: one object and one material per mesh, vertex colours
//   after the positions (the extension Blender, MeshLab and assimp read) when a mesh has more
//   than one colour, else the colour as the material's Kd; normals; a textured mesh's
//   coordinates as vt lines and its picture as a PNG file beside the model (map_Kd);
// - binary little-endian .ply: positions, normals, one face list; 8-bit vertex colours when the
//   model has more than one colour, else its colour as a single "color" record after the faces;
// - glTF 2.0 binary .glb: one node, mesh and material per mesh with positions (and their
//   bounds), unit normals of smooth meshes (glTF shades a mesh without them flat), a base colour
//   factor or, for a mesh of many colours, vertex colours; 16-bit indices up to 65,535
//   vertices, 32-bit beyond; a textured mesh also with TEXCOORD_0 and its picture, embedded as
//   PNG, as its base colour texture; each line object of the base frame (a GPS track) as a
//   primitive of lines with its segments' colours.
// Textured means drawn with a picture and coordinates of its own (see ExportedTexCoords); the
// coordinates are those the viewer draws with.
// Each mesh is written as a list of distinct vertices and three vertex numbers a face (see
// ModelMesh): a smooth surface shares its vertices, a flat mesh keeps each face plane's corners
// apart in .obj and .ply for its normals. Empty meshes are left out. Every file is built in
// memory and saved atomically.

#include "gl/GLFrame.h"

#include <filesystem>
#include <string>

namespace kv {

enum TModelFormat : uint8_t { mfOBJ, mfPLY, mfGLB, mfX, mfXML, mfUnknown };

// By extension, ignoring letter case: .obj, .ply, .glb, .x, .txml.
TModelFormat ModelFormatOf(const std::filesystem::path& fileName);

// The .obj text; `materialFile` is the name the mtllib line gives.
std::string OBJModelText(const TGLFrame& baseFrame, const std::string& materialFile);
// The .mtl text; a textured mesh's material names its picture file (see TexturePictureFile) of
// the model file `modelFile`.
std::string MTLText(const TGLFrame& baseFrame, const std::filesystem::path& modelFile = {});
std::string PLYModelData(const TGLFrame& baseFrame);
std::string GLBModelData(const TGLFrame& baseFrame);

// Writes `fileName` in the format its extension names (.x and .txml included); the .obj export
// also writes the .mtl of the same name. Throws EKorvelaError for any other extension.
void ExportModel(const TGLFrame& baseFrame, const std::filesystem::path& fileName);

} // namespace kv
