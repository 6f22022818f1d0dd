/*
 * Parses the bytes or text that the model exporters write back into TReadMesh values, so tests can
 * compare them with the meshes they came from. The .glb reader finds buffer views and accessors in
 * the JSON chunk with regular expressions and copies their data out of the binary chunk. The .ply
 * reader walks the header's elements, then reads the binary body in order. The .obj reader builds
 * one mesh per o line and gives each distinct position/coordinates/normal triple its own vertex
 * number. Each reader matches only the key order and layouts these exporters write.
 */
#pragma once
// Small readers of the .glb, .ply and .obj files the model exports write, for the tests: each
// mesh's distinct vertices and its faces' vertex numbers as a reader of the format sees them.

#include "gl/Vector.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace kv::test {

// Indices holds vertex numbers into Positions and the per-vertex arrays beside it.
struct TReadMesh {
    std::vector<Vector3D> Positions;
    std::vector<Vector3D> Normals;   // empty when the file has none for the mesh
    std::vector<Vector2D> TexCoords; // as the file has them (glTF's v down the picture)
    std::vector<uint32_t> Colors;    // red in the low byte; empty when the file has none
    std::vector<uint32_t> Indices;   // three a face

    // Integer division drops any trailing indices that do not make a whole face; for example, 7
    // indices give 2 faces.
    size_t FaceCount() const { return Indices.size() / 3; }
    // The face's corners.
    std::array<Vector3D, 3> Corners(size_t face) const
    {
        // face must be below FaceCount(); neither Indices nor Positions is range-checked here.
        return {Positions[Indices[3 * face]], Positions[Indices[3 * face + 1]], Positions[Indices[3 * face + 2]]};
    }
};

// Copies four bytes in host byte order, so on a little-endian host this gives the little-endian
// value .glb stores. memcpy avoids misaligned reads, and at + 4 must not pass the end of data.
inline uint32_t ReadU32(const std::string& data, size_t at)
{
    uint32_t v = 0;
    std::memcpy(&v, data.data() + at, 4);
    return v;
}

// Collects every non-overlapping match in order. Each smatch points into text, so text must
// outlive the returned matches.
inline std::vector<std::smatch> AllMatches(const std::string& text, const std::string& pattern)
{
    std::vector<std::smatch> found;
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
        found.push_back(*it);
    return found;
}

// The JSON chunk of a .glb.
inline std::string GLBJSON(const std::string& data)
{
    // A .glb starts with a 12-byte header; the first chunk's length sits at byte 12, its type at
    // 16 and its data from byte 20. That first chunk is taken to be the JSON.
    return data.substr(20, ReadU32(data, 12));
}

