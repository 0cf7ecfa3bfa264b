#pragma once

#include "Run.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Many runs of one setting with consecutive seeds, on all cores.
namespace MainUnit {

// What a study runs.
struct TStudySettings {
    TRunSettings Base;          // colours, options and tick limit of every run (its seed unused)
    std::uint64_t Runs = 0;     // the number of runs
    std::uint32_t SeedFrom = 1; // the seeds SeedFrom, SeedFrom + 1, ...
    unsigned Jobs = 1;          // worker threads
};

// The outcome of one run of a study.
struct TStudyRun {
    std::uint32_t Seed = 0;
    bool Solved = false;
    std::int32_t Generations = 0;
    std::uint64_t Ticks = 0;
    std::string StopMessage; // empty when the ticks ran out
};

// Runs the study. The results come in seed order and do not depend on Jobs. Progress, when
// given, is called now and then from the calling thread with the runs done.
std::vector<TStudyRun> RunStudy(const TStudySettings& Settings,
                                const std::function<void(std::uint64_t Done)>& Progress = {});

// What a study found.
struct TStudySummary {
    std::uint64_t Runs = 0;
    std::uint64_t Solved = 0;
    // Generations to solution over the solved runs (nearest-rank percentiles).
    std::int32_t Min = 0, Median = 0, P90 = 0, Max = 0;
    double MeanTicks = 0;
};

TStudySummary Summarize(const std::vector<TStudyRun>& Runs);

// The nearest-rank percentile (0 < Percent <= 100) of sorted values; 0 when there are none.
std::int32_t Percentile(const std::vector<std::int32_t>& Sorted, double Percent);

} // namespace MainUnit
