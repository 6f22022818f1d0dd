/*
 * Keeps one pair of OpenGL buffers per mesh, keyed by the object's address. The array buffer holds
 * positions, normals, optional colours and texture coordinates end to end; the element buffer
 * holds indices in the draw layout's order. Upload reuses a pair while the arrays' serial, the
 * grid serial, the edges flag and the reorder choice all match; otherwise it rebuilds the pair, or
 * returns null when the mesh must be drawn from client memory. Every GL call depends on Functions,
 * which yields null when no current context offers buffers.
 */
#include "glview/GLMeshBuffers.h"

#include "gl/GLObject.h"
#include "gl/MeshOutlines.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <limits>
#include <span>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace kv {

namespace {

template <typename T> size_t Bytes(const std::vector<T>& values)
{
    return values.size() * sizeof(T);
}

} // namespace

QOpenGLFunctions* TGLMeshBuffers::Functions()
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context)
        return nullptr;
    QOpenGLFunctions* f = context->functions();
    return f->hasOpenGLFeature(QOpenGLFunctions::Buffers) ? f : nullptr;
}

// The names are deleted only when a context can take them, but the record is reset either way.
void TGLMeshBuffers::Delete(TGLMeshBuffer& buffer)
{
    QOpenGLFunctions* f = Functions();
    if (f) {
        const GLuint names[2] = {buffer.ArrayBuffer, buffer.ElementBuffer};
        f->glDeleteBuffers(2, names);
    }
    buffer = {};
}

const TGLMeshBuffer* TGLMeshBuffers::Upload(TGLMesh& mesh, bool edges)
{
    const TMeshIndexedArrays& arrays = mesh.IndexedArrays();
    const TGLObject* owner = &mesh;
    const auto found = Buffers_.find(owner);
    const bool reorder = !DrawOrderMatters(mesh, arrays);
    if (found != Buffers_.end() && found->second.Serial == arrays.Serial &&
        found->second.GridSerial == mesh.GridSerial() && found->second.Edges == edges &&
        found->second.Reordered == reorder)
        return &found->second;
    QOpenGLFunctions* f = Functions();
    if (!f)
        return nullptr;
    TMeshDrawLayout layout = LayoutMeshFaces(mesh, arrays, reorder);
    // A face the arrays lack would be missing from the buffers: drawn from client memory, the
    // grid's faces are listed as they are.
    if (layout.Faces.size() != mesh.OctTree.AllItems().size())
        return nullptr;
    std::vector<uint32_t> indices;
    std::vector<TMeshDrawLayout::TStretch> stretches = std::move(layout.Stretches);
    if (edges && reorder) {
        // The lines are alike: each edge once in each stretch, which culling draws or skips whole.
        indices.reserve(4 * layout.Faces.size());
        for (TMeshDrawLayout::TStretch& s : stretches) {
            const size_t first = indices.size();
            // Outlines are made per stretch, so an edge shared by two stretches is listed in both.
            // First and Count change from face positions to index positions.
            AppendUniqueOutlines(arrays.FaceCorners, std::span(layout.Faces).subspan(s.First, s.Count), indices);
            s.First = static_cast<uint32_t>(first);
            s.Count = static_cast<uint32_t>(indices.size() - first);
        }
    } else {
        FaceIndices(arrays, layout.Faces, edges, indices);
        const uint32_t perFace = edges ? 6 : 3;
        for (TMeshDrawLayout::TStretch& s : stretches) {
            // With edges, a stretch of First 10, Count 4 becomes First 60, Count 24.
            s.First *= perFace;
            s.Count *= perFace;
        }
    }
    // Stretches count in 32-bit indices; a mesh beyond them is drawn from client memory.
    if (indices.size() > std::numeric_limits<uint32_t>::max())
        return nullptr;
    // Names are generated once per mesh and reused by later uploads.
    TGLMeshBuffer& b = Buffers_[owner];
    if (b.ArrayBuffer == 0) {
        GLuint names[2] = {0, 0};
        f->glGenBuffers(2, names);
        b.ArrayBuffer = names[0];
        b.ElementBuffer = names[1];
    }
    const size_t colors = arrays.OneColor ? 0 : Bytes(arrays.Shared.Colors);
    b.NormalsAt = Bytes(arrays.Positions);
    b.ColorsAt = b.NormalsAt + Bytes(arrays.Normals);
    // Each section follows the one before. Positions of 1,200 bytes, normals of 1,200 and colours
    // of 400 put normals at 1,200, colours at 2,400 and texture coordinates at 2,800.
    b.TexCoordsAt = b.ColorsAt + colors;
    const size_t total = b.TexCoordsAt + Bytes(arrays.TexCoords);

    // An error left by someone else is not this upload's.
    while (glGetError() != GL_NO_ERROR) {
    }
    f->glBindBuffer(GL_ARRAY_BUFFER, b.ArrayBuffer);
    f->glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(total), nullptr, GL_STATIC_DRAW);
    const auto put = [&](size_t at, size_t size, const void* data) {
        if (size > 0)
            f->glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(at), static_cast<GLsizeiptr>(size), data);
    };
    put(0, Bytes(arrays.Positions), arrays.Positions.data());
    put(b.NormalsAt, Bytes(arrays.Normals), arrays.Normals.data());
    put(b.ColorsAt, colors, arrays.Shared.Colors.data());
    put(b.TexCoordsAt, Bytes(arrays.TexCoords), arrays.TexCoords.data());
    f->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.ElementBuffer);
    f->glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(Bytes(indices)), indices.data(), GL_STATIC_DRAW);
    // Unbinding both buffers means later client-memory drawing reads from pointers rather than
    // from these buffers.
    f->glBindBuffer(GL_ARRAY_BUFFER, 0);
    f->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    if (glGetError() != GL_NO_ERROR) {
        // Most likely out of memory: the mesh is drawn from client memory.
        Delete(b);
        Buffers_.erase(owner);
        return nullptr;
    }
    b.Serial = arrays.Serial;
    b.GridSerial = mesh.GridSerial();
    b.Edges = edges;
    b.Reordered = reorder;
    b.Stretches = std::move(stretches);
    return &b;
}

