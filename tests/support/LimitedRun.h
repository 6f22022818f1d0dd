#pragma once
// A program run in a child process under a ceiling of memory (its address space, as `ulimit -v`
// sets it) and of time, as a user's shell would run it on a crafted file.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kv::test {

struct TRunLimits {
    int MemoryMB = 1024; // address space; allocations past it fail
    int Seconds = 60;    // the child is killed (SIGKILL) when it runs longer
};

// A signal sent to the child once a file whose name matches `WhenFile` (an ECMAScript regular
// expression over the names in the run's folder, hidden ones too) appears: Ctrl-C or a timeout
// in the middle of a write. No signal when `Signal` is 0.
struct TInterrupt {
    int Signal = 0;
    std::string WhenFile;
};

struct TLimitedRun {
    int ExitCode = -1; // the exit status, or 128 + the signal that ended the child
    bool TimedOut = false;
    bool Interrupted = false; // the interrupt's signal was sent
    std::string Out;
    std::string Err;
    double Seconds = 0; // wall-clock time of the run
    long PeakResidentMB = 0;
};

// Runs `program` with `args` in `folder`, with `settings` as its settings folder
// (XDG_CONFIG_HOME), its standard input empty, its output and error captured (in files beside
// `folder`, not in it). The rest of the environment is passed on (the display of a test run
// under a virtual one).
TLimitedRun RunLimited(const std::string& program, const std::vector<std::string>& args,
                       const std::filesystem::path& folder, const std::filesystem::path& settings,
                       const TRunLimits& limits, const TInterrupt& interrupt = {});

// What a forked child that ran a piece of work reported: its exit (0 done, 1 refused with a
// message, 2 out of memory), or the signal that ended it (SIGALRM: out of time), and its text.
struct TChildOutcome {
    int Exit = -1;
    int Signal = 0;
    std::string Text;
};

// Runs `work` in a forked child whose address space may grow by `extraBytes` beyond the parent's
// and which has `seconds`; the text `work` returns (or the refusal's message) comes back through
// a pipe. For readers tried on crafted files inside the test process.
TChildOutcome RunInLimitedChild(const std::function<std::string()>& work, uint64_t extraBytes, unsigned seconds);

} // namespace kv::test
