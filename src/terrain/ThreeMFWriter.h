#pragma once
// Print-ready solids as a 3MF package, the slicers' own format: a zip of the model XML and the
// two files every package carries (content types and relationships). Unlike STL it names its
// unit and holds colours: one colour group of the materials extension, each triangle with the
// colour of each corner (p1, and p2 and p3 where the corners differ). Each part is one object
// with its own build item, in place. Corners equal to the bit become one vertex, so a closed
// solid is a closed 3MF mesh.

#include "gl/GLMesh.h"
#include "terrain/STLWriter.h"

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

struct T3MFPart {
    std::string Name;
    const TPrintSolid* Solid = nullptr;
    // One per triangle of the solid (red in the low byte); empty for a part without colours.
    std::vector<TColorTriple> Colors;
};

// `unit` is one of 3MF's unit names: "millimeter", "meter", "foot", ... Throws EKorvelaError when
// a part's colours do not match its triangles or the package would reach 4 GB.
std::string ThreeMFBytes(std::span<const T3MFPart> parts, std::string_view unit);

// ThreeMFBytes saved through WriteFileAtomically.
void Write3MFFile(const std::filesystem::path& fileName, std::span<const T3MFPart> parts, std::string_view unit);

// A solid's colours: each triangle's Source picks its entry of `surface` (PrintedTriangleColors of
// the scene's terrain), the walls and the floor take `base`. Throws EKorvelaError when a source lies
// outside `surface` (the solid was not built from that terrain).
std::vector<TColorTriple> SolidColors(const TPrintSolid& solid, std::span<const TColorTriple> surface, uint32_t base);

} // namespace kv
