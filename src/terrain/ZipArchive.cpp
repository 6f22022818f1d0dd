#include "terrain/ZipArchive.h"

#include "platform/KVError.h"

#include <libdeflate.h>

#include <cstdint>
#include <memory>

namespace kv {

namespace {

// Level 1: on a 1 M triangle model it packs as small as level 4 (13.8 MB) in three quarters of the
// time; level 6 saves a sixth more for 1.7 times the time.
constexpr int kCompressionLevel = 1;
// Every entry is dated 1 January 1980 (the format's first day), so equal content gives equal files.
constexpr uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;

void Put16(std::string& out, uint32_t value)
{
    out += char(value & 0xFF);
    out += char((value >> 8) & 0xFF);
}

void Put32(std::string& out, uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

struct TCompressorDeleter {
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

uint32_t Below4GB(size_t size, const std::string& what)
{
    if (size >= 0xFFFFFFFFu)
        throw EKorvelaError("A zip archive without ZIP64 holds less than 4 GB; " + what + " would be " +
                            std::to_string(size) + " bytes.");
    return uint32_t(size);
}

} // namespace

std::string ZipArchive(std::span<const TZipEntry> entries)
{
    const std::unique_ptr<libdeflate_compressor, TCompressorDeleter> compressor(
        libdeflate_alloc_compressor(kCompressionLevel));
    if (!compressor)
        throw std::bad_alloc();
    std::string archive;
    std::string directory;
    for (const TZipEntry& entry : entries) {
        std::string packed(libdeflate_deflate_compress_bound(compressor.get(), entry.Data.size()), '\0');
        packed.resize(libdeflate_deflate_compress(compressor.get(), entry.Data.data(), entry.Data.size(), packed.data(),
                                                  packed.size()));
        const uint32_t crc = libdeflate_crc32(0, entry.Data.data(), entry.Data.size());
        const uint32_t size = Below4GB(entry.Data.size(), entry.Name);
        const uint32_t packedSize = Below4GB(packed.size(), entry.Name + " compressed");
        const uint32_t offset = Below4GB(archive.size(), "the archive");
        // The fields a local header and its directory record share, from "version needed" on.
        std::string common;
        Put16(common, 20); // version 2.0: deflate
        Put16(common, 0);  // no flags
        Put16(common, 8);  // deflate
        Put16(common, 0);  // time 00:00
        Put16(common, kDosDate);
        Put32(common, crc);
        Put32(common, packedSize);
        Put32(common, size);
        Put16(common, uint32_t(entry.Name.size()));
        Put16(common, 0); // no extra field

        Put32(archive, 0x04034B50);
        archive += common;
        archive += entry.Name;
        archive += packed;

        Put32(directory, 0x02014B50);
        Put16(directory, 20); // made by version 2.0, MS-DOS attributes
        directory += common;
        Put16(directory, 0); // no comment
        Put16(directory, 0); // disk 0
        Put16(directory, 0); // internal attributes
        Put32(directory, 0); // external attributes
        Put32(directory, offset);
        directory += entry.Name;
    }
    const uint32_t directoryOffset = Below4GB(archive.size(), "the archive");
    archive += directory;
    Below4GB(archive.size(), "the archive");
    Put32(archive, 0x06054B50);
    Put16(archive, 0); // this disk
    Put16(archive, 0); // the directory's disk
    Put16(archive, uint32_t(entries.size()));
    Put16(archive, uint32_t(entries.size()));
    Put32(archive, uint32_t(directory.size()));
    Put32(archive, directoryOffset);
    Put16(archive, 0); // no comment
    return archive;
}

} // namespace kv
