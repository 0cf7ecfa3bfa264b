#pragma once

#include "Run.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>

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

// What a study found.
struct TStudySummary {
    std::uint64_t Runs = 0;
    std::uint64_t Solved = 0;
    // Generations to solution over the solved runs (nearest-rank percentiles).
    std::int32_t Min = 0, Median = 0, P90 = 0, Max = 0;
    double MeanTicks = 0;
};

// How many solved runs took each number of generations.
using TGenerationCounts = std::map<std::int32_t, std::uint64_t>;

// The runs of a study gathered one by one, in memory that grows with the number of distinct
// generation counts only, never with the number of runs.
class TStudyTally {
  public:
    // Adds one run; runs added in seed order give the same summary on every machine.
    void Add(const TStudyRun& Run);
    // The summary of the runs added so far.
    TStudySummary Summary() const;
    // The generations to solution of the solved runs added so far.
    const TGenerationCounts& Generations() const { return Counts; }
    std::uint64_t Runs() const { return RunCount; }

  private:
    TGenerationCounts Counts;
    std::uint64_t RunCount = 0;
    std::uint64_t SolvedCount = 0;
    long double TickSum = 0;
};

// Runs the study and gives each run to Each in seed order, one call at a time (from any of the
// study's threads), as soon as every earlier seed is done; the runs and their order do not
// depend on Jobs. Only a window of runs a few times Jobs wide is held at once. Progress, when
// given, is called now and then from the calling thread with the runs done. Gives the tally of
// all runs.
TStudyTally RunStudy(const TStudySettings& Settings,
                     const std::function<void(const TStudyRun&)>& Each = {},
                     const std::function<void(std::uint64_t Done)>& Progress = {});

// The nearest-rank percentile (0 < Percent <= 100) of counted values; 0 when there are none.
std::int32_t Percentile(const TGenerationCounts& Counts, double Percent);

} // namespace MainUnit
