#include "platform/TempFileCleanup.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace kv {

namespace {

// The signal handler may run on any thread at any moment, so the list is a fixed table that
// it reads without locks: a slot's name is only read while the slot says it is in use.
constexpr size_t SlotCount = 64;

enum TSlotState : int { ssFree, ssChanging, ssInUse };

struct TSlot {
    std::atomic<int> State{ssFree};
    char Name[PATH_MAX] = {};
};

std::array<TSlot, SlotCount> Slots;

// The signals whose default action ends the program.
constexpr int EndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGXCPU,
                                 SIGXFSZ, SIGABRT, SIGSEGV, SIGBUS,  SIGFPE,  SIGILL};

void RemoveTempFilesAndEnd(int signal)
{
    const int savedErrno = errno;
    for (TSlot& slot : Slots)
        if (slot.State.load(std::memory_order_acquire) == ssInUse)
            ::unlink(slot.Name);
    // The signal's own action follows, so the program ends as it would have without us (the
    // exit status names the signal; a crash still dumps core).
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    errno = savedErrno;
}

void InstallHandlers()
{
    for (int signal : EndingSignals) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL ||
            (current.sa_flags & SA_SIGINFO) != 0)
            continue;
        struct sigaction action {};
        action.sa_handler = RemoveTempFilesAndEnd;
        sigemptyset(&action.sa_mask);
        // Other ending signals wait while the files are removed.
        for (int other : EndingSignals)
            sigaddset(&action.sa_mask, other);
        action.sa_flags = SA_RESTART;
        ::sigaction(signal, &action, nullptr);
    }
}

} // namespace

int RememberTempFile(const std::filesystem::path& fileName)
{
    static std::once_flag installed;
    std::call_once(installed, InstallHandlers);
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(fileName, error);
    const std::string& name = error ? fileName.native() : absolute.native();
    if (name.size() >= PATH_MAX)
        return -1;
    for (size_t i = 0; i < Slots.size(); ++i) {
        int expected = ssFree;
        if (!Slots[i].State.compare_exchange_strong(expected, ssChanging, std::memory_order_acquire))
            continue;
        std::memcpy(Slots[i].Name, name.c_str(), name.size() + 1);
        Slots[i].State.store(ssInUse, std::memory_order_release);
        return static_cast<int>(i);
    }
    return -1;
}

void ForgetTempFile(int handle)
{
    if (handle < 0 || static_cast<size_t>(handle) >= Slots.size())
        return;
    Slots[static_cast<size_t>(handle)].State.store(ssFree, std::memory_order_release);
}

} // namespace kv
