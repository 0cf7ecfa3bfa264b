#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reading back the CSV that a study or sweep writes: a header line, then a row per run.
namespace Headless::Reports {

// The varied settings' names that a header line "seed,NAME...,solved,generations,ticks,stop"
// gives, in order (none for a plain study). Names must be settings a sweep can vary, each once.
// Nothing with Error set when Line is no such header.
std::optional<std::vector<std::string>> ParseStudyCsvHeader(std::string_view Line,
                                                            std::string& Error);

// One row: a run's seed, its varied settings' values as written, and its outcome.
struct TStudyCsvRow {
    std::uint32_t Seed = 0;
    std::vector<std::string> Values; // one per varied setting, as the header names them
    bool Solved = false;
    std::int32_t Generations = 0;
    std::uint64_t Ticks = 0;
    std::optional<std::string> Stop; // the stop message; present exactly when Solved
};

// Parses a row of a CSV whose header named Settings (as ParseStudyCsvHeader gives them): plain
// decimal numbers, each value one its setting takes, "true" or "false", and the stop message
// quoted as CSV quotes (present exactly when solved). Nothing with Error set when refused.
std::optional<TStudyCsvRow> ParseStudyCsvRow(std::string_view Line,
                                             const std::vector<std::string>& Settings,
                                             std::string& Error);

} // namespace Headless::Reports
