// The movie kind a file name asks for: on its own, so that the command-line tool checks an
// output name without linking the movie writers.
#include "capture/avilib.h"
#include "platform/TextCase.h"

namespace kv {

TMovieContainer MovieContainerOf(const std::filesystem::path& fileName)
{
    const std::string extension = fileName.extension().string();
    return SameTextIgnoringCase(extension, ".avi") ? mcAVI : SameTextIgnoringCase(extension, ".mp4") ? mcMP4 : mcNone;
}

} // namespace kv
