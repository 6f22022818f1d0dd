/*
 * Gets a file's bytes for in-place parsing: on Unix-like systems a regular, non-empty file is
 * mapped read-only, and anything else goes through ReadWholeFile, which copies the bytes and
 * raises the errors. The destructor unmaps only what the constructor mapped.
 */
#include "platform/FileBytes.h"

#include "platform/FileIO.h"
#include "platform/KVError.h"

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#define KV_MAP_FILES 1
#endif

namespace kv {

TFileBytes::TFileBytes(const std::filesystem::path& fileName)
{
#if defined(KV_MAP_FILES)
    // Non-blocking: a pipe put in the file's place must not make the open wait for a writer.
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        struct stat status {};
        const bool isFile = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
        const bool isFolder = !isFile && S_ISDIR(status.st_mode);
        // Empty files are never mapped; they fall through to ReadWholeFile and get an empty copy.
        if (isFile && status.st_size > 0) {
            const auto size = static_cast<size_t>(status.st_size);
            void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
            if (map != MAP_FAILED) {
                Map_ = map;
                Bytes_ = {static_cast<const char*>(map), size};
            }
        }
        ::close(fd);
        if (isFolder)
            throw EKorvelaError(CannotOpenMessage(fileName));
        // A failed open, fstat or mmap falls through to ReadWholeFile, whose message then explains
        // the refusal.
        if (Map_ != nullptr)
            return;
    }
#endif
    Copy_ = ReadWholeFile(fileName);
    Bytes_ = Copy_;
}

TFileBytes::~TFileBytes()
{
#if defined(KV_MAP_FILES)
    // Bytes_ was set together with Map_, so its size is the mapped length.
    if (Map_ != nullptr)
        ::munmap(Map_, Bytes_.size());
#endif
}

} // namespace kv
