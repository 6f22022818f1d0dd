#pragma once
// Temporary files that must not outlive the program: a half-written save is removed when the
// program is ended by a signal (Ctrl-C, SIGTERM from a timeout, a closed terminal, a resource
// limit, a crash). SIGKILL cannot be caught; nothing can clean up after it.

#include <filesystem>

namespace kv {

// Remembers `fileName` (made absolute) for removal should the program end by a signal, and
// returns the handle for ForgetTempFile; -1 when it cannot be remembered (the name is too long
// or too many files are open at once), which only loses that protection. The first call puts
// the signal handlers in place, for the signals whose action is still the default one (a
// signal the program ignores or handles itself stays so).
int RememberTempFile(const std::filesystem::path& fileName);

// The file is in place or removed: nothing to clean up any more. A handle of -1 is ignored.
void ForgetTempFile(int handle);

} // namespace kv
