#pragma once

#include "Study.h"

#include <cstdint>
#include <string>

// What a study writes: its CSV rows, its histogram and its summary line.
namespace MainUnit {

// The CSV's header line: seed,solved,generations,ticks,stop.
std::string StudyCsvHeader();

// Appends the CSV row (with its newline) of one run.
void AppendStudyCsvRow(std::string& Out, const TStudyRun& Run);

// An SVG histogram of generations to solution over the solved runs of Runs.
std::string StudyHistogramSvg(const TGenerationCounts& Generations, std::uint64_t Runs);

// The summary line (without its newline); RunsPerSecond is left out when negative.
std::string StudySummaryJson(const TStudySummary& Summary, std::uint32_t SeedFrom,
                             double RunsPerSecond);

} // namespace MainUnit
