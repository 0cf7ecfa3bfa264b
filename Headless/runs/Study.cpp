#include "runs/Study.h"

#include "Quenlor/Memory.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <fstream>
#include <mutex>
#include <optional>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace Headless::Runs {

namespace {

// Ticks between two looks at the stop request: a few milliseconds of work at most.
constexpr std::uint64_t TicksBetweenStopChecks = 4096;

// The run of Config (as Run gives it, without trace or checkpoint), or nothing when Stop was
// asked for before it ended.
std::optional<TRunResult> RunUnlessStopped(const TRunSettings& Config, Quenlor::TRandom& Source,
                                           const TStudyStop* Stop) {
    MainUnit::TEvaluationCycle Cycle(Config.Seed, Config.Cycle, &Source);
    Cycle.ChosenColors = Config.Colors;
    for (;;) {
        const std::uint64_t Left = Config.Ticks - Cycle.TickCount;
        TRunResult Result =
            RunTicks(Cycle, Config, std::min(Left, TicksBetweenStopChecks), nullptr);
        if (Result.StopMessage || Result.LimitError || Cycle.TickCount >= Config.Ticks)
            return Result;
        if (Stop != nullptr && Stop->Requested())
            return std::nullopt;
    }
}

} // namespace

TStudyOutcome RunStudy(const TStudySettings& Settings,
                       const std::function<void(const TStudyRun&)>& Each,
                       const std::function<void(std::uint64_t Done)>& Progress) {
    const std::size_t Cells = Settings.Grid.CellCount();
    const std::uint64_t Runs = SweepUnitCount(Settings.Runs, Cells);
    const std::uint32_t SeedFrom = Settings.SeedFrom;
    const unsigned Threads = StudyWorkers(Settings.Jobs, Runs, 0);
    const TStudyStop* Stop = Settings.Stop;
    const auto StopAsked = [Stop] { return Stop != nullptr && Stop->Requested(); };
    std::atomic<std::uint64_t> Next{0};
    std::atomic<bool> Stopped{false};

    // Finished runs wait here until their seed and every earlier one are done. A worker starts
    // run I only when I falls inside the window, so a slow seed holds back at most Window others;
    // the window holds a whole seed's cells, which are handed on together.
    const std::uint64_t Window = std::uint64_t{16} * Threads + Cells;
    std::vector<std::optional<TStudyRun>> Finished(Window);
    std::mutex Lock; // guards Finished, Done, Delivering and Failure
    std::condition_variable Room;
    std::atomic<std::uint64_t> Delivered{0};
    std::uint64_t Done = 0; // runs before this one are finished (the unbroken stretch)
    bool Delivering = false;
    std::exception_ptr Failure;
    TStudyOutcome Outcome;
    Outcome.Cells.resize(Cells);
    std::vector<TStudyRun> Seed; // the runs of the seed being handed on

    auto Fail = [&] {
        const std::lock_guard Hold(Lock);
        if (!Failure)
            Failure = std::current_exception();
        Next.store(Runs); // the others stop at their next run
        Stopped.store(true);
        Room.notify_all();
    };
    // Hands on every seed that is whole and next in order; one worker at a time does it.
    auto Deliver = [&](std::unique_lock<std::mutex>& Held) {
        if (Delivering)
            return;
        Delivering = true;
        while (!Stopped.load()) {
            const std::uint64_t From = Delivered.load();
            // Past the window a slot belongs to a run that is not handed on yet.
            while (Done < Runs && Done < From + Window && Finished[Done % Window])
                ++Done;
            if (Done < From + Cells || From == Runs)
                break;
            Seed.clear();
            for (std::uint64_t I = From; I < From + Cells; ++I) {
                Seed.push_back(std::move(*Finished[I % Window]));
                Finished[I % Window].reset();
            }
            Held.unlock();
            for (const TStudyRun& Out : Seed) {
                Outcome.Cells[Out.Cell].Add(Out.Result);
                if (Each)
                    Each(Out);
            }
            Held.lock();
            Delivered.store(From + Cells);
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
                    // A stop asked from outside (a signal handler, another thread) wakes
                    // nobody: a worker waiting for room looks for it now and then.
                    const auto Ready = [&] {
                        return Stopped.load() || StopAsked() || I < Delivered.load() + Window;
                    };
                    while (!Room.wait_for(Held, std::chrono::milliseconds(100), Ready)) {
                    }
                    if (Stopped.load() || StopAsked())
                        break;
                }
                const TSweepUnit Unit = SweepUnitAt(I, SeedFrom, Cells);
                Config.Seed = Unit.Seed;
                Settings.Grid.ApplyCell(Unit.Cell, Config);
                std::optional<TRunResult> Result = RunUnlessStopped(Config, Source, Stop);
                if (!Result) {
                    // The run is dropped, so the window moves no more: wake those waiting for
                    // room to see the stop (under the lock, so that no waiter misses it).
                    const std::lock_guard Hold(Lock);
                    Room.notify_all();
                    break;
                }
                std::unique_lock Held(Lock);
                Finished[I % Window] = TStudyRun{Unit.Cell, std::move(*Result)};
                Deliver(Held);
            }
        } catch (...) {
            Fail();
        }
    };

    // Every thread started is joined before this returns, whatever happens; a thread that
    // cannot be started stops the others as a failing run would.
    std::vector<std::thread> Pool;
    struct TJoinAll {
        std::vector<std::thread>& Pool;
        ~TJoinAll() {
            for (std::thread& T : Pool)
                if (T.joinable())
                    T.join();
        }
    } JoinAll{Pool};
    const unsigned Spawned = Progress ? Threads : Threads - 1;
    // The pool's workers still at work; the calling thread, when it reports, wakes as soon as
    // the last one leaves rather than at its next report, which a short study would wait out.
    unsigned Working = Spawned;
    std::condition_variable Left;
    const auto PoolWorker = [&] {
        Worker();
        const std::lock_guard Hold(Lock);
        --Working;
        Left.notify_all();
    };
    try {
        Pool.reserve(Spawned);
        for (unsigned T = 0; T < Spawned; ++T)
            Pool.emplace_back(PoolWorker);
    } catch (...) {
        {
            const std::lock_guard Hold(Lock);
            Working -= Spawned - static_cast<unsigned>(Pool.size());
        }
        Fail();
    }
    if (Progress) {
        // The calling thread reports while the pool works.
        const auto Over = [&] { return Working == 0 || Stopped.load() || StopAsked(); };
        std::unique_lock Held(Lock);
        while (!Over()) {
            Held.unlock();
            Progress(Delivered.load());
            Held.lock();
            Left.wait_for(Held, std::chrono::milliseconds(200), Over);
        }
    } else {
        Worker();
    }
    for (std::thread& T : Pool)
        T.join();
    if (Progress)
        Progress(Delivered.load());
    if (Failure)
        std::rethrow_exception(Failure);
    Outcome.Seeds = Delivered.load() / Cells;
    Outcome.Stopped = Outcome.Seeds < Settings.Runs;
    return Outcome;
}

