/*
 * Gathers run results into counts and derives percentiles and means from them. Solved runs are
 * kept as a count per number of generations, in ascending order, so memory grows with the distinct
 * numbers and not with the runs, and partial counts can be merged in any order.
 */
#include "runs/RunCounts.h"

#include "Quenlor/Extended.h"

#include <algorithm>
#include <cmath>

namespace Headless::Runs {

void TRunCounts::Add(const TRunResult& Result) {
    ++Runs;
    TickSum += Result.Ticks;
    if (Result.StopMessage) {
        ++Solved;
        ++SolvedAt[Result.Generations];
    }
}

void TRunCounts::Merge(const TRunCounts& Other) {
    Runs += Other.Runs;
    Solved += Other.Solved;
    TickSum += Other.TickSum;
    for (const auto& [Generations, Count] : Other.SolvedAt)
        SolvedAt[Generations] += Count;
}

// Walks up the counts until they cover the rank. With 2 runs solved at 3 generations, 1 at 5 and 1
// at 9, 50 percent is rank 2 and gives 3; 90 percent is 3.6, rounded up to rank 4, and gives 9.
std::int32_t GenerationPercentile(const TRunCounts& Counts, double Percent) {
    if (Counts.Solved == 0)
        return 0;
    // The same rank as Percentile over the sorted generations of every solved run.
    const auto Rank = std::clamp<std::uint64_t>(
        static_cast<std::uint64_t>(std::ceil(Percent / 100.0 * static_cast<double>(Counts.Solved))),
        1, Counts.Solved);
    std::uint64_t Passed = 0;
    for (const auto& [Generations, Count] : Counts.SolvedAt) {
        Passed += Count;
        if (Passed >= Rank)
            return Generations;
    }
    return Counts.SolvedAt.empty() ? 0 : Counts.SolvedAt.rbegin()->first;
}

TCountsSummary SummarizeCounts(const TRunCounts& Counts) {
    TCountsSummary S;
    S.Runs = Counts.Runs;
    S.Solved = Counts.Solved;
    // The first and last entries may be read only when there are some.
    if (!Counts.SolvedAt.empty()) {
        S.Min = Counts.SolvedAt.begin()->first;
        S.Max = Counts.SolvedAt.rbegin()->first;
        S.P10 = GenerationPercentile(Counts, 10);
        S.Median = GenerationPercentile(Counts, 50);
        S.P90 = GenerationPercentile(Counts, 90);
    }
    S.MeanTicks = Counts.Runs == 0 ? 0.0
                                   : (Quenlor::Detail::TExtended::FromUnsigned(Counts.TickSum) /
                                      Quenlor::Detail::TExtended::FromUnsigned(Counts.Runs))
                                         .ToDouble();
    return S;
}

} // namespace Headless::Runs
