#pragma once
// A file's bytes for a reader that parses them in place.

#include <filesystem>
#include <span>
#include <vector>

namespace kv {

// The bytes of a regular file: mapped read-only where the system can (the file must not shrink
// while they are used), else read whole under ReadWholeFile's rules. Opening never waits on a
// pipe. Throws EKorvelaError "Cannot open file <name>" for a folder, and ReadWholeFile's message
// for anything else that is no readable regular file (missing, a pipe, a device, a system table).
class TFileBytes {
public:
    explicit TFileBytes(const std::filesystem::path& fileName);
    ~TFileBytes();
    TFileBytes(const TFileBytes&) = delete;
    TFileBytes& operator=(const TFileBytes&) = delete;

    std::span<const char> Bytes() const { return Bytes_; }

private:
    void* Map_ = nullptr;
    std::vector<char> Copy_;
    std::span<const char> Bytes_;
};

} // namespace kv