unsigned StudyWorkers(unsigned Jobs, std::uint64_t Units, unsigned Cores) {
    std::uint64_t Workers = std::min<std::uint64_t>(Jobs, Units);
    if (Cores > 0)
        Workers = std::min<std::uint64_t>(Workers, Cores);
    return static_cast<unsigned>(std::max<std::uint64_t>(1, Workers));
}

unsigned AvailableCores() {
    cpu_set_t Set;
    CPU_ZERO(&Set);
    if (::sched_getaffinity(0, sizeof Set, &Set) == 0 && CPU_COUNT(&Set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&Set));
    return std::max(1u, std::thread::hardware_concurrency());
}

std::uint64_t StudyRunBytes(const MainUnit::TCycleSettings& Settings) {
    const auto Population = static_cast<std::uint64_t>(std::max(Settings.Population, 0));
    const auto Weights = static_cast<std::uint64_t>(std::max(Settings.WeightCount(), 0));
    const auto Neurons = static_cast<std::uint64_t>(std::max(Settings.Hidden, 0)) + 12;
    // Weights live in the networks, the chromosomes, the bred generation and the breeding's
    // own buffers; every neuron and gene vector is an allocation of its own.
    return Population * (Weights * sizeof(double) * 4 + Neurons * 64 + 256) +
           (std::uint64_t{256} << 10);
}

std::uint64_t StudyMemoryBytes(const TStudySettings& Settings, unsigned Workers) {
    std::uint64_t Largest = 0;
    for (std::size_t Cell = 0; Cell < Settings.Grid.CellCount(); ++Cell) {
        TRunSettings Config = Settings.Base;
        Settings.Grid.ApplyCell(Cell, Config);
        Largest = std::max(Largest, StudyRunBytes(Config.Cycle));
    }
    const std::uint64_t Program = std::uint64_t{64} << 20, Stack = std::uint64_t{8} << 20;
    return Program + Workers * (Largest + Stack);
}

std::string StudyMemoryRefusal(const TStudySettings& Settings, std::string_view Jobs,
                               std::string_view Population, std::string_view Hidden) {
    const unsigned Workers =
        StudyWorkers(Settings.Jobs, SweepUnitCount(Settings.Runs, Settings.Grid.CellCount()), 0);
    const std::uint64_t Needed = StudyMemoryBytes(Settings, Workers);
    const std::uint64_t Reachable = Quenlor::Detail::ReachableMemoryBytes();
    if (Reachable == 0 || Needed <= Reachable)
        return {};
    const auto MiB = [](std::uint64_t Bytes) {
        return std::to_string(Quenlor::Detail::MebibytesUp(Bytes));
    };
    return std::to_string(Workers) + (Workers == 1 ? " worker" : " workers") +
           " would need about " + MiB(Needed) + " MiB, more than the " + MiB(Reachable) +
           " MiB this process can have; give fewer " + std::string(Jobs) + " or a smaller " +
           std::string(Population) + " or " + std::string(Hidden);
}

} // namespace Headless::Runs
