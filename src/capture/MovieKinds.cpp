// The kinds of movie the writer makes, by file name. Its own file: the command-line tool checks
// a movie's name before it loads the viewer module, without the writer and its libraries.

#include "capture/avilib.h"

#include "platform/TextCase.h"

#include <string>

namespace kv {

const char* const MovieKindsText = "movies are written as .avi (MS Video 1) or .mp4 (H.264)";

TMovieContainer MovieContainerOf(const std::filesystem::path& fileName)
{
    const std::string extension = fileName.extension().string();
    return SameTextIgnoringCase(extension, ".avi")   ? mcAVI
           : SameTextIgnoringCase(extension, ".mp4") ? mcMP4
                                                     : mcNone;
}

} // namespace kv
