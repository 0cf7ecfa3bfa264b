#pragma once

#include "runs/Run.h"

#include <cstdint>
#include <map>

// What many runs came to, as counts: enough for a summary and a plot, in memory that grows with
// the distinct generation counts, never with the runs.
namespace Headless::Runs {

struct TRunCounts {
    std::map<std::int32_t, std::uint64_t> SolvedAt; // generations to solution -> solved runs
    std::uint64_t Runs = 0;
    std::uint64_t Solved = 0;
    // Exact: 2^64 ticks are far beyond what any machine runs in a lifetime.
    std::uint64_t TickSum = 0;

    // Counts one run's outcome.
    void Add(const TRunResult& Result);
    // Counts another tally's runs too; the order of adding and merging does not matter.
    void Merge(const TRunCounts& Other);
    bool operator==(const TRunCounts&) const = default;
};

// The nearest-rank percentile (0 < Percent <= 100) of generations to solution over the solved
// runs; 0 when none was solved.
std::int32_t GenerationPercentile(const TRunCounts& Counts, double Percent);

// What a study reports of its runs, and the 10th percentile for the plot's whiskers.
struct TCountsSummary {
    std::uint64_t Runs = 0;
    std::uint64_t Solved = 0;
    // Generations to solution over the solved runs (nearest rank); all 0 when none was solved.
    std::int32_t Min = 0, P10 = 0, Median = 0, P90 = 0, Max = 0;
    double MeanTicks = 0;
};

// The summary of Counts: what a study reports, and the 10th percentile.
TCountsSummary SummarizeCounts(const TRunCounts& Counts);

} // namespace Headless::Runs
