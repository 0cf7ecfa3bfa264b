#pragma once

#include "RunCounts.h"

#include <cstdint>
#include <string>

// What a study of one cell writes beside its CSV: its histogram and its summary line.
namespace MainUnit {

// An SVG histogram of generations to solution over the solved runs of Counts.
std::string StudyHistogramSvg(const TRunCounts& Counts);

// Appends the members that every summary line has, without braces: runs, seedFrom, solved,
// generations (min, median, p90, max) and meanTicks.
void AppendStudySummaryMembers(std::string& Out, const TRunCounts& Counts, std::uint32_t SeedFrom);

// The summary line (without its newline); RunsPerSecond is left out when negative.
std::string StudySummaryJson(const TRunCounts& Counts, std::uint32_t SeedFrom,
                             double RunsPerSecond);

} // namespace MainUnit
