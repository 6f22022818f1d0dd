/*
 * Builds a 3MF package in memory from a list of parts and returns it as one string. Each part goes
 * through AppendObject, which merges equal corners into shared vertices and writes one object with
 * its triangles. While doing so it fills one TColorTable that all parts share, so a colour used by
 * several parts gets one entry. The colour group, the objects and the build items are then put
 * together into the model XML. That XML is zipped with the two fixed package files.
 */
#include "terrain/ThreeMFWriter.h"

#include "platform/FileIO.h"
#include "platform/KVError.h"
#include "terrain/ZipArchive.h"
#include "terrain/detail/CornerKey.h"

#include <charconv>
#include <unordered_map>

namespace kv {

namespace {

using detail::CornerKey;
using detail::TCornerHash;
using detail::TCornerKey;

// std::to_chars picks the shortest digits that read back to the same float. It writes no
// terminator, so the text ends at result.ptr.
void AppendNumber(std::string& out, float value)
{
    char text[32];
    // The shortest text that reads back as the same float.
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr);
}

// A uint32_t has at most ten decimal digits, so 16 bytes always suffice.
void AppendNumber(std::string& out, uint32_t value)
{
    char text[16];
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr);
}

// Escapes the characters that could end a double-quoted attribute value or start markup. Every
// attribute written in this file is double-quoted, so an apostrophe can pass unchanged.
std::string EscapedXML(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Writes #RRGGBB from a colour whose red is in the low byte. For example, 0x0000FF gives channels
// FF, 00 and 00, which makes "#FF0000".
std::string ColorText(uint32_t color)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text = "#";
    for (const int shift : {0, 8, 16}) { // red is the low byte
        const uint32_t channel = (color >> shift) & 0xFF;
        text += digits[channel >> 4];
        text += digits[channel & 15];
    }
    return text;
}

// The colour group's entries, each distinct colour once, in order of first use.
class TColorTable {
public:
    // The new index is the table's size before the insert, so the first colour gets 0, the next
    // new one 1, and so on. A repeated colour returns its earlier index.
    uint32_t Index(uint32_t color)
    {
        // Only the low 24 bits are kept, so two colours that differ only in the top byte share one
        // entry.
        const auto [it, added] = Index_.try_emplace(color & 0xFFFFFF, uint32_t(Colors_.size()));
        if (added)
            Colors_.push_back(color & 0xFFFFFF);
        return it->second;
    }
    const std::vector<uint32_t>& Colors() const { return Colors_; }

private:
    std::unordered_map<uint32_t, uint32_t> Index_;
    std::vector<uint32_t> Colors_;
};

constexpr uint32_t kColorGroupID = 1;

// One <object> with its mesh; its vertices are the solid's distinct corners.
void AppendObject(std::string& xml, const T3MFPart& part, uint32_t id, TColorTable& colors)
{
    const TPrintSolid& solid = *part.Solid;
    const size_t triangles = size_t(solid.TriangleCount());
    // Maps each corner key to its vertex index. Vertices are numbered in order of first
    // appearance.
    std::unordered_map<TCornerKey, uint32_t, TCornerHash> vertexOf;
    vertexOf.reserve(triangles);
    std::vector<uint32_t> corners(3 * triangles);
    std::string vertices;
    for (size_t k = 0; k < corners.size(); ++k) {
        const float* c = solid.Corners.data() + 3 * k;
        // Adding +0.0f turns -0.0 into +0.0. A negative zero therefore gets the same key and the
        // same text as a positive zero.
        const float x = c[0] + 0.0f, y = c[1] + 0.0f, z = c[2] + 0.0f;
        const auto [it, added] = vertexOf.try_emplace(CornerKey(x, y, z), uint32_t(vertexOf.size()));
        if (added) {
            vertices += "<vertex x=\"";
            AppendNumber(vertices, x);
            vertices += "\" y=\"";
            AppendNumber(vertices, y);
            vertices += "\" z=\"";
            AppendNumber(vertices, z);
            vertices += "\"/>\n";
        }
        corners[k] = it->second;
    }
    xml += "<object id=\"";
    AppendNumber(xml, id);
    xml += "\" type=\"model\" name=\"" + EscapedXML(part.Name) + "\"";
    // The object's default property is the first triangle's first-corner colour. The triangle
    // count is checked because a mesh without triangles has no first colour to read.
    if (!part.Colors.empty() && triangles > 0) {
        xml += " pid=\"";
        AppendNumber(xml, kColorGroupID);
        xml += "\" pindex=\"";
        AppendNumber(xml, colors.Index(part.Colors[0].Color[0]));
        xml += "\"";
    }
    xml += ">\n<mesh>\n<vertices>\n";
    xml += vertices;
    // Frees the vertex text before the triangle text grows the XML.
    vertices = {};
    xml += "</vertices>\n<triangles>\n";
    for (size_t t = 0; t < triangles; ++t) {
        xml += "<triangle";
        for (int k = 0; k < 3; ++k) {
            xml += k == 0 ? " v1=\"" : k == 1 ? "\" v2=\"" : "\" v3=\"";
            AppendNumber(xml, corners[3 * t + size_t(k)]);
        }
        xml += "\"";
        if (!part.Colors.empty()) {
            const TColorTriple& c = part.Colors[t];
            // The group is named on every triangle too: some readers take p1 only beside a pid.
            xml += " pid=\"1\" p1=\"";
            AppendNumber(xml, colors.Index(c.Color[0]));
            // When all three corners share one colour after masking, p1 alone colours the whole
            // triangle. Otherwise each corner gets its own index.
            if ((c.Color[1] & 0xFFFFFF) != (c.Color[0] & 0xFFFFFF) ||
                (c.Color[2] & 0xFFFFFF) != (c.Color[0] & 0xFFFFFF)) {
                xml += "\" p2=\"";
                AppendNumber(xml, colors.Index(c.Color[1]));
                xml += "\" p3=\"";
                AppendNumber(xml, colors.Index(c.Color[2]));
            }
            xml += "\"";
        }
        xml += "/>\n";
    }
    xml += "</triangles>\n</mesh>\n</object>\n";
}

