#pragma once
// The threads that score a generation's members for the evolution loop. Private to the library.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace Quenlor::Detail {

// Threads that share out the members of a generation, kept for a whole evolution so that a
// generation does not pay for starting threads. Which thread scores a member never matters:
// each member's score is computed on a network that holds that member's genes alone. The
// calling thread is worker 0, the threads started here 1 and on: Job(Member, Worker) lets a
// worker keep a network of its own.
//
// A generation ends when all its members are scored, not when every worker has woken up: on a
// busy machine a worker may be scheduled only after the others have done its share. Members are
// claimed from one counter tagged with the generation's round, so a worker that wakes late
// claims nothing of a round that is over.
class TWorkers {
  public:
    using TJob = std::function<void(std::size_t Member, std::size_t Worker)>;

    // A thread that cannot start stops and joins those already started, so that the error
    // reaches the caller instead of ending the process with joinable threads.
    explicit TWorkers(std::int32_t Extra) {
        try {
            Threads.reserve(static_cast<std::size_t>(Extra));
            for (std::int32_t T = 0; T < Extra; ++T)
                Threads.emplace_back([this, T] { Work(static_cast<std::size_t>(T) + 1); });
        } catch (const std::exception& E) {
            const std::size_t Started = Threads.size();
            Stop();
            throw std::runtime_error("Evolve: cannot start worker thread " +
                                     std::to_string(Started + 1) + " of " + std::to_string(Extra) +
                                     " (" + E.what() + "); ask for fewer threads");
        }
    }
    TWorkers(const TWorkers&) = delete;
    TWorkers& operator=(const TWorkers&) = delete;
    ~TWorkers() { Stop(); }

    // Runs Job(0) .. Job(Count - 1) on the calling thread and the workers; Job must not throw.
    void Run(std::size_t Count, const TJob& Job) {
        std::uint32_t This = 0;
        {
            const std::lock_guard Lock(Mutex);
            CurrentJob = &Job;
            JobCount = Count;
            This = ++Round;
            Published.store(This);
            Completed.store(0);
            Claims.store(std::uint64_t{This} << 32);
        }
        Start.notify_all();
        Drain(This, Count, &Job, 0);
        // A worker's last member usually ends within microseconds of ours: waiting for it
        // without sleeping spares the wake-up, which costs more than a short member.
        for (int Spin = 0; Spin < SpinLimit && Completed.load() != Count; ++Spin)
            std::this_thread::yield();
        std::unique_lock Lock(Mutex);
        Done.wait(Lock, [&] { return Completed.load() == Count; });
    }

  private:
    void Stop() {
        {
            const std::lock_guard Lock(Mutex);
            Quit = true;
            Quitting.store(true);
        }
        Start.notify_all();
        for (std::thread& T : Threads)
            T.join();
        Threads.clear();
    }

    // Scores members of round This until none is left to claim. Job is followed only after a
    // claim of round This succeeds: a worker that woke after its round ended holds a Job that
    // is gone.
    void Drain(std::uint32_t This, std::size_t Count, const TJob* Job, std::size_t Worker) {
        for (;;) {
            std::uint64_t Claim = Claims.load();
            do {
                if (Claim >> 32 != This || (Claim & 0xffffffffu) >= Count)
                    return;
            } while (!Claims.compare_exchange_weak(Claim, Claim + 1));
            (*Job)(static_cast<std::size_t>(Claim & 0xffffffffu), Worker);
            if (Completed.fetch_add(1) + 1 == Count) {
                const std::lock_guard Lock(Mutex);
                Done.notify_all();
            }
        }
    }

    void Work(std::size_t Worker) {
        std::uint32_t Seen = 0;
        for (;;) {
            const TJob* Job = nullptr;
            std::size_t Count = 0;
            // The next generation follows within a breeding's time: look for it a while
            // before sleeping, for the same reason as in Run.
            for (int Spin = 0; Spin < SpinLimit && Published.load() == Seen && !Quitting.load();
                 ++Spin)
                std::this_thread::yield();
            {
                std::unique_lock Lock(Mutex);
                Start.wait(Lock, [&] { return Quit || Round != Seen; });
                if (Quit)
                    return;
                Seen = Round;
                Job = CurrentJob;
                Count = JobCount;
            }
            Drain(Seen, Count, Job, Worker);
        }
    }

    std::mutex Mutex;
    std::condition_variable Start, Done;
    std::uint32_t Round = 0;
    bool Quit = false;
    const TJob* CurrentJob = nullptr;
    std::size_t JobCount = 0;
    std::atomic<std::uint64_t> Claims{0}; // the round above, the next member below
    std::atomic<std::size_t> Completed{0};
    // Round and Quit as read without the lock, only to decide when to stop looking and sleep.
    std::atomic<std::uint32_t> Published{0};
    std::atomic<bool> Quitting{false};
    // About a few hundred microseconds of yields: longer than a generation's breeding, short
    // enough that an idle evolution soon sleeps.
    static constexpr int SpinLimit = 2000;
    std::vector<std::thread> Threads;
};

} // namespace Quenlor::Detail
