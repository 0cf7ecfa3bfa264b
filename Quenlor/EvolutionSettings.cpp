#include "EvolutionSteps.h"

#include "FloatSettings.h"

#include <Quenlor/Errors.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace Quenlor::Detail {

void CheckSettings(const TPopulation& Population, const TEvolutionSettings& Settings) {
    // The library's settings: comparisons of a not-a-number must not trap.
    const TFloatSettingsGuard Guard;
    if (Population.Fitness.size() != static_cast<std::size_t>(Population.Size()))
        throw EInvalidArgument("Evolve: the population holds " +
                               std::to_string(Population.Fitness.size()) + " fitness values for " +
                               std::to_string(Population.Size()) + " members");
    CheckOperators(Settings.Operators, Population.Size());
    if (Settings.Threads < 1)
        throw EInvalidArgument("Evolve: the thread count must be at least 1, got " +
                               std::to_string(Settings.Threads));
    if (Settings.MaxGenerations < 1)
        throw EInvalidArgument("Evolve: the generation limit must be at least 1, got " +
                               std::to_string(Settings.MaxGenerations));
    // Scores kept from an earlier call make its generation bred first, not evaluated again.
    if (!Population.Scores.empty() &&
        Population.Scores.size() != static_cast<std::size_t>(Population.Size()))
        throw EInvalidArgument("Evolve: the population holds " +
                               std::to_string(Population.Scores.size()) + " scores for " +
                               std::to_string(Population.Size()) + " members");
    // Generations are numbered up to the largest 64-bit count: refused here rather than
    // wrapping to a negative number after the last one.
    const std::int64_t Held = Population.Scores.empty() ? 0 : 1;
    constexpr std::int64_t Largest = std::numeric_limits<std::int64_t>::max();
    if (Population.Generation < 0 ||
        Population.Generation > Largest - Settings.MaxGenerations - Held)
        throw EInvalidArgument(
            "Evolve: the population is at generation " +
            // Unsigned where it is largest: the sum must not wrap.
            (Population.Generation < 0
                 ? std::to_string(Population.Generation + Held)
                 : std::to_string(static_cast<std::uint64_t>(Population.Generation) +
                                  static_cast<std::uint64_t>(Held))) +
            ", and " + std::to_string(Settings.MaxGenerations) +
            " more would pass the largest generation, " + std::to_string(Largest));
    if (std::isnan(Settings.TargetScore))
        throw EInvalidArgument("Evolve: the target score is not a number");
    // A budget below one generation could evaluate nothing: that is a mistake, not a run.
    if (Settings.MaxEvaluations < Population.Size())
        throw EInvalidArgument("Evolve: the evaluation budget must be at least one generation, " +
                               std::to_string(Population.Size()) + " evaluations, got " +
                               std::to_string(Settings.MaxEvaluations));
    if (Settings.HallOfFame < 0)
        throw EInvalidArgument("Evolve: the hall of fame's size must be at least 0, got " +
                               std::to_string(Settings.HallOfFame));
    if (!(Settings.ProgressAfter >= 0.0))
        throw EInvalidArgument("Evolve: the progress line's delay must be at least 0 seconds");
}

} // namespace Quenlor::Detail