const char* const kContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"model\" ContentType=\"application/vnd.ms-package.3dmanufacturing-3dmodel+xml\"/>"
    "</Types>\n";

const char* const kRelationships =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Target=\"/3D/3dmodel.model\" Id=\"rel0\" "
    "Type=\"http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel\"/>"
    "</Relationships>\n";

} // namespace

std::string ThreeMFBytes(std::span<const T3MFPart> parts, std::string_view unit)
{
    TColorTable colors;
    std::string objects;
    // ID 1 belongs to the colour group, so objects are numbered from 2 upward in part order.
    uint32_t id = kColorGroupID + 1;
    for (const T3MFPart& part : parts) {
        // Checking here, before AppendObject, keeps part.Colors[t] in range for every triangle.
        if (!part.Colors.empty() && int64_t(part.Colors.size()) != part.Solid->TriangleCount())
            throw EKorvelaError("The colours of " + part.Name + " (" + std::to_string(part.Colors.size()) +
                                ") do not match its triangles (" + std::to_string(part.Solid->TriangleCount()) + ").");
        AppendObject(objects, part, id++, colors);
    }
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<model unit=\"" + std::string(unit) +
                      "\" xml:lang=\"en-US\" xmlns=\"http://schemas.microsoft.com/3dmanufacturing/core/2015/02\" "
                      "xmlns:m=\"http://schemas.microsoft.com/3dmanufacturing/material/2015/02\">\n"
                      "<metadata name=\"Application\">Korvela3D</metadata>\n<resources>\n";
    // The group is written only if some part used a colour. Only those parts' objects refer to pid
    // 1.
    if (!colors.Colors().empty()) {
        xml += "<m:colorgroup id=\"";
        AppendNumber(xml, kColorGroupID);
        xml += "\">\n";
        for (const uint32_t color : colors.Colors())
            xml += "<m:color color=\"" + ColorText(color) + "\"/>\n";
        xml += "</m:colorgroup>\n";
    }
    xml += objects;
    objects = {};
    xml += "</resources>\n<build>\n";
    // One build item per object, in the order the objects were written. No transform is given, so
    // each part stays where it is.
    for (uint32_t object = kColorGroupID + 1; object < id; ++object) {
        xml += "<item objectid=\"";
        AppendNumber(xml, object);
        xml += "\"/>\n";
    }
    xml += "</build>\n</model>\n";
    // Every entry is deflated by ZipArchive. A package larger than it allows throws there.
    const TZipEntry entries[] = {
        {"[Content_Types].xml", kContentTypes}, {"_rels/.rels", kRelationships}, {"3D/3dmodel.model", std::move(xml)}};
    return ZipArchive(entries);
}

void Write3MFFile(const std::filesystem::path& fileName, std::span<const T3MFPart> parts, std::string_view unit)
{
    // The whole package is built in memory first, so a throw from ThreeMFBytes happens before any
    // file is written.
    WriteFileAtomically(fileName, ThreeMFBytes(parts, unit));
}

std::vector<TColorTriple> SolidColors(const TPrintSolid& solid, std::span<const TColorTriple> surface, uint32_t base)
{
    // Every triangle starts with `base` in all three corners.
    std::vector<TColorTriple> colors(solid.Source.size(), TColorTriple{{base, base, base}});
    for (size_t t = 0; t < colors.size(); ++t) {
        const int32_t source = solid.Source[t];
        // A negative source keeps `base`.
        if (source < 0)
            continue;
        if (size_t(source) >= surface.size())
            throw EKorvelaError("The printed solid does not match the scene's terrain: its triangle " +
                                std::to_string(t) + " lies in terrain triangle " + std::to_string(source) + " of " +
                                std::to_string(surface.size()) + ".");
        colors[t] = surface[size_t(source)];
    }
    return colors;
}

} // namespace kv
