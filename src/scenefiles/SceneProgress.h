#pragma once
// The progress report of the scene-file readers and writers (a percentage from 0 to 100), and
// their warnings.

#include <cstdint>
#include <functional>
#include <string>

namespace kv {

using TProgressCallback = std::function<void(int32_t percent)>;

// A remark about a file that loads anyway (a texture left out): one sentence naming the file.
using TSceneWarning = std::function<void(const std::string& message)>;

} // namespace kv