void TGLMeshBuffers::Bind(const TGLMeshBuffer* buffer)
{
    QOpenGLFunctions* f = Functions();
    if (!f)
        return;
    // A null buffer binds 0 to both targets, returning drawing to client memory.
    f->glBindBuffer(GL_ARRAY_BUFFER, buffer ? buffer->ArrayBuffer : 0);
    f->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer ? buffer->ElementBuffer : 0);
}

void TGLMeshBuffers::Collect(const std::vector<TGLObject*>& objects)
{
    if (Buffers_.empty())
        return;
    const std::unordered_set<const TGLObject*> live(objects.begin(), objects.end());
    for (auto it = Buffers_.begin(); it != Buffers_.end();) {
        // Any owner not in objects has its buffers deleted and its entry erased.
        if (live.count(it->first)) {
            ++it;
            continue;
        }
        Delete(it->second);
        it = Buffers_.erase(it);
    }
}

void TGLMeshBuffers::FreeAll()
{
    for (auto& [owner, buffer] : Buffers_)
        Delete(buffer);
    Buffers_.clear();
    // Clearing the cached batch size makes the next call ask the renderer again.
    IndicesPerFlush_.reset();
}

size_t TGLMeshBuffers::IndicesPerFlush()
{
    if (!IndicesPerFlush_) {
        // Batches of 8,000 to 32,000 triangles all gave the same gain; fewer than 4,000 lost some.
        constexpr size_t softwareBatch = 3 * 16384;
        // 49,152 indices end on a whole face both as triangles (3 indices each) and as outlines (6
        // indices each).
        static_assert(softwareBatch % 6 == 0, "whole triangles and lines");
        const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        IndicesPerFlush_ =
            renderer && std::string_view(renderer).find("llvmpipe") != std::string_view::npos ? softwareBatch : 0;
    }
    return *IndicesPerFlush_;
}

} // namespace kv
