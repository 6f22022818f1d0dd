/*
 * Runs code in child processes bounded in address space and time and reports how they ended.
 * RunLimited forks and execs an external program and polls it until it exits. While polling it
 * kills the child at its deadline and sends an optional signal once a matching file shows up in
 * its folder. RunInLimitedChild forks the test process itself, runs a callback there under the
 * limits and sends its text back through a pipe.
 */
#include "support/LimitedRun.h"

#include "platform/KVError.h"
#include "support/TestData.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <new>
#include <regex>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The parent's environment, copied into the child's except for XDG_CONFIG_HOME.
extern char** environ;

namespace kv::test {

namespace {

// The error_code overload yields no entries for a missing folder instead of throwing; regex_search
// matches anywhere in the name.
bool FileAppeared(const std::filesystem::path& folder, const std::regex& pattern)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (std::regex_search(entry.path().filename().string(), pattern))
            return true;
    return false;
}

} // namespace

TLimitedRun RunLimited(const std::string& program, const std::vector<std::string>& args,
                       const std::filesystem::path& folder, const std::filesystem::path& settings,
                       const TRunLimits& limits, const TInterrupt& interrupt)
{
    // Everything the child needs is made before the fork: after it, only system calls.
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment{"XDG_CONFIG_HOME=" + settings.string()};
    for (char** variable = environ; *variable; ++variable)
        if (std::string_view(*variable).rfind("XDG_CONFIG_HOME=", 0) != 0)
            environment.emplace_back(*variable);
    std::vector<char*> envp;
    for (std::string& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    // Output files sit beside the folder: for /tmp/a/run they are /tmp/a/run.out and
    // /tmp/a/run.err.
    const std::string outName = (folder.parent_path() / (folder.filename().string() + ".out")).string();
    const std::string errName = (folder.parent_path() / (folder.filename().string() + ".err")).string();
    // MB to bytes: 1024 << 20 is 2^30; soft and hard limits are equal, so the child cannot raise
    // its own.
    const rlimit memory{rlim_t(limits.MemoryMB) << 20, rlim_t(limits.MemoryMB) << 20};
    // "^$" matches only an empty name, which no directory entry has.
    const std::regex interruptFile(interrupt.WhenFile.empty() ? std::string("^$") : interrupt.WhenFile);

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(outName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Exit 126 marks a failure to set up the child and 127 a failed execve, so both show in
        // ExitCode.
        if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 ||
            ::chdir(folder.c_str()) != 0 || ::setrlimit(RLIMIT_AS, &memory) != 0)
            ::_exit(126);
        // The signals a test runner may have changed get their default actions back.
        for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ})
            std::signal(signal, SIG_DFL);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    TLimitedRun run;
    // A failed fork returns the defaults, with ExitCode -1.
    if (child < 0)
        return run;
    int status = 0;
    rusage usage{};
    const auto deadline = start + std::chrono::seconds(limits.Seconds);
    // Polls every 5 ms with WNOHANG; the kill and the interrupt are each sent at most once, and
    // the loop keeps waiting until the child is reaped.
    for (;;) {
        const pid_t done = ::wait4(child, &status, WNOHANG, &usage);
        if (done == child)
            break;
        if (done < 0 && errno != EINTR)
            break;
        if (!run.TimedOut && std::chrono::steady_clock::now() > deadline) {
            run.TimedOut = true;
            ::kill(child, SIGKILL);
        }
        if (interrupt.Signal != 0 && !run.Interrupted && FileAppeared(folder, interruptFile)) {
            run.Interrupted = true;
            ::kill(child, interrupt.Signal);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // ru_maxrss counts kilobytes on Linux, so dividing by 1024 gives MB.
    run.PeakResidentMB = usage.ru_maxrss / 1024;
    run.Out = ReadFileText(outName);
    run.Err = ReadFileText(errName);
    std::filesystem::remove(outName);
    std::filesystem::remove(errName);
    return run;
}

namespace {

// The address space the process has now, which the child's limit is added to.
uint64_t AddressSpaceBytes()
{
    // The first field of statm is the total program size in pages.
    std::ifstream statm("/proc/self/statm");
    uint64_t pages = 0;
    statm >> pages;
    return pages * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
}

} // namespace

TChildOutcome RunInLimitedChild(const std::function<std::string()>& work, uint64_t extraBytes, unsigned seconds)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        // The ceiling counts the address space inherited through the fork, so `extraBytes` is what
        // the work may add; the alarm ends an overrunning child with SIGALRM, which shows up as
        // Signal.
        const uint64_t ceiling = AddressSpaceBytes() + extraBytes;
        const rlimit limit{ceiling, ceiling};
        ::setrlimit(RLIMIT_AS, &limit);
        ::alarm(seconds);
        int exitCode = 0;
        std::string text;
        try {
            text = work();
        } catch (const EKorvelaError& e) {
            text = e.what();
            exitCode = 1;
        } catch (const std::bad_alloc&) {
            text = "out of memory";
            exitCode = 2;
        }
        // One write sends the whole text, and _exit skips the destructors and atexit handlers of
        // the fork's copy of the process.
        [[maybe_unused]] const ssize_t written = ::write(channel[1], text.data(), text.size());
        ::_exit(exitCode);
    }
    ::close(channel[1]);
    TChildOutcome outcome;
    // The write end is closed first so read returns 0 once the child exits, and the pipe is
    // drained before waitpid so a child writing more than the pipe holds is not left blocked.
    char buffer[4096];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        outcome.Text.append(buffer, size_t(n));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Exit stays -1 and Signal 0 when the child neither exited nor was signalled.
    if (WIFEXITED(status))
        outcome.Exit = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        outcome.Signal = WTERMSIG(status);
    return outcome;
}

} // namespace kv::test
