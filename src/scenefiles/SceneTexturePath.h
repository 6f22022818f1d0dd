#pragma once
// Where a texture named inside a scene file is read from. A scene file comes from anywhere, so
// the names written in it are confined to the scene's own folder: a name is taken relative to
// the folder of the file and must stay inside it.

#include <filesystem>
#include <string>

namespace kv {

// The picture file a scene file names, resolved in the scene file's folder. Backslashes count as
// folder separators (X files come from Windows). Throws EKorvelaError, saying why, for an empty
// name, an absolute name or a drive ("/etc/x.png", "C:\x.png"), a name with a ".." part, and a
// name that a symbolic link leads out of the folder.
std::filesystem::path SceneTexturePath(const std::filesystem::path& sceneFile, const std::string& name);

} // namespace kv
