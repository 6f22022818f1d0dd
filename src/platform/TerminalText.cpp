#include "platform/TerminalText.h"

#include <cstdio>

namespace kv {

namespace {

// The code point of the well-formed UTF-8 sequence starting at text[i], and its length; length
// 0 when the bytes there are not one.
struct TDecoded {
    char32_t CodePoint = 0;
    size_t Length = 0;
};

TDecoded DecodeUTF8(std::string_view text, size_t i)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    const size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                          : lead >= 0xE0 && lead <= 0xEF ? 3
                          : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                         : 0;
    if (length == 0 || i + length > text.size())
        return {};
    char32_t code = lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return {};
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    // Overlong forms, surrogates and code points beyond U+10FFFF.
    if ((lead == 0xE0 && byte(i + 1) < 0xA0) || (lead == 0xED && byte(i + 1) >= 0xA0) ||
        (lead == 0xF0 && byte(i + 1) < 0x90) || (lead == 0xF4 && byte(i + 1) >= 0x90))
        return {};
    return {code, length};
}

// U+0080 to U+009F: the C1 controls, which some terminals obey.
bool IsC1Control(char32_t code)
{
    return code >= 0x80 && code <= 0x9F;
}

// The characters that reorder the text shown around them ("Trojan source").
bool IsBidiControl(char32_t code)
{
    return (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069) || code == 0x200E ||
           code == 0x200F || code == 0x061C;
}

} // namespace

std::string TerminalSafe(std::string_view text)
{
    std::string safe;
    safe.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            safe += text[i++];
            continue;
        }
        const TDecoded decoded = c >= 0x80 ? DecodeUTF8(text, i) : TDecoded{};
        if (decoded.Length > 0 && !IsC1Control(decoded.CodePoint)) {
            if (IsBidiControl(decoded.CodePoint)) {
                char escaped[12];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(decoded.CodePoint));
                safe += escaped;
            } else {
                safe.append(text.substr(i, decoded.Length));
            }
            i += decoded.Length;
            continue;
        }
        char escaped[5];
        std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
        safe += escaped;
        ++i;
    }
    return safe;
}

} // namespace kv
