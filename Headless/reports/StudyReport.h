#pragma once

#include "runs/RunCounts.h"
#include "json/JsonWriter.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

// What a study of one cell writes beside its CSV: its histogram and its summary line.
namespace Headless::Reports {

// An SVG histogram of generations to solution over the solved runs of Counts.
std::string StudyHistogramSvg(const Runs::TRunCounts& Counts);

// Appends printf-style text of any length.
template <typename... TArgs>
void AppendFormatted(std::string& Out, const char* Format, TArgs... Args) {
    const int Length = std::snprintf(nullptr, 0, Format, Args...);
    if (Length <= 0)
        return;
    std::string Text(static_cast<std::size_t>(Length) + 1, '\0');
    std::snprintf(Text.data(), Text.size(), Format, Args...);
    Text.pop_back();
    Out += Text;
}

// The picture's metadata element, newline included: the version that drew it.
std::string SvgVersionMetadata();

// A picture's opening: the svg element of that size (sans-serif, 12 pixels), its metadata and a
// white background; and the axes of a plot whose corner is (Left, Top).
std::string SvgOpening(int Width, int Height);
std::string SvgAxes(int Left, int Top, int PlotWidth, int PlotHeight);

// Writes "quenlor":"<version>": which build wrote a summary line.
void AppendVersionMember(Json::TJsonMembers& Members);

// Writes the members that every summary line has: runs, seedFrom, solved, generations (min,
// median, p90, max; null when no run was solved) and meanTicks; with NextSeed,
// "interrupted":true and "nextSeed": the study was stopped and goes on from that seed.
void AppendStudySummaryMembers(Json::TJsonMembers& Members, const Runs::TRunCounts& Counts,
                               std::uint32_t SeedFrom,
                               std::optional<std::uint32_t> NextSeed = std::nullopt);

// The summary line (without its newline), ending with the version; RunsPerSecond is left out
// when negative.
std::string StudySummaryJson(const Runs::TRunCounts& Counts, std::uint32_t SeedFrom,
                             double RunsPerSecond,
                             std::optional<std::uint32_t> NextSeed = std::nullopt);

} // namespace Headless::Reports
