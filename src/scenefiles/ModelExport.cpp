/*
 * Writes the base frame's geometry to a model file whose format comes from the file's extension:
 * OBJ with an MTL file and texture pictures, binary PLY, glTF binary, or the X and XML scene
 * writers. Meshes without faces are left out. Every format takes its vertices, indices and colours
 * from ModelMesh, and OBJ also numbers its vertices across meshes. For .glb, TGLBBuilder appends
 * each mesh's bytes to one binary chunk and its JSON to parallel lists. Data then joins the lists
 * into one JSON header and puts it in front of the binary chunk.
 */
#include "scenefiles/ModelExport.h"

#include "gl/GLLines.h"

#include "gl/GLMesh.h"
#include "platform/FileIO.h"
#include "platform/KVError.h"
#include "scenefiles/GLXFileWriter.h"
#include "scenefiles/GLXMLWriter.h"
#include "scenefiles/ModelTextures.h"
#include "scenefiles/ModelVertices.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace kv {

namespace {

std::vector<const TGLMesh*> ExportedMeshes(const TGLFrame& baseFrame)
{
    std::vector<const TGLMesh*> meshes;
    // Only meshes with at least one face are kept, in the frame's order; the OBJ, MTL, PLY and
    // glTF writers all use this list.
    for (int32_t i = 0; i < baseFrame.Meshes().Count(); ++i)
        if (baseFrame.Meshes().Mesh(i)->FaceCount() > 0)
            meshes.push_back(baseFrame.Meshes().Mesh(i));
    return meshes;
}

void AppendNumber(std::string& text, double v)
{
    char buffer[32];
    // std::to_chars with no format writes the shortest text that reads back as the same double.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    text.append(buffer, result.ptr);
}

// A blank before each of the floats, in the fewest digits that read back as the same float.
void AppendFloats(std::string& text, const float* values, int count)
{
    char buffer[24];
    for (int i = 0; i < count; ++i) {
        buffer[0] = ' ';
        const auto result = std::to_chars(buffer + 1, buffer + sizeof buffer, values[i]);
        text.append(buffer, result.ptr);
    }
}

void AppendChannel(std::string& text, uint32_t color, int shift)
{
    char buffer[16];
    // Takes one byte of the colour and writes it between 0 and 1 with four decimals: for 0x0080FF,
    // shift 0 gives 1.0000, shift 8 gives 0.5020 and shift 16 gives 0.0000.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>((color >> shift) & 0xFF) / 255.0,
                      std::chars_format::fixed, 4);
    text.append(buffer, result.ptr);
}

// Object and material names without blanks, which the formats split at.
std::string SafeName(const std::string& name, size_t index)
{
    std::string safe;
    for (char c : name)
        safe += (static_cast<unsigned char>(c) <= 32 || c == '#') ? '_' : c;
    // An empty result is named after the mesh's place in the list, such as "Mesh2".
    return safe.empty() ? "Mesh" + std::to_string(index) : safe;
}

template <typename T> void AppendBytes(std::string& data, T value)
{
    char bytes[sizeof(T)];
    // Copied in the machine's byte order; the glTF head it builds needs little-endian numbers.
    std::memcpy(bytes, &value, sizeof(T));
    data.append(bytes, sizeof(T));
}

} // namespace

TModelFormat ModelFormatOf(const std::filesystem::path& fileName)
{
    // The extension is compared in lower case, so "Model.OBJ" is exported as OBJ.
    std::string extension = fileName.extension().string();
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".obj")
        return mfOBJ;
    if (extension == ".ply")
        return mfPLY;
    if (extension == ".glb")
        return mfGLB;
    if (extension == ".x")
        return mfX;
    if (extension == ".txml")
        return mfXML;
    return mfUnknown;
}

