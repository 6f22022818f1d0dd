/*
 * Resolves a texture name written in a scene file into a path under that file's folder, and
 * refuses any name that would read from somewhere else. The name is first checked as text: it must
 * not be empty, absolute, start with a drive letter or contain a ".." part. Then the folder and
 * the joined path are resolved through existing symbolic links, and the results are compared part
 * by part with Inside. Every refusal goes through Refuse, which throws EKorvelaError with the
 * reason.
 */
#include "scenefiles/SceneTexturePath.h"

#include "platform/KVError.h"

#include <algorithm>
#include <system_error>

namespace kv {

namespace {

[[noreturn]] void Refuse(const std::string& name, const char* why)
{
    throw EKorvelaError("The texture \"" + name + "\" " + why + "; textures are read from the scene's folder");
}

// Whether `inner` lies at or below `folder` (both absolute and normal).
bool Inside(const std::filesystem::path& inner, const std::filesystem::path& folder)
{
    // Walks the folder's parts in step with the inner path's parts, and inner may go on past them.
    // For example, folder /a/b holds /a/b/c/t.png, but /a/bc/t.png fails at the part bc.
    auto f = folder.begin();
    auto i = inner.begin();
    for (; f != folder.end(); ++f, ++i) {
        if (f->empty())
            continue; // the trailing empty part of "dir/"
        if (i == inner.end() || *i != *f)
            return false;
    }
    return true;
}

} // namespace

std::filesystem::path SceneTexturePath(const std::filesystem::path& sceneFile, const std::string& name)
{
    if (name.empty())
        Refuse(name, "has no name");
    std::string portable = name;
    std::replace(portable.begin(), portable.end(), '\\', '/');
    // Drive letters are checked by hand because on POSIX a name such as "C:/x.png" is neither
    // absolute nor has a root path.
    const bool drive = portable.size() >= 2 && portable[1] == ':' &&
                       ((portable[0] >= 'A' && portable[0] <= 'Z') || (portable[0] >= 'a' && portable[0] <= 'z'));
    const std::filesystem::path relative(portable);
    if (relative.is_absolute() || relative.has_root_path() || drive)
        Refuse(name, "is an absolute path");
    for (const std::filesystem::path& part : relative)
        if (part == "..")
            Refuse(name, "leads out of the scene's folder");
    std::error_code error;
    const std::filesystem::path folder =
        std::filesystem::weakly_canonical(std::filesystem::absolute(sceneFile, error).parent_path(), error);
    if (error)
        Refuse(name, "cannot be placed in the scene's folder");
    const std::filesystem::path file = folder / relative;
    // A symbolic link inside the folder may point anywhere: follow the links that exist.
    const std::filesystem::path real = std::filesystem::weakly_canonical(file, error);
    if (error || !Inside(real.lexically_normal(), folder.lexically_normal()))
        Refuse(name, "leads out of the scene's folder through a link");
    // The joined path is returned, not its resolved form, which served only the check above.
    return file;
}

} // namespace kv
