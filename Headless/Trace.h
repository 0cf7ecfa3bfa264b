#pragma once

#include "EvaluationCycle.h"
#include "Run.h"

#include <cstdint>
#include <optional>
#include <string>

// The lines of a trace: JSON Lines with the seed and settings, every turnover, every tick and
// the stop.
namespace MainUnit {

// Appends the first trace line: the seed and the settings (without its newline).
void AppendHeaderLine(std::string& Out, const TEvaluationCycle& Cycle, const TRunSettings& Settings,
                      std::optional<std::uint64_t> ResumedFrom);

// Appends the trace line of a turnover (without its newline).
void AppendTurnoverLine(std::string& Out, const TEvaluationCycle& Cycle, bool WithGenes);

// Appends the trace line of a tick (without its newline).
void AppendTickLine(std::string& Out, std::uint64_t TickNumber, const TTickReport& Report,
                    const TEvaluationCycle& Cycle);

// Appends the trace line of a stop (without its newline).
void AppendStopLine(std::string& Out, const std::string& Message);

} // namespace MainUnit
