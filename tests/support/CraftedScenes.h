#pragma once
// Scene files as an attacker or a careless program writes them: generators of crafted .x and .txml
// texts for the tests that load them in the library and through the programs.

#include <cstddef>
#include <string>

namespace kv::test::crafted {

// `piece` `times` over.
std::string Repeat(const std::string& piece, size_t times);

// A .txml scene of one frame holding `frameInside`.
std::string Scene(const std::string& frameInside);

// An X file's mesh of `triangles` faces whose corners are all the one vertex.
std::string OnePointMesh(size_t triangles);

// One face of `corners` corners on a ring whose heights vary, so the fan's triangles all differ
// in their normals and meet at its first corner.
std::string HugePolygon(size_t corners);

// An X file's textured quad whose material names `texture`.
std::string TexturedQuad(const std::string& texture);

} // namespace kv::test::crafted
