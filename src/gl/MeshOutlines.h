#pragma once
// The lines that draw faces' outlines with every shared edge once.
//
// A face's outline is three lines, corner 0 to 1, 1 to 2 and 2 to 0, so an edge that two faces
// share is drawn twice, once each way. Drawn alike (one colour, the depth test on), the second
// drawing can add only pixels at the line's ends: OpenGL's diamond-exit rule fills the pixel a
// line starts in when the start lies inside that pixel's diamond, never the one it ends in when
// the end does. Each edge is kept as the first face to reach it draws it, so every corner still
// starts a line: the first face with a corner cannot meet its edge out of that corner again.
// That fills the same pixels with half the lines, but for a few pixels near line ends where a
// rasterizer places the ends by their direction (Mesa's llvmpipe: 7 of 76,800 pixels of a 60 x 60
// grid, each within 2.5 pixels of a corner).

#include <cstdint>
#include <span>
#include <vector>

namespace kv {

// Appends to `lines` (two indices a line) the edges of `faces`, each once, in the order and
// direction of the first face's outline that reaches it. A face's corners are its three entries
// in `faceCorners`; faces beyond it are left out.
void AppendUniqueOutlines(std::span<const uint32_t> faceCorners, std::span<const int32_t> faces,
                          std::vector<uint32_t>& lines);

} // namespace kv