std::string OBJModelText(const TGLFrame& baseFrame, const std::string& materialFile)
{
    std::string text = "# Korvela3D model\nmtllib " + materialFile + "\n";
    const std::vector<const TGLMesh*> meshes = ExportedMeshes(baseFrame);
    // OBJ counts vertices from 1 across the whole file, so each mesh's indices are shifted by the
    // vertices before it: after a 4-vertex mesh, the next one starts at 5.
    int64_t first = 1;
    for (size_t m = 0; m < meshes.size(); ++m) {
        const TModelMesh mesh = ModelMesh(*meshes[m]);
        const std::string name = SafeName(meshes[m]->Name(), m);
        text += "o " + name + "\nusemtl " + name + "\n";
        const size_t count = mesh.VertexCount();
        const bool withTexCoords = mesh.HasTexCoords;
        // Reserves an estimate of the characters per vertex and face, to cut down on reallocations
        // as the text grows.
        text.reserve(text.size() + count * (withTexCoords ? 110 : 85) + mesh.FaceCount() * 60);
        // A one-colour mesh's colour is its material's; other vertices carry theirs after the
        // position.
        for (size_t v = 0; v < count; ++v) {
            text += 'v';
            AppendFloats(text, mesh.Vertices[v].Position, 3);
            if (!mesh.OneColor)
                for (int shift : {0, 8, 16}) {
                    text += ' ';
                    AppendChannel(text, mesh.Vertices[v].Color, shift);
                }
            text += '\n';
        }
        for (size_t v = 0; v < count; ++v) {
            text += "vn";
            AppendFloats(text, mesh.Vertices[v].Normal, 3);
            text += '\n';
        }
        // OBJ's v runs up the picture, as OpenGL's t does.
        for (size_t v = 0; withTexCoords && v < count; ++v) {
            text += "vt";
            AppendFloats(text, mesh.Vertices[v].TexCoord, 2);
            text += '\n';
        }
        // Every vertex has its position, normal and coordinates at the same number.
        for (size_t f = 0; f < mesh.FaceCount(); ++f) {
            text += 'f';
            for (int k = 0; k < 3; ++k) {
                char number[24];
                const auto end = std::to_chars(number, number + sizeof number, first + mesh.Indices[3 * f + k]).ptr;
                text += ' ';
                text.append(number, end);
                text += '/';
                if (withTexCoords)
                    text.append(number, end);
                text += '/';
                text.append(number, end);
            }
            text += '\n';
        }
        first += int64_t(count);
    }
    return text;
}

std::string MTLText(const TGLFrame& baseFrame, const std::filesystem::path& modelFile)
{
    std::string text = "# Korvela3D materials\n";
    const std::vector<const TGLMesh*> meshes = ExportedMeshes(baseFrame);
    int32_t textured = 0;
    for (size_t m = 0; m < meshes.size(); ++m) {
        const TGLMesh& mesh = *meshes[m];
        // A mesh of many colours has them in its vertices, under a white material.
        const uint32_t color = MeshOneColor(mesh).value_or(0xFFFFFFu);
        text += "newmtl " + SafeName(mesh.Name(), m) + "\nKd";
        for (int shift : {0, 8, 16}) {
            text += ' ';
            AppendChannel(text, color, shift);
        }
        text += "\nKs ";
        AppendNumber(text, mesh.LightSpecular.r);
        text += ' ';
        AppendNumber(text, mesh.LightSpecular.g);
        text += ' ';
        AppendNumber(text, mesh.LightSpecular.b);
        text += "\nNs ";
        AppendNumber(text, mesh.LightShininess);
        text += "\nd ";
        // Opacity from a transparency percentage: 25 gives d 0.75.
        AppendNumber(text, (100 - mesh.Transparency) / 100);
        text += "\nillum 2\n";
        if (!ExportedTexCoords(mesh).empty())
            text += "map_Kd " + TexturePictureFile(modelFile, textured++).filename().string() + "\n";
    }
    return text;
}

