#pragma once

#include "Study.h"

#include <cstdint>
#include <string>
#include <vector>

// What a study writes: its CSV rows, its histogram and its summary line.
namespace MainUnit {

// One CSV row per run, under a header line: seed,solved,generations,ticks,stop.
std::string StudyCsv(const std::vector<TStudyRun>& Runs);

// An SVG histogram of generations to solution over the solved runs.
std::string StudyHistogramSvg(const std::vector<TStudyRun>& Runs);

// The summary line (without its newline); RunsPerSecond is left out when negative.
std::string StudySummaryJson(const TStudySummary& Summary, std::uint32_t SeedFrom,
                             double RunsPerSecond);

} // namespace MainUnit
