#include "Study.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace MainUnit {

std::vector<TRunCounts> RunStudy(const TStudySettings& Settings,
                                 const std::function<void(const TStudyRun&)>& Each,
                                 const std::function<void(std::uint64_t Done)>& Progress) {
    const std::size_t Cells = Settings.Grid.CellCount();
    const std::uint64_t Runs = SweepUnitCount(Settings.Runs, Cells);
    const std::uint32_t SeedFrom = Settings.SeedFrom;
    const unsigned Jobs = Settings.Jobs;
    const unsigned Threads =
        static_cast<unsigned>(std::max<std::uint64_t>(1, std::min<std::uint64_t>(Jobs, Runs)));
    std::atomic<std::uint64_t> Next{0};
    std::atomic<bool> Stopped{false};

    // Finished runs wait here until every earlier one is done. A worker starts run I only
    // when I falls inside the window, so a slow seed holds back at most Window others.
    const std::uint64_t Window = std::uint64_t{16} * Threads;
    std::vector<std::optional<TStudyRun>> Finished(Window);
    std::mutex Lock; // guards Finished, Delivered, Delivering and Failure
    std::condition_variable Room;
    std::atomic<std::uint64_t> Delivered{0};
    bool Delivering = false;
    std::exception_ptr Failure;
    std::vector<TRunCounts> Counts(Cells);

    auto Fail = [&] {
        const std::lock_guard Hold(Lock);
        if (!Failure)
            Failure = std::current_exception();
        Next.store(Runs); // the others stop at their next run
        Stopped.store(true);
        Room.notify_all();
    };
    // Hands on every run that is next in seed order; one worker at a time does it.
    auto Deliver = [&](std::unique_lock<std::mutex>& Held) {
        if (Delivering)
            return;
        Delivering = true;
        while (!Stopped.load() && Finished[Delivered.load() % Window]) {
            std::optional<TStudyRun>& Slot = Finished[Delivered.load() % Window];
            const TStudyRun Out = std::move(*Slot);
            Slot.reset();
            Held.unlock();
            Counts[Out.Cell].Add(Out.Result);
            if (Each)
                Each(Out);
            Held.lock();
            Delivered.fetch_add(1);
            Room.notify_all();
        }
        Delivering = false;
    };

    // Each worker owns a random source that each of its runs seeds, so runs never share draws.
    auto Worker = [&] {
        try {
            Quenlor::TRandom Source;
            TRunSettings Config = Settings.Base;
            Config.Trace = false;
            Config.SavePath.clear();
            // What the grid varies is set anew for every run, the rest stays the base's.
            for (std::uint64_t I; (I = Next.fetch_add(1)) < Runs;) {
                {
                    std::unique_lock Held(Lock);
                    Room.wait(Held,
                              [&] { return Stopped.load() || I < Delivered.load() + Window; });
                    if (Stopped.load())
                        break;
                }
                const TSweepUnit Unit = SweepUnitAt(I, SeedFrom, Cells);
                Config.Seed = Unit.Seed;
                Settings.Grid.ApplyCell(Unit.Cell, Config);
                TStudyRun Out{Unit.Cell, Run(Config, nullptr, nullptr, &Source)};
                std::unique_lock Held(Lock);
                Finished[I % Window] = std::move(Out);
                Deliver(Held);
            }
        } catch (...) {
            Fail();
        }
    };

    std::vector<std::thread> Pool;
    for (unsigned T = 1; T < Threads; ++T)
        Pool.emplace_back(Worker);
    if (Progress) {
        // The calling thread reports while the pool works, then joins in.
        std::thread Last(Worker);
        while (Delivered.load() < Runs && !Stopped.load()) {
            Progress(Delivered.load());
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        Last.join();
        Progress(Delivered.load());
    } else {
        Worker();
    }
    for (std::thread& T : Pool)
        T.join();
    if (Failure)
        std::rethrow_exception(Failure);
    return Counts;
}

} // namespace MainUnit
