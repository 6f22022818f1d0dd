/*
 * TerminalSafe is checked against a table of inputs: ordinary text and valid UTF-8 pass through
 * unchanged, while control bytes, bytes that are not UTF-8, and bidirectional formatting
 * characters come out as visible escapes, and the characters next to those controls stay as they
 * are.
 */
#include "platform/TerminalText.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(TerminalSafe, EscapesWhatATerminalWouldObey)
{
    struct {
        const char* Name;
        // This is a std::string so a case can hold a NUL byte; the C0 case passes its length of 10
        // because a bare literal would end at the NUL.
        std::string Text;
        std::string Shown;
    } cases[] = {
        {"plain text and UTF-8 stay", "Höhe 3 m — ok", "Höhe 3 m — ok"},
        {"C0 controls and DEL", std::string("a\x1b[2J\nb\x7f\0c", 10), "a\\x1b[2J\\x0ab\\x7f\\x00c"},
        {"C1 controls",
         "a\xc2\x9b"
         "31m",
         "a\\xc2\\x9b31m"},
        {"bytes that are not UTF-8", "\xff\xe2\x80 \xc0\xaf", "\\xff\\xe2\\x80 \\xc0\\xaf"},
        {"bidirectional overrides and isolates",
         "txt.\xe2\x80\xae"
         "exe\xe2\x81\xa6"
         "a\xe2\x81\xa9",
         "txt.\\u202eexe\\u2066a\\u2069"},
        {"bidirectional marks",
         "\xe2\x80\x8f"
         "a\xd8\x9c",
         "\\u200fa\\u061c"},
        {"neighbours of the controls stay", "\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5",
         "\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(TerminalSafe(c.Text), c.Shown);
    }
}

} // namespace
} // namespace kv
