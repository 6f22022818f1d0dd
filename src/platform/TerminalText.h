#pragma once
// Text from files on its way to a terminal or a log.

#include <string>
#include <string_view>

namespace kv {

// `text` as it may reach a terminal: control bytes (C0, DEL, C1) and bytes that are not
// well-formed UTF-8 are shown escaped as \xNN, and the Unicode bidirectional controls and marks
// (U+202A-202E, U+2066-2069, U+200E, U+200F, U+061C) as \uNNNN, so text from a file can neither
// move the cursor, change the terminal's state nor reorder what is shown around it. Printable
// ASCII and other UTF-8 stay as they are.
std::string TerminalSafe(std::string_view text);

} // namespace kv