// Every mesh's first primitive, through its accessors and buffer views.
inline std::vector<TReadMesh> ReadGLBMeshes(const std::string& data)
{
    const std::string json = GLBJSON(data);
    // The binary chunk's data follows the JSON chunk and the binary chunk's own 8-byte length and
    // type. For example, 1000 bytes of JSON put it at 20 + 1000 + 8 = 1028.
    const size_t bin = 20 + json.size() + 8;
    // Views are kept in the order they appear, so a bufferView number is its index here only if
    // every view is written in this key order.
    std::vector<std::pair<size_t, size_t>> views;
    for (const std::smatch& m : AllMatches(json, R"(\{"buffer":0,"byteOffset":(\d+),"byteLength":(\d+))"))
        views.emplace_back(std::stoul(m[1]), std::stoul(m[2]));
    struct TAccessor {
        size_t View, ComponentType, Count;
        std::string Type;
    };
    std::vector<TAccessor> accessors;
    // The optional "normalized":true lets colour accessors match as well. Accessor numbers are
    // again their order of appearance.
    for (const std::smatch& m : AllMatches(
             json,
             R"re(\{"bufferView":(\d+),"componentType":(\d+),(?:"normalized":true,)?"count":(\d+),"type":"(\w+)")re"))
        accessors.push_back({std::stoul(m[1]), std::stoul(m[2]), std::stoul(m[3]), m[4]});
    // Reads count × components floats from the start of the accessor's buffer view. It relies on
    // each accessor starting at its view's offset and being tightly packed.
    const auto floats = [&](size_t accessor, int components) {
        const TAccessor& a = accessors.at(accessor);
        std::vector<float> values(a.Count * size_t(components));
        std::memcpy(values.data(), data.data() + bin + views.at(a.View).first, values.size() * 4);
        return values;
    };
    std::vector<TReadMesh> meshes;
    // Each attributes object, up to its first closing brace, and the accessor number after
    // "indices" make one TReadMesh, in document order.
    for (const std::smatch& primitive : AllMatches(json, R"("attributes":\{([^}]*)\},"indices":(\d+))")) {
        TReadMesh mesh;
        const std::string attributes = primitive[1];
        for (const std::smatch& a : AllMatches(attributes, R"re("(\w+)":(\d+))re")) {
            const size_t accessor = std::stoul(a[2]);
            if (a[1] == "POSITION" || a[1] == "NORMAL") {
                const std::vector<float> v = floats(accessor, 3);
                // POSITION and NORMAL share one unpacking into triples and differ only in the
                // target array.
                auto& out = a[1] == "POSITION" ? mesh.Positions : mesh.Normals;
                for (size_t i = 0; i < v.size(); i += 3)
                    out.push_back({v[i], v[i + 1], v[i + 2]});
            } else if (a[1] == "TEXCOORD_0") {
                const std::vector<float> v = floats(accessor, 2);
                for (size_t i = 0; i < v.size(); i += 2)
                    mesh.TexCoords.push_back({v[i], v[i + 1]});
            } else if (a[1] == "COLOR_0") {
                const TAccessor& c = accessors.at(accessor);
                // Colours are read as four bytes a vertex. Masking removes the high byte, which is
                // the fourth channel on a little-endian host, and leaves red low; for example,
                // 0xFF302010 becomes 0x302010.
                mesh.Colors.resize(c.Count);
                std::memcpy(mesh.Colors.data(), data.data() + bin + views.at(c.View).first, 4 * c.Count);
                for (uint32_t& color : mesh.Colors)
                    color &= 0xFFFFFF;
            }
        }
        const TAccessor& indices = accessors.at(std::stoul(primitive[2]));
        const char* at = data.data() + bin + views.at(indices.View).first;
        for (size_t i = 0; i < indices.Count; ++i) {
            // 5123 is glTF's unsigned-short component type. Any other type is read as 32-bit
            // indices.
            if (indices.ComponentType == 5123) {
                uint16_t index;
                std::memcpy(&index, at + 2 * i, 2);
                mesh.Indices.push_back(index);
            } else {
                uint32_t index;
                std::memcpy(&index, at + 4 * i, 4);
                mesh.Indices.push_back(index);
            }
        }
        meshes.push_back(std::move(mesh));
    }
    return meshes;
}

// The header's elements as (name, count, properties), in order.
struct TPLYElement {
    std::string Name;
    size_t Count = 0;
    std::vector<std::string> Properties;
};

// Reads the header word by word up to end_header. Words other than element and property, such as
// ply, format or comment text, are passed over. Each property must come after an element, because
// it is added to the last one.
inline std::vector<TPLYElement> PLYElements(const std::string& data)
{
    std::vector<TPLYElement> elements;
    // If end_header is absent, find gives npos and the whole data is scanned as header.
    std::istringstream header(data.substr(0, data.find("end_header\n")));
    std::string word;
    while (header >> word) {
        if (word == "element") {
            elements.emplace_back();
            header >> elements.back().Name >> elements.back().Count;
        } else if (word == "property") {
            std::string type, name;
            header >> type;
            if (type == "list")
                header >> type >> type;
            header >> name;
            elements.back().Properties.push_back(name);
        }
    }
    return elements;
}

