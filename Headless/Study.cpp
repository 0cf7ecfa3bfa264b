/*
 * Runs one setting under many seeds on several threads and sums up the outcomes. Workers draw run
 * numbers from the shared counter Next and store each outcome in the slot of that number, so the
 * results are in seed order whichever thread did the work. Summarize then sorts the generation
 * counts of the solved runs and reads its percentiles from them.
 */
#include "Study.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <exception>
#include <mutex>
#include <thread>

namespace MainUnit {

std::vector<TStudyRun> RunStudy(const TStudySettings& Settings,
                                const std::function<void(std::uint64_t Done)>& Progress) {
    const std::uint64_t Runs = Settings.Runs;
    const std::uint32_t SeedFrom = Settings.SeedFrom;
    const unsigned Jobs = Settings.Jobs;
    // Has its full size before a thread starts, and each slot belongs to one run, so workers fill
    // it without a lock.
    std::vector<TStudyRun> Results(Runs);
    std::atomic<std::uint64_t> Next{0};
    std::atomic<std::uint64_t> Done{0};
    std::exception_ptr Failure;
    std::mutex FailureLock;

    // Each worker owns a random source that each of its runs seeds, so runs never share draws.
    auto Worker = [&] {
        try {
            Quenlor::TRandom Source;
            TRunSettings Config = Settings.Base;
            Config.Trace = false;
            Config.SavePath.clear();
            // fetch_add hands out each number once; a worker ends when its number is Runs or more.
            for (std::uint64_t I; (I = Next.fetch_add(1)) < Runs;) {
                Config.Seed = static_cast<std::uint32_t>(SeedFrom + I);
                const TRunResult R = Run(Config, nullptr, nullptr, &Source);
                TStudyRun& Out = Results[I];
                Out.Seed = *Config.Seed;
                Out.Solved = R.StopMessage.has_value();
                Out.Generations = R.Generations;
                Out.Ticks = R.Ticks;
                Out.StopMessage = R.StopMessage.value_or("");
                Done.fetch_add(1, std::memory_order_relaxed);
            }
        } catch (...) {
            // An exception that left a thread's function would end the program, so it is kept here
            // and thrown again after the joins.
            const std::lock_guard Hold(FailureLock);
            Failure = std::current_exception();
            Next.store(Runs); // the others stop at their next run
        }
    };

    // At least one thread and no more than there are runs: 8 jobs for 3 runs give 3 threads.
    const unsigned Threads =
        static_cast<unsigned>(std::max<std::uint64_t>(1, std::min<std::uint64_t>(Jobs, Runs)));
    std::vector<std::thread> Pool;
    // Starts at 1 because one more worker runs below, as Last or on the calling thread.
    for (unsigned T = 1; T < Threads; ++T)
        Pool.emplace_back(Worker);
    if (Progress) {
        // The calling thread reports while the pool works, then joins in.
        std::thread Last(Worker);
        while (Done.load() < Runs && !Failure) {
            Progress(Done.load());
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        Last.join();
        Progress(Done.load());
    } else {
        Worker();
    }
    // The workers use this function's locals by reference, so all must have ended before it
    // returns or throws.
    for (std::thread& T : Pool)
        T.join();
    if (Failure)
        std::rethrow_exception(Failure);
    return Results;
}

std::int32_t Percentile(const std::vector<std::int32_t>& Sorted, double Percent) {
    if (Sorted.empty())
        return 0;
    // With 5 values and 50 percent, 2.5 rounds up to rank 3, which is index 2. The clamp keeps the
    // rank within the list.
    const auto Rank =
        static_cast<std::size_t>(std::ceil(Percent / 100.0 * static_cast<double>(Sorted.size())));
    return Sorted[std::clamp<std::size_t>(Rank, 1, Sorted.size()) - 1];
}

TStudySummary Summarize(const std::vector<TStudyRun>& Runs) {
    TStudySummary S;
    S.Runs = Runs.size();
    std::vector<std::int32_t> Generations;
    long double TickSum = 0;
    for (const TStudyRun& R : Runs) {
        TickSum += static_cast<long double>(R.Ticks);
        if (R.Solved)
            Generations.push_back(R.Generations);
    }
    std::sort(Generations.begin(), Generations.end());
    S.Solved = Generations.size();
    if (!Generations.empty()) {
        S.Min = Generations.front();
        S.Max = Generations.back();
        S.Median = Percentile(Generations, 50);
        S.P90 = Percentile(Generations, 90);
    }
    // The mean covers unsolved runs too, unlike the generation figures.
    S.MeanTicks =
        Runs.empty() ? 0.0 : static_cast<double>(TickSum / static_cast<long double>(Runs.size()));
    return S;
}

} // namespace MainUnit