std::string PLYModelData(const TGLFrame& baseFrame)
{
    std::vector<TModelMesh> meshes;
    for (const TGLMesh* mesh : ExportedMeshes(baseFrame))
        meshes.push_back(ModelMesh(*mesh, {.TexCoords = false}));
    size_t vertices = 0;
    size_t faces = 0;
    bool oneColor = true;
    for (const TModelMesh& mesh : meshes) {
        vertices += mesh.VertexCount();
        faces += mesh.FaceCount();
        // A single colour record is used only when every mesh has one colour and all of them match
        // the first mesh.
        oneColor = oneColor && mesh.OneColor && mesh.Color == meshes[0].Color;
    }
    // Face indices are written as 32-bit signed integers, so the total vertex count must fit in
    // one.
    if (vertices > size_t(std::numeric_limits<int32_t>::max()))
        throw EKorvelaError("The model has too many vertices for a PLY file's 32-bit vertex numbers");
    // One colour for the whole model is a single record of its own; otherwise every vertex has its
    // colour.
    std::string data =
        "ply\nformat binary_little_endian 1.0\ncomment Korvela3D model\nelement vertex " + std::to_string(vertices) +
        "\nproperty float x\nproperty float y\nproperty float z\n"
        "property float nx\nproperty float ny\nproperty float nz\n" +
        std::string(oneColor ? "" : "property uchar red\nproperty uchar green\nproperty uchar blue\n") +
        "element face " + std::to_string(faces) + "\nproperty list uchar int vertex_indices\n" +
        std::string(oneColor && !meshes.empty()
                        ? "element color 1\nproperty uchar red\nproperty uchar green\nproperty uchar blue\n"
                        : "") +
        "end_header\n";
    // Six floats make 24 bytes, plus three colour bytes when vertices carry their own colour; each
    // face is 1 count byte and three 4-byte indices, 13 bytes in all.
    const size_t vertexSize = oneColor ? 24 : 27;
    size_t at = data.size();
    // The whole binary body is sized up front, and `put` writes into it at `at` with no further
    // checks, so the sizes here must match what is written below.
    data.resize(at + vertices * vertexSize + faces * 13 + (oneColor && !meshes.empty() ? 3 : 0));
    char* out = data.data();
    const auto put = [&](const void* bytes, size_t n) {
        std::memcpy(out + at, bytes, n);
        at += n;
    };
    for (const TModelMesh& mesh : meshes)
        for (const TModelVertex& v : mesh.Vertices) {
            put(v.Position, 12);
            put(v.Normal, 12);
            if (!oneColor)
                put(&v.Color, 3); // red, green, blue: the low bytes first
        }
    // Indices are shifted by the vertices of earlier meshes, because all meshes share one vertex
    // list.
    int32_t first = 0;
    for (const TModelMesh& mesh : meshes) {
        for (size_t f = 0; f < mesh.FaceCount(); ++f) {
            // Every face is a triangle, so the list length byte is always 3.
            out[at++] = char{3};
            for (int k = 0; k < 3; ++k) {
                const int32_t index = first + int32_t(mesh.Indices[3 * f + k]);
                put(&index, 4);
            }
        }
        first += int32_t(mesh.VertexCount());
    }
    // With no meshes, oneColor stays true but neither a colour element nor its record is written.
    if (oneColor && !meshes.empty())
        put(&meshes[0].Color, 3);
    return data;
}

namespace {

// The binary chunk and JSON arrays of a .glb as its meshes are added.
class TGLBBuilder {
public:
    void AddMesh(const TGLMesh& source);
    // A line object as a primitive of lines (mode 1): its segments' ends and their colours.
    void AddLines(const TGLLines& source);
    std::string Data() &&;

private:
    // A buffer view over what was appended since `offset`; attributes and indices name their
    // target, a picture's bytes have none. The next view starts on a 4-byte boundary.
    int32_t AddView(size_t offset, int target);
    int32_t AddAccessor(const std::string& fields);
    template <class T> size_t AppendArray(const std::vector<T>& values);

