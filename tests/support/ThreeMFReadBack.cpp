/*
 * Reads a 3MF file back through lib3mf's C interface into plain vectors, and checks triangle lists
 * for unpaired edges. Every lib3mf call goes through Check, which turns a non-zero result into an
 * exception. Every handle sits in a TReleased, so it is released however Read3MF is left. Read3MF
 * creates a model, reads the file into it, then walks its mesh objects, copying each one's
 * vertices, triangles, manifold verdict and per-triangle colours. UnpairedEdges works on such
 * triangle lists afterwards.
 */
#include "support/ThreeMFReadBack.h"

#include <Model/COM/NMR_DLLInterfaces.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <utility>

namespace kv::test {

namespace {

void Check(LIB3MFRESULT result, const char* call)
{
    // Any non-zero result counts as a failure; the message carries the call's name and the numeric
    // code.
    if (result != 0)
        throw std::runtime_error(std::string("lib3mf: ") + call + " failed with " + std::to_string(result));
}

// Releases a lib3mf instance when it goes out of scope.
struct TReleased {
    NMR::PLib3MFBase* Instance = nullptr;
    ~TReleased()
    {
        // Releasing only a non-null instance lets a TReleased stay empty when its create call
        // throws before filling it.
        if (Instance)
            NMR::lib3mf_release(Instance);
    }
};

} // namespace

T3MFReadBack Read3MF(const std::filesystem::path& file)
{
    T3MFReadBack result;
    // Locals are destroyed in reverse order, so the iterator is released first, then the reader,
    // and the model last.
    TReleased model, reader, iterator;
    Check(NMR::lib3mf_createmodel(&model.Instance), "createmodel");
    Check(NMR::lib3mf_model_queryreader(model.Instance, "3mf", &reader.Instance), "queryreader");
    Check(NMR::lib3mf_reader_readfromfileutf8(reader.Instance, file.string().c_str()), "readfromfile");
    DWORD warnings = 0;
    Check(NMR::lib3mf_reader_getwarningcount(reader.Instance, &warnings), "getwarningcount");
    result.Warnings = warnings;
    DWORD unit = 0;
    Check(NMR::lib3mf_model_getunit(model.Instance, &unit), "getunit");
    static const char* const units[] = {"micron", "millimeter", "centimeter", "inch", "foot", "meter"};
    // Unit codes 0 to 5 index the table; any other code reads as "?".
    result.Unit = unit < 6 ? units[unit] : "?";

    Check(NMR::lib3mf_model_getmeshobjects(model.Instance, &iterator.Instance), "getmeshobjects");
    BOOL more = false;
    // The loop ends quietly when movenext returns an error, just as when no object is left.
    while (NMR::lib3mf_resourceiterator_movenext(iterator.Instance, &more) == 0 && more) {
        TReleased object;
        Check(NMR::lib3mf_resourceiterator_getcurrent(iterator.Instance, &object.Instance), "getcurrent");
        T3MFMesh mesh;
        char name[256] = {};
        ULONG needed = 0;
        Check(NMR::lib3mf_object_getnameutf8(object.Instance, name, sizeof name, &needed), "getnameutf8");
        mesh.Name = name;
        DWORD vertices = 0, triangles = 0;
        Check(NMR::lib3mf_meshobject_getvertexcount(object.Instance, &vertices), "getvertexcount");
        Check(NMR::lib3mf_meshobject_gettrianglecount(object.Instance, &triangles), "gettrianglecount");
        std::vector<NMR::MODELMESHVERTEX> v(vertices);
        std::vector<NMR::MODELMESHTRIANGLE> t(triangles);
        // The vectors were sized from the counts just read, so the library fills exactly that many
        // entries.
        Check(NMR::lib3mf_meshobject_getvertices(object.Instance, v.data(), vertices, nullptr), "getvertices");
        Check(NMR::lib3mf_meshobject_gettriangleindices(object.Instance, t.data(), triangles, nullptr),
              "gettriangleindices");
        for (const auto& p : v)
            mesh.Vertices.push_back({p.m_fPosition[0], p.m_fPosition[1], p.m_fPosition[2]});
        for (const auto& k : t)
            mesh.Triangles.push_back({k.m_nIndices[0], k.m_nIndices[1], k.m_nIndices[2]});
        BOOL manifold = false;
        Check(NMR::lib3mf_meshobject_ismanifoldandoriented(object.Instance, &manifold), "ismanifoldandoriented");
        mesh.ManifoldAndOriented = manifold;

        // Declared inside the loop, the property handler is released at the end of each object,
        // before the object itself.
        TReleased properties;
        Check(NMR::lib3mf_meshobject_createpropertyhandler(object.Instance, &properties.Instance),
              "createpropertyhandler");
        std::vector<NMR::MODELMESH_TRIANGLECOLOR_SRGB> colors(triangles);
        bool colored = false;
        // Only triangles whose property type is a colour are read; the others keep colors'
        // value-initialised entry.
        for (DWORD k = 0; k < triangles; ++k) {
            NMR::eModelPropertyType type;
            Check(NMR::lib3mf_propertyhandler_getpropertytype(properties.Instance, k, &type), "getpropertytype");
            if (type != NMR::MODELPROPERTYTYPE_COLOR)
                continue;
            Check(NMR::lib3mf_propertyhandler_getcolor(properties.Instance, k, &colors[k]), "getcolor");
            colored = true;
        }
        // Colors stays empty unless at least one triangle has a colour; then it gets one entry per
        // triangle. Each corner is packed with red in the low byte: red 0x12, green 0x34 and blue
        // 0x56 give 0x563412.
        if (colored)
            for (const auto& c : colors) {
                std::array<uint32_t, 3> corners;
                for (size_t k = 0; k < 3; ++k)
                    corners[k] = uint32_t(c.m_Colors[k].m_Red) | uint32_t(c.m_Colors[k].m_Green) << 8 |
                                 uint32_t(c.m_Colors[k].m_Blue) << 16;
                mesh.Colors.push_back(corners);
            }
        result.Meshes.push_back(std::move(mesh));
    }
    return result;
}

size_t UnpairedEdges(const std::vector<std::array<uint32_t, 3>>& triangles)
{
    // Counts each directed edge: a triangle (a, b, c) adds a→b, b→c and c→a.
    std::map<std::pair<uint32_t, uint32_t>, int> uses;
    for (const auto& t : triangles)
        for (size_t k = 0; k < 3; ++k)
            ++uses[{t[k], t[(k + 1) % 3]}];
    size_t unpaired = 0;
    // Each distinct directed edge is tested once. It is unpaired if it occurs more than once, or
    // its reverse is missing or occurs more than once. One triangle gives 3; triangles (0,1,2) and
    // (0,2,3) share 2→0 and 0→2 and give 4.
    for (const auto& [edge, count] : uses) {
        const auto reverse = uses.find({edge.second, edge.first});
        if (count != 1 || reverse == uses.end() || reverse->second != 1)
            ++unpaired;
    }
    return unpaired;
}

} // namespace kv::test
