#pragma once
// assimp, an independent model reader, run as a peer over the model files we write.

#include <filesystem>
#include <string>

namespace kv::test {

// `assimp info FILE -r` (no post-processing), or empty when assimp is not installed.
std::string AssimpInfo(const std::filesystem::path& file);

} // namespace kv::test