    // Padded to a multiple of 4 after each view (AddView), so every view and the chunk itself
    // start on 4-byte boundaries.
    std::string Bin_;
    // Comma-separated JSON items, wrapped in brackets only by Data; each mesh or line object adds
    // one item to Materials_, Meshes_, Nodes_ and SceneNodes_.
    std::string Views_, Accessors_, Meshes_, Nodes_, SceneNodes_, Materials_, Images_, Textures_;
    int32_t ViewCount_ = 0;
    int32_t AccessorCount_ = 0;
    // Counts the items added to each of those four lists, so its value is the index of the next
    // mesh, its material and its node alike.
    int32_t MeshCount_ = 0;
    int32_t TextureCount_ = 0;
};

void AppendListItem(std::string& list, const std::string& item)
{
    // Puts a comma before every item except the first, so the list can be wrapped in brackets as
    // it is.
    if (!list.empty())
        list += ',';
    list += item;
}

std::string JSONNumber(double v)
{
    std::string s;
    AppendNumber(s, v);
    return s;
}

std::string JSONString(const std::string& text)
{
    std::string quoted = "\"";
    for (char c : text) {
        // Quotes and backslashes are escaped; control characters are left out altogether.
        if (c == '"' || c == '\\')
            quoted += '\\';
        if (static_cast<unsigned char>(c) < 32)
            continue;
        quoted += c;
    }
    return quoted + "\"";
}

int32_t TGLBBuilder::AddView(size_t offset, int target)
{
    // The length covers only the bytes appended since `offset`, before the padding: 10 bytes give
    // a length of 10, and the data is then padded to 12.
    AppendListItem(Views_, "{\"buffer\":0,\"byteOffset\":" + std::to_string(offset) +
                               ",\"byteLength\":" + std::to_string(Bin_.size() - offset) +
                               (target != 0 ? ",\"target\":" + std::to_string(target) + "}" : "}"));
    while (Bin_.size() % 4 != 0)
        Bin_ += '\0';
    return ViewCount_++;
}

int32_t TGLBBuilder::AddAccessor(const std::string& fields)
{
    AppendListItem(Accessors_, "{" + fields + "}");
    return AccessorCount_++;
}

template <class T> size_t TGLBBuilder::AppendArray(const std::vector<T>& values)
{
    const size_t offset = Bin_.size();
    // Copies the values' bytes as they are in memory, with no conversion.
    Bin_.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
    return offset;
}

constexpr int ArrayBuffer = 34962;
constexpr int ElementArrayBuffer = 34963;

void TGLBBuilder::AddMesh(const TGLMesh& source)
{
    // A flat mesh goes without normals: glTF shades it flat itself.
    const TModelMesh mesh = ModelMesh(source, {.FlatNormals = false, .TexCoordsDown = true});
    const size_t n = mesh.VertexCount();
    // With room for the JSON, which goes in front at the end (see Data).
    Bin_.reserve(Bin_.size() + n * 36 + mesh.Indices.size() * 4 + 65536);
    const std::string count = std::to_string(n);
    // The per-axis minimum and maximum of the positions, which the POSITION accessor lists.
    float lo[3] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                   std::numeric_limits<float>::max()};
    float hi[3] = {-lo[0], -lo[0], -lo[0]};
    for (const TModelVertex& v : mesh.Vertices)
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], v.Position[k]);
            hi[k] = std::max(hi[k], v.Position[k]);
        }
    const auto vec = [](const float v[3]) {
        return "[" + JSONNumber(v[0]) + "," + JSONNumber(v[1]) + "," + JSONNumber(v[2]) + "]";
    };
    // One attribute of every vertex after the other, `size` bytes each.
    const auto appendAttribute = [&](size_t size, auto field) {
        // Each attribute gets its own tightly packed view, and the accessors are numbered in the
        // order the attributes are appended.
        const size_t offset = Bin_.size();
        Bin_.resize(offset + n * size);
        char* out = Bin_.data() + offset;
        for (const TModelVertex& v : mesh.Vertices) {
            field(v, out);
            out += size;
        }
        return AddView(offset, ArrayBuffer);
    };
    const auto accessor = [&](int32_t view, const std::string& rest) {
        return std::to_string(AddAccessor("\"bufferView\":" + std::to_string(view) + rest));
    };
    std::string attributes =
        "\"POSITION\":" +
        accessor(appendAttribute(12, [](const TModelVertex& v, char* out) { std::memcpy(out, v.Position, 12); }),
                 ",\"componentType\":5126,\"count\":" + count + ",\"type\":\"VEC3\",\"min\":" + vec(lo) +
                     ",\"max\":" + vec(hi));
    if (mesh.HasNormals)
        attributes +=
            ",\"NORMAL\":" +
            accessor(appendAttribute(12, [](const TModelVertex& v, char* out) { std::memcpy(out, v.Normal, 12); }),
                     ",\"componentType\":5126,\"count\":" + count + ",\"type\":\"VEC3\"");
    if (mesh.HasTexCoords)
        attributes +=
            ",\"TEXCOORD_0\":" +
            accessor(appendAttribute(8, [](const TModelVertex& v, char* out) { std::memcpy(out, v.TexCoord, 8); }),
                     ",\"componentType\":5126,\"count\":" + count + ",\"type\":\"VEC2\"");
    // Colours that vary go with the vertices (opaque); one colour is the material's.
    if (!mesh.OneColor)
        attributes += ",\"COLOR_0\":" +
                      accessor(appendAttribute(4,
                                               [](const TModelVertex& v, char* out) {
                                                   // The alpha byte is forced to 255, so every vertex
                                                   // colour is opaque.
                                                   const uint32_t rgba = v.Color | 0xFF000000u;
                                                   std::memcpy(out, &rgba, 4);
                                               }),
                               ",\"componentType\":5121,\"normalized\":true,\"count\":" + count + ",\"type\":\"VEC4\"");
    // 16-bit indices while the vertex numbers stay below 65535, the primitive restart value.
    size_t indicesAt;
    int componentType;
    // With n at most 65535, the highest index is 65534, which fits in 16 bits without reaching the
    // restart value.
    if (n <= 0xFFFF) {
        const std::vector<uint16_t> shortIndices(mesh.Indices.begin(), mesh.Indices.end());
        indicesAt = AppendArray(shortIndices);
        componentType = 5123;
    } else {
        indicesAt = AppendArray(mesh.Indices);
        componentType = 5125;
    }
    // The index view is added after the attribute views, so its accessor comes after theirs.
    const int32_t indices = AddAccessor("\"bufferView\":" + std::to_string(AddView(indicesAt, ElementArrayBuffer)) +
                                        ",\"componentType\":" + std::to_string(componentType) +
                                        ",\"count\":" + std::to_string(mesh.Indices.size()) + ",\"type\":\"SCALAR\"");

    const uint32_t color = mesh.Color;
    std::string factor = "[";
    // Channels are taken low byte first as red, green and blue, with alpha fixed at 1.
    for (int shift : {0, 8, 16})
        factor += JSONNumber(double((color >> shift) & 0xFF) / 255.0) + ",";
    factor += "1]";
    std::string texture;
    if (mesh.HasTexCoords) {
        // The PNG's bytes go into the same binary chunk, in a view without a target.
        const size_t picture = Bin_.size();
        Bin_ += TexturePNG(source);
        AppendListItem(Images_,
                       "{\"bufferView\":" + std::to_string(AddView(picture, 0)) + ",\"mimeType\":\"image/png\"}");
        // Each texture uses the one sampler and its own image, both numbered by TextureCount_.
        AppendListItem(Textures_, "{\"sampler\":0,\"source\":" + std::to_string(TextureCount_) + "}");
        texture = ",\"baseColorTexture\":{\"index\":" + std::to_string(TextureCount_++) + "}";
    }
    const std::string name = JSONString(source.Name());
    // The material is added at the same list index as the mesh, which the primitive's "material"
    // below relies on.
    AppendListItem(Materials_, "{\"name\":" + name + ",\"pbrMetallicRoughness\":{\"baseColorFactor\":" + factor +
                                   texture + ",\"metallicFactor\":0,\"roughnessFactor\":1},\"doubleSided\":false}");
    AppendListItem(Meshes_, "{\"name\":" + name + ",\"primitives\":[{\"attributes\":{" + attributes +
                                "},\"indices\":" + std::to_string(indices) +
                                ",\"material\":" + std::to_string(MeshCount_) + ",\"mode\":4}]}");
    AppendListItem(Nodes_, "{\"name\":" + name + ",\"mesh\":" + std::to_string(MeshCount_) + "}");
    AppendListItem(SceneNodes_, std::to_string(MeshCount_));
    ++MeshCount_;
}

