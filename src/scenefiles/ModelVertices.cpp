#include "scenefiles/ModelVertices.h"

#include "gl/GLVertexTable.h"
#include "platform/KVError.h"
#include "scenefiles/ModelTextures.h"

#include <cmath>
#include <cstring>

namespace kv {

namespace {

// Everything written for one vertex, in the files' precision; fields a mesh leaves out stay zero.
struct TVertexKey {
    float Position[3];
    float Normal[3];
    float TexCoord[2];
    uint32_t Color;
};
static_assert(sizeof(TVertexKey) == 9 * sizeof(uint32_t), "the key is hashed and compared as nine words");

uint64_t KeyHash(const TVertexKey& key)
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

    std::vector<TVertexKey> keys;
    keys.reserve(faces / 2 + 3);
    out.Indices.resize(corners);
    TVertexTable table(corners);
    for (size_t f = 0; f < faces; ++f) {
        const Vector3D* p = vertices.data() + 3 * f;
        const Vector3D face = normals ? FaceNormal(mesh, f, p[0], p[1], p[2]) : Vector3D{};
        for (int k = 0; k < 3; ++k) {
            const size_t c = 3 * f + size_t(k);
            TVertexKey key{};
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
            const auto candidate = uint32_t(keys.size());
            const uint32_t vertex = table.FindOrAdd(KeyHash(key), candidate, [&](uint32_t v) {
                return std::memcmp(&keys[v], &key, sizeof key) == 0;
            });
            if (vertex == candidate)
                keys.push_back(key);
            out.Indices[c] = vertex;
        }
    }

    const size_t count = keys.size();
    out.Positions.resize(3 * count);
    out.Normals.resize(normals ? 3 * count : 0);
    out.TexCoords.resize(withTexCoords ? 2 * count : 0);
    out.Colors.resize(count);
    for (size_t v = 0; v < count; ++v) {
        std::memcpy(&out.Positions[3 * v], keys[v].Position, sizeof keys[v].Position);
        if (normals)
            std::memcpy(&out.Normals[3 * v], keys[v].Normal, sizeof keys[v].Normal);
        if (withTexCoords)
            std::memcpy(&out.TexCoords[2 * v], keys[v].TexCoord, sizeof keys[v].TexCoord);
        out.Colors[v] = keys[v].Color;
    }
    return out;
}

} // namespace kv
