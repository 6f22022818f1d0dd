#pragma once
// Reads a DirectX X file, text or uncompressed binary, into the mesh list of a base frame: the
// file's meshes refill the list's meshes in order (unless `append` is set) and further ones are
// added. Compressed files are refused.

#include "gl/GLFrame.h"
#include "scenefiles/GLXFileTextReader.h"
#include "scenefiles/SceneProgress.h"

#include <filesystem>
#include <string_view>

namespace kv {

// `loadTexture` gives the pictures the materials name (none without it). Failures of text files
// name the line ("line 12: ..."), of binary files the byte ("byte 345: ...") where the converter
// fails.
void ReadXFile(TGLFrame& baseFrame, std::string_view data, const TProgressCallback& progress = {}, bool append = false,
               const TXTextureLoader& loadTexture = {});
// Loads the whole file first; a file that cannot be opened fails before anything changes, and a
// failure names the file ("scene.x: line 12: ..."; binary files: "scene.x: byte 345: ..."). The
// pictures the materials name are loaded from the file's folder and must lie inside it
// (SceneTexturePath); a mesh whose picture is refused or cannot be read is drawn without it, and
// `warn` (standard error when empty) says so.
void LoadXFile(TGLFrame& baseFrame, const std::filesystem::path& fileName, const TProgressCallback& progress = {},
               bool append = false, const TSceneWarning& warn = {});

} // namespace kv
