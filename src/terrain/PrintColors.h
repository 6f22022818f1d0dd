#pragma once
// The colours a coloured print takes from the scene: what the viewer shows on each terrain triangle.

#include "gl/GLMesh.h"

#include <vector>

namespace kv {

// One entry per triangle of the mesh, the colour of each corner (red in the low byte): the corner
// colours; or, for a mesh drawn with a picture of its own (a drape, the height ramp), the picture's
// pixel under the triangle's centre on all three corners.
std::vector<TColorTriple> PrintedTriangleColors(const TGLMesh& mesh);

} // namespace kv