void TGLBBuilder::AddLines(const TGLLines& source)
{
    const auto ends = source.Vertices.Items();
    // Two ends per segment; the line colour of segment v/2 is given to both of its ends.
    const size_t n = 2 * size_t(source.SegmentCount());
    float lo[3] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                   std::numeric_limits<float>::max()};
    float hi[3] = {-lo[0], -lo[0], -lo[0]};
    std::vector<float> positions(3 * n);
    std::vector<uint32_t> colors(n);
    for (size_t v = 0; v < n; ++v) {
        // The line ends are narrowed to the floats glTF stores.
        const float p[3] = {float(ends[v].x), float(ends[v].y), float(ends[v].z)};
        for (int k = 0; k < 3; ++k) {
            positions[3 * v + size_t(k)] = p[k];
            lo[k] = std::min(lo[k], p[k]);
            hi[k] = std::max(hi[k], p[k]);
        }
        // Alpha is forced to 255, as for mesh vertex colours.
        colors[v] = uint32_t(source.LineColor.Items()[v / 2]) | 0xFF000000u;
    }
    const auto vec = [](const float v[3]) {
        return "[" + JSONNumber(v[0]) + "," + JSONNumber(v[1]) + "," + JSONNumber(v[2]) + "]";
    };
    const std::string count = std::to_string(n);
    const int32_t position = AddAccessor(
        "\"bufferView\":" + std::to_string(AddView(AppendArray(positions), ArrayBuffer)) +
        ",\"componentType\":5126,\"count\":" + count + ",\"type\":\"VEC3\",\"min\":" + vec(lo) + ",\"max\":" + vec(hi));
    const int32_t color =
        AddAccessor("\"bufferView\":" + std::to_string(AddView(AppendArray(colors), ArrayBuffer)) +
                    ",\"componentType\":5121,\"normalized\":true,\"count\":" + count + ",\"type\":\"VEC4\"");
    const std::string name = JSONString(source.Name());
    AppendListItem(Materials_, "{\"name\":" + name +
                                   ",\"pbrMetallicRoughness\":{\"baseColorFactor\":[1,1,1,1],\"metallicFactor\":0,"
                                   "\"roughnessFactor\":1}}");
    // There is no index accessor: the ends are drawn in pairs, in order.
    AppendListItem(Meshes_, "{\"name\":" + name + ",\"primitives\":[{\"attributes\":{\"POSITION\":" +
                                std::to_string(position) + ",\"COLOR_0\":" + std::to_string(color) +
                                "},\"material\":" + std::to_string(MeshCount_) + ",\"mode\":1}]}");
    AppendListItem(Nodes_, "{\"name\":" + name + ",\"mesh\":" + std::to_string(MeshCount_) + "}");
    AppendListItem(SceneNodes_, std::to_string(MeshCount_));
    ++MeshCount_;
}

