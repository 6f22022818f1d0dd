#include "cli/CLIModules.h"

#include "platform/KVError.h"

#include <dlfcn.h>

#include <mutex>
#include <string>
#include <system_error>
#include <vector>

namespace kv::cli {

namespace {

// Where the module may be: beside the tool (the build tree), then the installed module folder.
std::vector<std::filesystem::path> ModuleCandidates(const char* fileName)
{
    std::error_code error;
    const std::filesystem::path tool = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {fileName};
    const std::filesystem::path folder = tool.parent_path();
    return {folder / fileName, folder / KV_CLI_MODULE_FOLDER / fileName};
}

} // namespace

const void* LoadModule(const char* fileName, const char* entry)
{
    static std::mutex lock;
    const std::lock_guard<std::mutex> guard(lock);
    std::string reasons;
    for (const std::filesystem::path& candidate : ModuleCandidates(fileName)) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(candidate, error))
            continue;
        // Loaded for good: its code is called and its exceptions are caught until the tool exits.
        // Functions are bound at their first call: GDAL and its hundred libraries hold tens of
        // thousands of them, and binding them all at once cost tens of milliseconds a command.
        void* module = ::dlopen(candidate.c_str(), RTLD_LAZY | RTLD_LOCAL);
        if (module == nullptr) {
            const char* reason = ::dlerror();
            throw EKorvelaError("Cannot load " + candidate.string() + ": " + (reason ? reason : "unknown reason"));
        }
        using TEntry = const void* (*)();
        const auto function = reinterpret_cast<TEntry>(::dlsym(module, entry));
        if (function == nullptr)
            throw EKorvelaError("Cannot load " + candidate.string() + ": it has no " + entry);
        return function();
    }
    throw EKorvelaError(std::string("Cannot find ") + fileName + " beside korvela3d-cli or in its module folder");
}

} // namespace kv::cli
