#pragma once

#include <atomic>

// A request to stop a study early, made from outside it: a signal handler, another thread or a
// binding. The study looks at it between runs and every few thousand ticks of a run.
namespace Headless::Runs {

class TStudyStop {
  public:
    // Asks the study to stop; Reason (not 0) says why, the first request's reason stays.
    // Safe in a signal handler: one lock-free atomic operation.
    void Request(int Reason = -1) noexcept {
        int Expected = 0;
        State.compare_exchange_strong(Expected, Reason == 0 ? -1 : Reason);
    }

    // Whether a stop was asked for.
    bool Requested() const noexcept { return State.load() != 0; }

    // The reason given with the first request (a signal number, say); 0 when none was made.
    int Reason() const noexcept { return State.load(); }

  private:
    static_assert(std::atomic<int>::is_always_lock_free);
    std::atomic<int> State{0};
};

} // namespace Headless::Runs