std::string TGLBBuilder::Data() &&
{
    // glTF allows no empty arrays: a file without meshes holds an empty scene.
    std::string json = "{\"asset\":{\"version\":\"2.0\",\"generator\":\"Korvela3D\"},\"scene\":0,\"scenes\":[{";
    // With nothing added, the scene is an empty object and the node, mesh, buffer and view lists
    // are left out.
    if (MeshCount_ == 0) {
        json += "}]";
    } else {
        json += "\"nodes\":[" + SceneNodes_ + "]}],\"nodes\":[" + Nodes_ + "],\"meshes\":[" + Meshes_ +
                "],\"materials\":[" + Materials_ + "],\"accessors\":[" + Accessors_ + "],\"bufferViews\":[" + Views_ +
                "],\"buffers\":[{\"byteLength\":" + std::to_string(Bin_.size()) + "}]";
        // The viewer's sampling: linear magnification, nearest-mipmap minification, repeated.
        if (TextureCount_ > 0)
            json += ",\"samplers\":[{\"magFilter\":9729,\"minFilter\":9985,\"wrapS\":10497,\"wrapT\":10497}],"
                    "\"images\":[" +
                    Images_ + "],\"textures\":[" + Textures_ + "]";
    }
    json += "}";
    // Chunks are 4-byte aligned: the JSON padded with blanks, the binary data with zeros.
    while (json.size() % 4 != 0)
        json += ' ';
    // 12 bytes of file head and 8 of JSON chunk head; the binary chunk adds its own 8-byte head
    // only when it has data. Bin_ is always a multiple of 4 here, because each add ends with
    // AddView.
    const size_t total = 12 + 8 + json.size() + (Bin_.empty() ? 0 : 8 + Bin_.size());
    if (total > std::numeric_limits<uint32_t>::max())
        throw EKorvelaError("The model is too large for a glTF binary file (4 GB at most)");
    std::string head = "glTF";
    AppendBytes(head, uint32_t{2});
    AppendBytes(head, static_cast<uint32_t>(total));
    AppendBytes(head, static_cast<uint32_t>(json.size()));
    head += "JSON";
    head += json;
    // A model without meshes has no binary chunk, and the file ends after the JSON.
    if (Bin_.empty())
        return head;
    AppendBytes(head, static_cast<uint32_t>(Bin_.size()));
    head += std::string("BIN\0", 4);
    // In front of the binary chunk in its own block (room for the head was reserved), rather than
    // a copy of it all.
    Bin_.insert(0, head);
    // Moving out the buffer is why Data may only be called on an rvalue, after which the builder
    // has no data left.
    return std::move(Bin_);
}

} // namespace

