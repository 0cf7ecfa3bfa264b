#pragma once

#include "EvaluationCycle.h"
#include "Run.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The lines of a trace: JSON Lines with the seed and settings, every turnover, every tick and
// the stop.
namespace MainUnit {

inline constexpr std::string_view TraceFormat = "quenlor-trace";

// Why a run without a solution stop ended.
enum class TEnd { TickLimit, GenerationLimit };

// Appends the first trace line: the seed and the settings (without its newline), in the format
// of Settings.TraceVersion.
void AppendHeaderLine(std::string& Out, const TEvaluationCycle& Cycle, const TRunSettings& Settings,
                      std::optional<std::uint64_t> ResumedFrom);

// Appends the trace line of a turnover (without its newline).
void AppendTurnoverLine(std::string& Out, const TEvaluationCycle& Cycle, bool WithGenes);

// Appends the trace line of a tick (without its newline).
void AppendTickLine(std::string& Out, std::uint64_t TickNumber, const TTickReport& Report,
                    const TEvaluationCycle& Cycle);

// Appends the trace line of a stop (without its newline).
void AppendStopLine(std::string& Out, const std::string& Message);

// Appends the last line of a trace that ends without a stop, so that a trace cut short at a
// line's end is told from a whole one (without its newline).
void AppendEndLine(std::string& Out, TEnd Why, std::uint64_t Ticks);

} // namespace MainUnit
