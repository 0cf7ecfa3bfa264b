#pragma once

#include "Runner.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace MainUnit {

// The outcome of one run of a study.
struct TStudyRun {
    std::uint32_t Seed = 0;
    bool Solved = false;
    std::int32_t Generations = 0;
    std::uint64_t Ticks = 0;
    std::string StopMessage; // empty when the ticks ran out
};

// Runs Runs runs with the seeds SeedFrom, SeedFrom + 1, ... and Base's colours, options and
// tick limit, on Jobs threads. The results come in seed order and do not depend on Jobs.
// Progress, when given, is called now and then from the calling thread with the runs done.
std::vector<TStudyRun> RunStudy(const TRunConfig& Base, std::uint64_t Runs, std::uint32_t SeedFrom,
                                unsigned Jobs,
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

// One CSV row per run, under a header line: seed,solved,generations,ticks,stop.
std::string StudyCsv(const std::vector<TStudyRun>& Runs);

// An SVG histogram of generations to solution over the solved runs.
std::string StudyHistogramSvg(const std::vector<TStudyRun>& Runs);

// The summary line (without its newline); RunsPerSecond is left out when negative.
std::string StudySummaryJson(const TStudySummary& Summary, std::uint32_t SeedFrom,
                             double RunsPerSecond);

} // namespace MainUnit
