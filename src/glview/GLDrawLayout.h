#pragma once
// The order a mesh's faces take in the viewer's element buffer, and the stretches of it that
// frustum culling draws or skips. Every face the culling grid files is in exactly one stretch.
//
// The grid's own order (the cells layer by layer from the lowest, then every straddler) scatters
// a terrain: each layer of cells holds faces from all over the surface, and the straddlers (on a
// terrain, every slope that crosses a layer) come last, from everywhere again. Drawn that way,
// Mesa (llvmpipe) took about a fifth more time a frame than drawing the same faces in the mesh's
// own order, which follows the surface row by row. Where the order cannot change the picture,
// each stretch is therefore one column of cells (all heights of one x, y cell) with the
// straddlers whose first corner lies in it, in the mesh's order; the stretch's box holds the
// column's cells and those straddlers, so culling it hides nothing that could show.

#include "gl/GLMesh.h"
#include "gl/GLMeshArrays.h"
#include "gl/GLOctTree.h"
#include "gl/Vector.h"

#include <cstdint>
#include <vector>

namespace kv {

struct TMeshDrawLayout {
    // Faces [First, First + Count) of Faces, all inside the box.
    struct TStretch {
        Vector3D Min;
        Vector3D Max;
        uint32_t First = 0;
        uint32_t Count = 0;
    };
    std::vector<int32_t> Faces;
    std::vector<TStretch> Stretches;
};

// Whether the order of the mesh's faces can change what it draws, as far as the data shows: it
// does with blending or without the depth test, and in wire mode when faces differ in colour (a
// shared edge is drawn by both faces, and at equal depth the first one drawn keeps the pixel).
// Filled opaque faces with the depth test tie only where they overlap at exactly the same depth.
bool DrawOrderMatters(const TGLMesh& mesh, const TMeshIndexedArrays& arrays);

// The layout of the faces the mesh's grid files (call after the mesh's PrepareDraw). With
// `byColumns`, column by column as described above; without, the grid's order
// (TOctTree::AllItems), a stretch for each cell and the straddlers last in the box of the whole
// grid. Faces the arrays lack are left out.
TMeshDrawLayout LayoutMeshFaces(const TGLMesh& mesh, const TMeshIndexedArrays& arrays, bool byColumns);

// The stretches whose boxes may show in the frustum, in order, touching ones joined (positions in
// the layout's Faces). `runs` is kept by the caller from frame to frame.
void VisibleStretches(const std::vector<TMeshDrawLayout::TStretch>& stretches, const TFrustum& frustum,
                      std::vector<TOctTree::TItemRun>& runs);

} // namespace kv