// The one mesh of a binary .ply whose vertices are float x, y, z, nx, ny, nz and optionally uchar
// red, green, blue, and whose faces are uchar-int lists.
inline TReadMesh ReadPLYModel(const std::string& data)
{
    const std::vector<TPLYElement> elements = PLYElements(data);
    // Element 0 must be the vertices and element 1 the faces. Nine vertex properties mean the
    // three colour bytes follow the six floats.
    const bool colors = elements.at(0).Properties.size() == 9;
    // 11 is the length of "end_header\n", so at starts at the first body byte.
    size_t at = data.find("end_header\n") + 11;
    TReadMesh mesh;
    for (size_t v = 0; v < elements.at(0).Count; ++v) {
        float f[6];
        // Six packed floats, 24 bytes, read in host byte order.
        std::memcpy(f, data.data() + at, sizeof f);
        at += sizeof f;
        mesh.Positions.push_back({f[0], f[1], f[2]});
        mesh.Normals.push_back({f[3], f[4], f[5]});
        if (colors) {
            uint32_t color = 0;
            // The red, green and blue bytes land in the low three bytes of a zeroed word, so red
            // is the low byte on a little-endian host.
            std::memcpy(&color, data.data() + at, 3);
            mesh.Colors.push_back(color);
            at += 3;
        }
    }
    for (size_t f = 0; f < elements.at(1).Count; ++f) {
        // The count byte is stepped over, so every face must be a triangle of 32-bit indices.
        ++at; // the list's length, 3
        for (int k = 0; k < 3; ++k) {
            int32_t index;
            std::memcpy(&index, data.data() + at, 4);
            mesh.Indices.push_back(uint32_t(index));
            at += 4;
        }
    }
    return mesh;
}

// Every object (o) of an .obj, its vertices the distinct position/coordinates/normal triples its
// faces use, as OBJ readers index them; a v line's colour (three numbers after the position) in
// 8-bit channels.
inline std::vector<TReadMesh> ReadOBJMeshes(const std::string& text)
{
    // A real colour from channels in 0..1 never exceeds 0xFFFFFF, so this value can stand for a v
    // line without one.
    constexpr uint32_t NoColor = 0xFFFFFFFFu;
    std::vector<Vector3D> v, vn;
    std::vector<Vector2D> vt;
    std::vector<uint32_t> colors;
    std::vector<TReadMesh> meshes;
    // Maps a corner's (position, coordinates, normal) file numbers to the current object's vertex
    // number. v, vt and vn stay file-wide because OBJ numbers them across the whole file; only
    // this map is reset at each object.
    std::map<std::tuple<long, long, long>, uint32_t> made;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string kind;
        in >> kind;
        if (kind == "o") {
            meshes.emplace_back();
            made.clear();
        } else if (kind == "v") {
            Vector3D p;
            in >> p.x >> p.y >> p.z;
            v.push_back(p);
            double r, g, b;
            // When three more numbers follow the position, each channel is rounded to 0..255 with
            // red in the low byte. For example, 1 0.5 0 gives 255 | 128 << 8 = 0x80FF.
            colors.push_back(in >> r >> g >> b ? uint32_t(r * 255 + 0.5) | uint32_t(g * 255 + 0.5) << 8 |
                                                     uint32_t(b * 255 + 0.5) << 16
                                               : NoColor);
        } else if (kind == "vn") {
            Vector3D n;
            in >> n.x >> n.y >> n.z;
            vn.push_back(n);
        } else if (kind == "vt") {
            Vector2D c;
            in >> c.x >> c.y;
            vt.push_back(c);
        } else if (kind == "f") {
            // An f line must follow an o line, because faces go into the last mesh.
            TReadMesh& mesh = meshes.back();
            std::string corner;
            while (in >> corner) {
                // Every corner must carry a normal. For example, "4/3/2" gives p 4, c 3, n 2, and
                // "4//2" leaves the middle empty so c is 0.
                const size_t slash = corner.find('/');
                const size_t second = corner.find('/', slash + 1);
                const long p = std::stol(corner.substr(0, slash));
                const std::string t = corner.substr(slash + 1, second - slash - 1);
                const long c = t.empty() ? 0 : std::stol(t);
                const long n = std::stol(corner.substr(second + 1));
                // A triple already seen in this object returns its existing vertex number. A new
                // one takes the next free number, which is the current count of Positions.
                const auto [it, added] = made.try_emplace({p, c, n}, uint32_t(mesh.Positions.size()));
                if (added) {
                    // OBJ numbers from 1, hence the - 1.
                    mesh.Positions.push_back(v.at(size_t(p - 1)));
                    mesh.Normals.push_back(vn.at(size_t(n - 1)));
                    // Coordinates are stored only for corners that name them, i.e. c > 0.
                    if (c > 0)
                        mesh.TexCoords.push_back(vt.at(size_t(c - 1)));
                    // Only positions whose v line carried a colour add one.
                    if (colors.at(size_t(p - 1)) != NoColor)
                        mesh.Colors.push_back(colors.at(size_t(p - 1)));
                }
                mesh.Indices.push_back(it->second);
            }
        }
    }
    return meshes;
}

} // namespace kv::test