std::string GLBModelData(const TGLFrame& baseFrame)
{
    TGLBBuilder builder;
    // Meshes are added first and line objects after them, so line objects take the higher mesh and
    // node numbers.
    for (const TGLMesh* mesh : ExportedMeshes(baseFrame))
        builder.AddMesh(*mesh);
    // Line objects with no segments are left out of the file.
    for (int32_t i = 0; i < baseFrame.Lines().Count(); ++i)
        if (baseFrame.Lines().Lines(i)->SegmentCount() > 0)
            builder.AddLines(*baseFrame.Lines().Lines(i));
    return std::move(builder).Data();
}
void ExportModel(const TGLFrame& baseFrame, const std::filesystem::path& fileName)
{
    switch (ModelFormatOf(fileName)) {
    case mfOBJ: {
        // The material file is named after the model with .mtl, and the OBJ refers to it by file
        // name only, so the two must sit in the same folder.
        std::filesystem::path materials = fileName;
        materials.replace_extension(".mtl");
        // Pictures and materials are written before the model file that refers to them.
        WriteTexturePictures(baseFrame, fileName);
        WriteFileAtomically(materials, MTLText(baseFrame, fileName));
        WriteFileAtomically(fileName, OBJModelText(baseFrame, materials.filename().string()));
        break;
    }
    case mfPLY:
        WriteFileAtomically(fileName, PLYModelData(baseFrame));
        break;
    case mfGLB:
        WriteFileAtomically(fileName, GLBModelData(baseFrame));
        break;
    case mfX:
        SaveXFile(baseFrame, fileName);
        break;
    case mfXML:
        SaveXMLScene(baseFrame, fileName);
        break;
    // An unknown extension writes nothing and fails with the list of names that can be exported.
    default:
        throw EKorvelaError("Cannot export " + fileName.filename().string() +
                            ": the name must end in .obj, .ply, .glb, .x or .txml");
    }
}

} // namespace kv
