#include "files/PendingTemporaries.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace Headless::Files {

namespace {

// The handler may only read plain memory and lock-free atomics: fixed slots, no allocation.
enum : int { Free, Filling, Armed };
static_assert(std::atomic<int>::is_always_lock_free);

struct TSlot {
    std::atomic<int> State{Free};
    char Path[PATH_MAX];
};

constexpr int SlotCount = 16;
TSlot Slots[SlotCount];

// Every signal whose default action ends the program without a core dump, as far as a user
// sends it or a pipe raises it.
constexpr int Signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2};

extern "C" void RemovePendingTemporaries(int Signal) {
    const int Saved = errno;
    for (TSlot& Slot : Slots)
        if (Slot.State.load(std::memory_order_acquire) == Armed)
            ::unlink(Slot.Path);
    // End the program as the signal would have without us, with its own status.
    struct sigaction Default {};
    Default.sa_handler = SIG_DFL;
    sigemptyset(&Default.sa_mask);
    ::sigaction(Signal, &Default, nullptr);
    ::raise(Signal);
    errno = Saved;
}

void InstallHandlers() {
    for (const int Signal : Signals) {
        struct sigaction Old {};
        if (::sigaction(Signal, nullptr, &Old) != 0)
            continue;
        // A signal the caller ignores or handles itself stays theirs.
        if ((Old.sa_flags & SA_SIGINFO) != 0 || Old.sa_handler != SIG_DFL)
            continue;
        struct sigaction Ours {};
        Ours.sa_handler = RemovePendingTemporaries;
        sigfillset(&Ours.sa_mask);
        Ours.sa_flags = SA_RESTART;
        ::sigaction(Signal, &Ours, nullptr);
    }
    // Past a file size limit (ulimit -f) the write itself then fails with EFBIG, and the writer
    // reports it and removes its temporary file, instead of the program being killed mid-write.
    struct sigaction Old {};
    if (::sigaction(SIGXFSZ, nullptr, &Old) == 0 && (Old.sa_flags & SA_SIGINFO) == 0 &&
        Old.sa_handler == SIG_DFL)
        ::signal(SIGXFSZ, SIG_IGN);
}

} // namespace

int RememberTemporary(const char* Path) {
    static std::once_flag Installed;
    std::call_once(Installed, InstallHandlers);
    const std::size_t Length = std::strlen(Path);
    if (Length >= PATH_MAX)
        return -1;
    for (int Token = 0; Token < SlotCount; ++Token) {
        int Expected = Free;
        if (!Slots[Token].State.compare_exchange_strong(Expected, Filling))
            continue;
        std::memcpy(Slots[Token].Path, Path, Length + 1);
        Slots[Token].State.store(Armed, std::memory_order_release);
        return Token;
    }
    return -1;
}

void EndBySignal(int Signal) {
    RemovePendingTemporaries(Signal);
}

void ForgetTemporary(int Token) {
    if (Token >= 0 && Token < SlotCount)
        Slots[Token].State.store(Free, std::memory_order_release);
}

} // namespace Headless::Files
