#include "scenefiles/ModelVertices.h"

#include "ModelVertexTable.h"
#include "platform/KVError.h"
#include "scenefiles/ModelTextures.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kv {

namespace {

static_assert(sizeof(TModelVertex) == 9 * sizeof(uint32_t), "a vertex is hashed and compared as nine words");

uint64_t KeyHash(const TModelVertex& key)
{
    uint32_t words[9];
    std::memcpy(words, &key, sizeof words);
    uint64_t hash = 0x243F6A8885A308D3ull;
    for (int i = 0; i < 8; i += 2)
        hash = HashMixIn(hash, uint64_t{words[i]} | uint64_t{words[i + 1]} << 32);
    return HashMixIn(hash, words[8]);
}

double Length(const Vector3D& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// The unit vector along v, or none when v is zero or not finite.
std::optional<Vector3D> Unit(const Vector3D& v)
{
    const double length = Length(v);
    if (!(length > 0) || !std::isfinite(length))
        return std::nullopt;
    return Vector3D{v.x / length, v.y / length, v.z / length};
}

// The side the corners' counter-clockwise winding faces; a face without area has no winding and
// takes its stored normal, else up.
Vector3D FaceNormal(const TGLMesh& mesh, size_t face, const Vector3D& p0, const Vector3D& p1, const Vector3D& p2)
{
    const Vector3D a{p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
    const Vector3D b{p2.x - p0.x, p2.y - p0.y, p2.z - p0.z};
    if (const auto winding = Unit({a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}))
        return *winding;
    if (face < size_t(mesh.FaceNormals.Count()))
        if (const auto stored = Unit(mesh.FaceNormals.Get(int32_t(face))))
            return *stored;
    return {0, 1, 0};
}

// The colour the viewer draws the corner with: a smooth mesh's corners their own, a flat or wire
// mesh's the face's first; white for a face whose colours are missing.
uint32_t CornerColor(std::span<const TColorTriple> colors, bool perCorner, size_t face, int corner)
{
    return face < colors.size() ? colors[face].Color[perCorner ? corner : 0] & 0xFFFFFFu : 0xFFFFFFu;
}

} // namespace

std::optional<uint32_t> MeshOneColor(const TGLMesh& mesh)
{
    const size_t faces = size_t(mesh.FaceCount());
    const std::span<const TColorTriple> colors = mesh.FaceColor.Items();
    const bool perCorner = mesh.RenderMode() == rmSmooth;
    if (faces == 0)
        return 0xFFFFFFu;
    const uint32_t first = CornerColor(colors, perCorner, 0, 0);
    for (size_t f = 0; f < faces; ++f)
        for (int k = 0; k < (perCorner ? 3 : 1); ++k)
            if (CornerColor(colors, perCorner, f, k) != first)
                return std::nullopt;
    return first;
}

TModelMesh ModelMesh(const TGLMesh& mesh, const TModelVertexOptions& options)
{
    TModelMesh out;
    const size_t faces = size_t(mesh.FaceCount());
    const size_t corners = 3 * faces;
    if (corners >= NoVertex)
        throw EKorvelaError("The mesh \"" + mesh.Name() + "\" has too many corners for 32-bit vertex numbers");
    const bool flat = mesh.RenderMode() == rmFlat;
    const bool normals = !flat || options.FlatNormals;
    const bool perCornerColor = mesh.RenderMode() == rmSmooth;
    std::vector<Vector2D> texCoords;
    if (options.TexCoords)
        texCoords = ExportedTexCoords(mesh);
    const bool withTexCoords = corners > 0 && texCoords.size() == corners;
    const std::span<const Vector3D> vertices = mesh.Vertices.Items();
    const std::span<const Vector3D> vertexNormals = mesh.VertexNormals.Items();
    const bool useVertexNormals = !flat && vertexNormals.size() >= corners;
    const std::span<const TColorTriple> colors = mesh.FaceColor.Items();
    const std::optional<uint32_t> oneColor = MeshOneColor(mesh);
    out.OneColor = oneColor.has_value();

    // The key of each corner of face f.
    const auto faceKeys = [&](size_t f, TModelVertex* out3) {
        const Vector3D* p = vertices.data() + 3 * f;
        const Vector3D face = normals ? FaceNormal(mesh, f, p[0], p[1], p[2]) : Vector3D{};
        for (int k = 0; k < 3; ++k) {
            const size_t c = 3 * f + size_t(k);
            TModelVertex& key = out3[k];
            key = TModelVertex{};
            key.Position[0] = float(p[k].x);
            key.Position[1] = float(p[k].y);
            key.Position[2] = float(p[k].z);
            if (normals) {
                Vector3D n = face;
                if (useVertexNormals) {
                    const Vector3D& v = vertexNormals[c];
                    if (v.x * face.x + v.y * face.y + v.z * face.z > 0)
                        if (const auto unit = Unit(v))
                            n = *unit;
                }
                key.Normal[0] = float(n.x);
                key.Normal[1] = float(n.y);
                key.Normal[2] = float(n.z);
            }
            if (withTexCoords) {
                key.TexCoord[0] = float(texCoords[c].x);
                key.TexCoord[1] = float(options.TexCoordsDown ? 1.0 - texCoords[c].y : texCoords[c].y);
            }
            key.Color = oneColor ? *oneColor : CornerColor(colors, perCornerColor, f, k);
        }
    };

    // Room for a vertex a face at first (a smooth surface has about one for two); the table
    // doubles when it fills.
    // Reserved for every corner: only the pages used are ever touched, and the list never moves.
    std::vector<TModelVertex>& keys = out.Vertices;
    keys.reserve(corners);
    out.Indices.resize(corners);
    size_t room = faces + 16;
    TVertexTable table(room);
    const auto same = [&](uint32_t v, const TModelVertex& key) { return std::memcmp(&keys[v], &key, sizeof key) == 0; };
    // The vertices met last, by hash: a mesh's neighbouring faces come near each other in its
    // list (a grid's row by row), so most corners find their vertex here, in the processor's
    // cache, before the large table is asked. An entry keeps its vertex's hash, so that a miss
    // costs no look at the vertex.
    struct TRecent {
        uint64_t Hash = 0;
        uint32_t Vertex = NoVertex;
    };
    constexpr size_t RecentBits = 14;
    std::vector<TRecent> recent(size_t{1} << RecentBits);
    // Faces go in batches whose keys are made first; each corner's table slot is asked for a few
    // corners ahead of its look-up, so that the memory reads overlap instead of following one
    // another.
    constexpr size_t Batch = 32;
    constexpr size_t Ahead = 12;
    TModelVertex batchKeys[3 * Batch];
    uint64_t batchHashes[3 * Batch];
    for (size_t first = 0; first < faces; first += Batch) {
        const size_t n = std::min(Batch, faces - first);
        for (size_t i = 0; i < n; ++i) {
            faceKeys(first + i, batchKeys + 3 * i);
            for (size_t k = 3 * i; k < 3 * i + 3; ++k)
                batchHashes[k] = KeyHash(batchKeys[k]);
        }
        for (size_t k = 0; k < std::min(Ahead, 3 * n); ++k)
            table.Prefetch(batchHashes[k]);
        for (size_t k = 0; k < 3 * n; ++k) {
            if (k + Ahead < 3 * n)
                table.Prefetch(batchHashes[k + Ahead]);
            const TModelVertex& key = batchKeys[k];
            const uint64_t hash = batchHashes[k];
            TRecent& last = recent[hash >> (64 - RecentBits)];
            if (last.Vertex == NoVertex || last.Hash != hash || !same(last.Vertex, key)) {
                const auto candidate = uint32_t(keys.size());
                last = {hash, table.FindOrAdd(hash, candidate, [&](uint32_t v) { return same(v, key); })};
                if (last.Vertex == candidate) {
                    keys.push_back(key);
                    if (keys.size() > room) {
                        // Room for the whole mesh at the rate of vertices a face so far.
                        const size_t done = first + k / 3 + 1;
                        room = std::max(2 * room, keys.size() * faces / done);
                        table = TVertexTable(room);
                        for (uint32_t v = 0; v < keys.size(); ++v)
                            table.FindOrAdd(KeyHash(keys[v]), v, [](uint32_t) { return false; });
                    }
                }
            }
            out.Indices[3 * first + k] = last.Vertex;
        }
    }

    out.HasNormals = normals;
    out.HasTexCoords = withTexCoords;
    out.Color = oneColor.value_or(0xFFFFFFu);
    return out;
}

} // namespace kv
