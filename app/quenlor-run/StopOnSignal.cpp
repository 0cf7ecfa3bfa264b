#include "quenlor-run/StopOnSignal.h"

#include "files/PendingTemporaries.h"

#include <atomic>

namespace App {

namespace {

// The handler reaches the stop through a lock-free atomic pointer: no lock, no allocation.
std::atomic<Headless::Runs::TStudyStop*> Target{nullptr};
static_assert(std::atomic<Headless::Runs::TStudyStop*>::is_always_lock_free);

extern "C" void AskToStop(int Signal) {
    Headless::Runs::TStudyStop* Stop = Target.load();
    if (Stop == nullptr || Stop->Requested())
        Headless::Files::EndBySignal(Signal); // asked twice: the user wants out now
    else
        Stop->Request(Signal);
}

} // namespace

TStopOnSignal::TStopOnSignal(Headless::Runs::TStudyStop& Stop) {
    Target.store(&Stop);
    struct sigaction Ours {};
    Ours.sa_handler = AskToStop;
    sigfillset(&Ours.sa_mask);
    Ours.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &Ours, &OldInterrupt);
    ::sigaction(SIGTERM, &Ours, &OldTerminate);
}

TStopOnSignal::~TStopOnSignal() {
    ::sigaction(SIGINT, &OldInterrupt, nullptr);
    ::sigaction(SIGTERM, &OldTerminate, nullptr);
    Target.store(nullptr);
}

} // namespace App
