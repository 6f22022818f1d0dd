#pragma once
// 3MF files read back through lib3mf, the 3MF Consortium's reader (a peer, linked by tests only):
// what a consumer of our packages sees.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kv::test {

struct T3MFMesh {
    std::string Name;
    std::vector<std::array<float, 3>> Vertices;
    std::vector<std::array<uint32_t, 3>> Triangles;
    // Per triangle, each corner's colour as 0x00BBGGRR; empty when the mesh has no colours.
    std::vector<std::array<uint32_t, 3>> Colors;
    bool ManifoldAndOriented = false; // lib3mf's own verdict
};

struct T3MFReadBack {
    std::string Unit; // "millimeter", "meter", ...
    std::vector<T3MFMesh> Meshes;
    uint32_t Warnings = 0;
};

// Throws std::runtime_error naming the failing call when lib3mf cannot read the file.
T3MFReadBack Read3MF(const std::filesystem::path& file);

// Directed edges of triangles that do not pair with their reverse exactly once: 0 for a closed,
// consistently oriented mesh.
size_t UnpairedEdges(const std::vector<std::array<uint32_t, 3>>& triangles);

} // namespace kv::test
