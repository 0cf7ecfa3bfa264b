#pragma once

#include "MainUnit/EvaluationCycle.h"
#include <Quenlor/Version.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The lines of a trace: JSON Lines with the seed and settings, every turnover, every tick and
// the stop.
namespace Headless::Formats {

inline constexpr std::string_view TraceFormat = "quenlor-trace";

// The trace format that runs write. 1 (no "format" member) is the first; 2 names its format in
// its header and ends with an end line when the run stops without a solution; 3 also names the
// build that wrote it. A re-run writes each trace in the version it names.
inline constexpr std::int32_t TraceFormatVersion = 3;

// Why a run without a solution stop ended.
enum class TEnd { TickLimit, GenerationLimit };

// What a trace's first line holds besides the cycle's seed and colours.
struct TTraceHeader {
    std::int32_t Version = TraceFormatVersion;
    std::optional<std::int32_t> RandomizeEvery;
    bool PerfectOnly = false;
    bool Weights = false;
    MainUnit::TCycleSettings Cycle;
    std::optional<std::uint64_t> ResumedFrom; // the ticks of the checkpoint a run went on from
    // The build named from version 3 on: this one's when writing, the trace's own when re-run;
    // none to leave the member out.
    std::optional<std::string> WrittenBy = std::string(Quenlor::Version);
};

// Appends the first trace line: the seed and the settings (without its newline), in the format
// of Header.Version.
void AppendHeaderLine(std::string& Out, const MainUnit::TEvaluationCycle& Cycle,
                      const TTraceHeader& Header);

// The longest line, in bytes, that a run with these settings writes into a trace: a turnover line
// with every network's genes, each in its longest form, when Weights.
std::size_t MostTraceLineBytes(const MainUnit::TCycleSettings& Cycle, bool Weights);

// Appends the trace line of a turnover (without its newline).
void AppendTurnoverLine(std::string& Out, const MainUnit::TEvaluationCycle& Cycle, bool WithGenes);

// Appends the trace line of a tick (without its newline).
void AppendTickLine(std::string& Out, std::uint64_t TickNumber, const MainUnit::TTickReport& Report,
                    const MainUnit::TEvaluationCycle& Cycle);

// Appends the trace line of a stop (without its newline).
void AppendStopLine(std::string& Out, const std::string& Message);

// Appends the last line of a trace that ends without a stop, so that a trace cut short at a
// line's end is told from a whole one (without its newline).
void AppendEndLine(std::string& Out, TEnd Why, std::uint64_t Ticks);

} // namespace Headless::Formats
