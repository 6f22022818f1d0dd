#pragma once
// A zip archive in memory, as packages (3MF) are stored: each entry compressed with deflate, its
// CRC-32, a central directory, no ZIP64 (every entry and the archive stay below 4 GB).

#include <span>
#include <string>

namespace kv {

struct TZipEntry {
    std::string Name; // the path inside the archive, "/" between folders
    std::string Data;
};

// The archive's bytes. Throws EKorvelaError when an entry or the whole would reach 4 GB.
std::string ZipArchive(std::span<const TZipEntry> entries);

} // namespace kv
