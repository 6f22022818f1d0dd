#include "GDALInput.h"

#include "platform/FileIO.h"
#include "platform/KVError.h"
#include "platform/TextCase.h"

#include <sys/stat.h>

#include <array>
#include <fstream>
#include <string_view>

namespace kv {

namespace {

// A projection file larger than this is no projection: it is not handed to GDAL.
constexpr off_t MaxProjectionBytes = off_t{1} << 20;

bool IsRegular(const std::filesystem::path& fileName, struct stat& info)
{
    return ::stat(fileName.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

std::vector<char*> TGDALInput::SiblingList()
{
    std::vector<char*> list;
    for (std::string& name : Siblings)
        list.push_back(name.data());
    list.push_back(nullptr);
    return list;
}

TGDALInput GDALInputFor(const std::filesystem::path& fileName)
{
    struct stat info {};
    if (::stat(fileName.c_str(), &info) != 0)
        throw EKorvelaError(CannotOpenMessage(fileName));
    RefuseIrregularFile(fileName); // a folder, pipe or device

    TGDALInput input;
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(fileName, ec).lexically_normal();
    if (ec)
        throw EKorvelaError(CannotOpenMessage(fileName) + ": " + ec.message());
    input.Name = absolute.string();
    if (SameTextIgnoringCase(input.Name.substr(0, 4), "/vsi"))
        throw EKorvelaError(CannotOpenMessage(fileName) + ": its path starts with \"/vsi\", which GDAL takes for "
                                                          "a virtual file system; move it to another folder");
    input.Bytes = static_cast<uint64_t>(info.st_size);

    // An ASCII grid's projection is the .prj of the same name beside it.
    for (const char* extension : {".prj", ".PRJ"}) {
        const std::filesystem::path prj = std::filesystem::path(absolute).replace_extension(extension);
        struct stat prjInfo {};
        if (prj != absolute && IsRegular(prj, prjInfo) && prjInfo.st_size > 0 && prjInfo.st_size <= MaxProjectionBytes)
            input.Siblings.push_back(prj.filename().string());
    }
    return input;
}

std::string ForeignKindOf(const std::filesystem::path& fileName)
{
    std::ifstream file(fileName, std::ios::binary);
    std::array<char, 512> buffer{};
    file.read(buffer.data(), buffer.size());
    std::string_view head(buffer.data(), static_cast<size_t>(file.gcount()));
    const auto startsWith = [&head](std::string_view prefix) { return head.substr(0, prefix.size()) == prefix; };
    if (startsWith("PK\x03\x04"))
        return "a ZIP archive";
    if (startsWith("\x1f\x8b"))
        return "a gzip file";
    if (startsWith("\x89PNG"))
        return "a PNG picture";
    if (startsWith("\xff\xd8\xff"))
        return "a JPEG picture";
    if (startsWith("GIF8"))
        return "a GIF picture";
    if (startsWith("%PDF"))
        return "a PDF document";
    // Text: past a byte-order mark and blanks.
    if (startsWith("\xef\xbb\xbf"))
        head.remove_prefix(3);
    while (!head.empty() &&
           (head.front() == ' ' || head.front() == '\t' || head.front() == '\r' || head.front() == '\n'))
        head.remove_prefix(1);
    if (startsWith("<VRTDataset"))
        return "a VRT file";
    // A VRT may come after an XML declaration or comments.
    if (startsWith("<")) {
        return head.find("<VRTDataset") != std::string_view::npos ? "a VRT file" : "an XML file";
    }
    return {};
}

} // namespace kv
