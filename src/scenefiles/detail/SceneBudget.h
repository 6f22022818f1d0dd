#pragma once
// How many objects a scene file may make. Every object (mesh, line object, text, frame) costs a
// few kilobytes however little of the file it takes, so a file may describe a fixed number of
// them plus one for every SceneObjectFileBytes of its size: the writers' objects take far more
// than that, and a file of empty elements cannot make gigabytes of objects.

#include "platform/KVError.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace kv {

constexpr int64_t FreeSceneObjects = 4096;
constexpr int64_t SceneObjectFileBytes = 256;

inline int64_t MaxSceneObjects(size_t fileBytes)
{
    return FreeSceneObjects + static_cast<int64_t>(fileBytes / SceneObjectFileBytes);
}

// Throws when `objects` objects are more than a file of `fileBytes` bytes may describe.
inline void CheckSceneObjects(int64_t objects, size_t fileBytes)
{
    if (objects > MaxSceneObjects(fileBytes))
        throw EKorvelaError("The scene file describes more objects than a file of " + std::to_string(fileBytes) +
                            " bytes may (at most " + std::to_string(MaxSceneObjects(fileBytes)) + ")");
}

} // namespace kv
