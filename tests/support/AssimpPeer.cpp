/*
 * Runs the assimp command-line tool's info command on a model file and returns what it prints,
 * errors included.
 */
#include "support/AssimpPeer.h"

#include <cstdio>

namespace kv::test {

std::string AssimpInfo(const std::filesystem::path& file)
{
    // Only the /usr/bin location is checked. Empty output also results when the pipe cannot be
    // opened.
    if (!std::filesystem::exists("/usr/bin/assimp"))
        return {};
    std::string output;
    FILE* pipe = popen(("/usr/bin/assimp info '" + file.string() + "' -r 2>&1").c_str(), "r");
    if (!pipe)
        return {};
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    // The exit status is dropped; whatever was printed is returned.
    pclose(pipe);
    return output;
}

} // namespace kv::test
