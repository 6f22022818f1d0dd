/*
 * Readies a file path for GDAL and screens files before they are opened. GDALInputFor stats the
 * path, hands it to RefuseIrregularFile, refuses an absolute path that starts with "/vsi", records
 * the byte size, and lists any non-empty .prj beside it as a sibling file name. SiblingList turns
 * those names into the null-terminated char* array that GDALOpenEx takes. RefuseOversizedAsciiGrid
 * checks an ASCII grid's declared size against its bytes, and ForeignKindOf names common
 * non-raster formats from their leading bytes for error messages.
 */
#include "GDALInput.h"

#include "platform/FileIO.h"
#include "platform/KVError.h"
#include "platform/TextCase.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <optional>
#include <string_view>

namespace kv {

namespace {

// A projection file larger than this is no projection: it is not handed to GDAL.
constexpr off_t MaxProjectionBytes = off_t{1} << 20;

bool IsRegular(const std::filesystem::path& fileName, struct stat& info)
{
    // stat follows symbolic links, so a link to a regular file counts as regular.
    return ::stat(fileName.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The words an ASCII grid may start with.
bool IsAsciiGridKey(std::string_view word)
{
    for (std::string_view key : {"ncols", "nrows", "xllcorner", "yllcorner", "xllcenter", "yllcenter"})
        if (word.size() == key.size() && SameTextIgnoringCase(std::string(word), std::string(key)))
            return true;
    return false;
}

// The count a header line gives, read as GDAL reads it: an optional sign, then digits.
std::optional<int64_t> HeaderCount(std::string_view text)
{
    // from_chars accepts '-' but not '+', so the plus sign is stripped first: "+120" gives 120,
    // and "12abc" gives 12 because parsing stops at the first non-digit.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Empty text, text without leading digits and values beyond int64 all yield no count.
    if (error != std::errc{} || end == text.data())
        return std::nullopt;
    return value;
}

} // namespace

std::vector<char*> TGDALInput::SiblingList()
{
    std::vector<char*> list;
    // The pointers aim into the strings' own buffers, so the list is invalid once Siblings changes
    // or the input is destroyed.
    for (std::string& name : Siblings)
        list.push_back(name.data());
    list.push_back(nullptr);
    return list;
}

TGDALInput GDALInputFor(const std::filesystem::path& fileName)
{
    struct stat info {};
    // Stat comes first so that a missing file is reported as one that cannot be opened.
    if (::stat(fileName.c_str(), &info) != 0)
        throw EKorvelaError(CannotOpenMessage(fileName));
    RefuseIrregularFile(fileName); // a folder, pipe or device

    TGDALInput input;
    std::error_code ec;
    // lexically_normal drops "." and ".." segments, so the "/vsi" test sees the same path that
    // GDAL is given.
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
        // "dem.asc" becomes "dem.prj"; a file that is itself "dem.prj" maps to its own path, which
        // the prj != absolute test skips.
        const std::filesystem::path prj = std::filesystem::path(absolute).replace_extension(extension);
        struct stat prjInfo {};
        if (prj != absolute && IsRegular(prj, prjInfo) && prjInfo.st_size > 0 && prjInfo.st_size <= MaxProjectionBytes)
            input.Siblings.push_back(prj.filename().string());
    }
    return input;
}

void RefuseOversizedAsciiGrid(const std::filesystem::path& fileName, uint64_t bytes)
{
    std::ifstream file(fileName, std::ios::binary);
    std::array<char, 4096> buffer{};
    // Only the first 4096 bytes are examined; if the file cannot be opened, gcount is 0, the head
    // is empty, and nothing is refused.
    file.read(buffer.data(), buffer.size());
    std::string_view head(buffer.data(), static_cast<size_t>(file.gcount()));
    std::optional<int64_t> cols;
    std::optional<int64_t> rows;
    // Header lines run up to the first that starts like a number: the cells.
    for (bool first = true; !head.empty(); first = false) {
        // A "\r\n" pair leaves an empty line, which the next pass skips.
        const size_t lineEnd = std::min(head.find_first_of("\r\n"), head.size());
        std::string_view line = head.substr(0, lineEnd);
        head.remove_prefix(std::min(lineEnd + 1, head.size()));
        line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
        if (line.empty())
            continue;
        if (std::string_view("0123456789+-.").find(line.front()) != std::string_view::npos)
            break;
        const size_t keyEnd = std::min(line.find_first_of(" \t"), line.size());
        const std::string key(line.substr(0, keyEnd));
        // The key test applies only to the buffer's very first line; an empty first line sets
        // first to false through the loop's increment and turns the test off.
        if (first && !IsAsciiGridKey(key))
            return;
        line.remove_prefix(keyEnd);
        line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
        if (SameTextIgnoringCase(key, "ncols"))
            cols = HeaderCount(line);
        else if (SameTextIgnoringCase(key, "nrows"))
            rows = HeaderCount(line);
    }
    if (!cols || !rows || *cols <= 0 || *rows <= 0)
        return; // no ASCII grid, or one GDAL refuses on its own
    // Long double keeps the product of two large int64 counts from overflowing.
    const long double cells = static_cast<long double>(*cols) * static_cast<long double>(*rows);
    // Every cell needs a digit, and every cell but the last needs a separator. For example, the
    // 5-byte "1 2 3" holds (5+1)/2 = 3 cells, and a 100 by 100 grid needs at least 19999 bytes.
    if (cells > (static_cast<long double>(bytes) + 1.0L) / 2.0L)
        throw EKorvelaError(fileName.string() + ": an ASCII grid declaring " + std::to_string(*cols) + " by " +
                            std::to_string(*rows) + " cells, more than its " + std::to_string(bytes) +
                            " bytes can hold (each cell takes a digit and a separator)");
}

std::string ForeignKindOf(const std::filesystem::path& fileName)
{
    std::ifstream file(fileName, std::ios::binary);
    std::array<char, 512> buffer{};
    // If the file cannot be read, gcount is 0, no test matches, and the result is empty.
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
    // The UTF-8 byte-order mark and leading whitespace are skipped so that text markers can be
    // matched at the start.
    while (!head.empty() &&
           (head.front() == ' ' || head.front() == '\t' || head.front() == '\r' || head.front() == '\n'))
        head.remove_prefix(1);
    if (startsWith("<VRTDataset"))
        return "a VRT file";
    // A VRT may come after an XML declaration or comments.
    if (startsWith("<")) {
        // The search covers only what remains of the first 512 bytes.
        return head.find("<VRTDataset") != std::string_view::npos ? "a VRT file" : "an XML file";
    }
    // An empty result means the kind is unknown, and the caller uses its generic message.
    return {};
}

} // namespace kv
