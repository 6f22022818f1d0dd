/*
 * Turns the 16-byte X file header into a TXFileInfo and names its formats for messages: bytes 0–3
 * must be "xof ", 4–7 are the version, 8–11 the format word and 12–15 the float size.
 */
#include "scenefiles/GLXFileGlobal.h"

#include "platform/KVError.h"

namespace kv {

const char* XFileFormatName(TXFileFormat format)
{
    switch (format) {
    case xfText:
        return "Text";
    case xfBinary:
        return "Binary";
    case xfCompressed:
        return "Compressed";
    case xfBZip:
        return "BZip";
    case xfBTip:
        return "BTip";
    default:
        return "Unknown";
    }
}

void ReadXFileHeader(std::string_view data, TXFileInfo& info)
{
    // Checking the length first keeps every substr below inside the data.
    if (data.size() < 16 || data.substr(0, 4) != "xof ")
        throw EKorvelaError("Not an X file: it does not begin with the 16-byte header \"xof ...\"");
    info.Version = std::string(data.substr(4, 4));
    const std::string_view format = data.substr(8, 4);
    if (format == "txt ")
        info.Format = xfText;
    else if (format == "bin ")
        info.Format = xfBinary;
    else if (format == "com ")
        info.Format = xfCompressed;
    else if (format == "bzip")
        info.Format = xfBZip;
    else if (format == "tzip")
        info.Format = xfBTip;
    else
        info.Format = xfUnknown;
    // Any text but "0032" or "0064" leaves FloatSize as the caller set it, 32 by default.
    const std::string_view floatSize = data.substr(12, 4);
    if (floatSize == "0032")
        info.FloatSize = 32;
    else if (floatSize == "0064")
        info.FloatSize = 64;
}

} // namespace kv
