#pragma once
// What GDAL is given to open: a regular file by its absolute path, and the one sidecar it may
// read. Names GDAL would take as an instruction ("MEM:::...", "/vsicurl/...", "GTIFF_DIR:...")
// never reach it.

#include <filesystem>
#include <string>
#include <vector>

namespace kv {

struct TGDALInput {
    std::string Name;                  // the absolute path
    std::vector<std::string> Siblings; // file names beside it that GDAL may read
    uint64_t Bytes = 0;                // the file's size

    // The sibling list for GDALOpenEx: GDAL takes it as the folder's whole content.
    std::vector<char*> SiblingList();
};

// The input for `fileName`. Throws EKorvelaError when it is no regular file (missing, a folder,
// a pipe, a device: "Cannot open file ...") or when its path starts with "/vsi", which GDAL would
// read as one of its virtual file systems.
TGDALInput GDALInputFor(const std::filesystem::path& fileName);

// Refuses an ASCII grid whose header declares more cells than its bytes can hold (each cell is at
// least a digit and a separator), before GDAL opens it: GDAL makes room for an index of every row
// from the header's count alone. Files that are no ASCII grid pass unchecked.
void RefuseOversizedAsciiGrid(const std::filesystem::path& fileName, uint64_t bytes);

// What a file no allowed driver opens is, from its first bytes: "a VRT file", "an XML file",
// "a ZIP archive", ...; empty when it is none of the kinds recognised.
std::string ForeignKindOf(const std::filesystem::path& fileName);

} // namespace kv
