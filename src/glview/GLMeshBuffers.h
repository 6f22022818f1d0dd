#pragma once
// Buffer objects holding meshes' shared vertices and the indices of every face the culling grid
// files, laid out in stretches that culling draws or skips (GLDrawLayout), in the OpenGL context,
// uploaded once per fold (TMeshIndexedArrays::Serial), grid (TGLMesh::GridSerial) and layout.
// Drawn from client memory instead, Mesa copies every vertex the indices reach and the indices
// themselves into a fresh upload buffer each frame; from buffer objects a frame hands over
// nothing: the visible stretches are drawn from the element buffer. A context without buffer
// objects, or one that cannot hold the data, gets no buffer and the mesh is drawn from client
// arrays. Every call needs the viewer's context current; buffers of meshes that left the scene are
// deleted at the next Collect.

#include "gl/GLMesh.h"
#include "glview/GLDrawLayout.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

class QOpenGLFunctions;

namespace kv {

// Where a mesh's data sits in its array buffer (byte offsets) and its element buffer.
struct TGLMeshBuffer {
    uint64_t Serial = 0;
    uint64_t GridSerial = 0;
    bool Edges = false;
    // The faces are laid out by columns of cells (GLDrawLayout), not in the grid's order.
    bool Reordered = false;
    uint32_t ArrayBuffer = 0;
    uint32_t ElementBuffer = 0;
    // The element buffer holds every face the grid files, in the layout's order, as triangles or
    // (Edges) outlines; where the order cannot matter, each edge a stretch's faces share is in
    // it once (MeshOutlines). The layout's stretches, in indices of the element buffer.
    std::vector<TMeshDrawLayout::TStretch> Stretches;
    size_t NormalsAt = 0;
    size_t ColorsAt = 0;
    size_t TexCoordsAt = 0;
};

class TGLMeshBuffers {
public:
    // The buffers holding `mesh`'s folded arrays (uploaded first when they hold another fold,
    // grid or layout), with every face's triangle or, with `edges`, its outline in the element
    // buffer, laid out by columns of cells unless the order matters (DrawOrderMatters);
    // nullptr when the context has no buffer objects or refused the data, or when the grid files
    // a face the arrays lack. Call after the mesh's PrepareDraw.
    const TGLMeshBuffer* Upload(TGLMesh& mesh, bool edges);
    // Binds `buffer`'s array and element buffers, or unbinds both for nullptr.
    void Bind(const TGLMeshBuffer* buffer);
    // Deletes the buffers of owners that are not among `objects`.
    void Collect(const std::vector<TGLObject*>& objects);
    // Deletes every buffer (the context goes).
    void FreeAll();
    // How many indices a frame hands to the rasterizer at a time (glFlush after each batch), or 0
    // for all at once. Mesa's software rasterizer (llvmpipe) bins a whole scene's triangles on
    // the drawing thread before its rasterizer threads start; handed over in batches, the binning
    // of one batch runs beside the rasterizing of the ones before, and each batch's bins are
    // still in the cache when they are rasterized. A frame of 500,000 triangles took a fifth less
    // time. A hardware driver gets no batches: on a tiling GPU a flush can end the render pass.
    // Asked of the current context once, until FreeAll.
    size_t IndicesPerFlush();
    // Batches of `indices` whatever the renderer (0: none), until FreeAll; rounded down to whole
    // triangles and lines (a multiple of 6), so that no batch splits one.
    void SetIndicesPerFlush(size_t indices) { IndicesPerFlush_ = indices - indices % 6; }

private:
    QOpenGLFunctions* Functions();
    void Delete(TGLMeshBuffer& buffer);

    std::unordered_map<const TGLObject*, TGLMeshBuffer> Buffers_;
    std::optional<size_t> IndicesPerFlush_;
};

} // namespace kv
