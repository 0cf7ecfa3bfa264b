#pragma once

#include <Quenlor/NeuralNet.h>
#include <Quenlor/Operators.h>
#include <Quenlor/Population.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <span>

namespace Quenlor {

/// What one generation gave, as the per-generation callback sees it.
struct TGenerationReport {
    /// The generation, counted from 1.
    std::int64_t Generation = 0;
    /// The highest score.
    double BestScore = 0.0;
    /// The member with the highest score; of several, the lowest index.
    std::int32_t BestMember = 0;
    /// The mean score: the exact mean of the scores, correctly rounded to a double (as
    /// TGenerationRecord::Mean).
    double MeanScore = 0.0;
    /// Every member's score, member I at index I; valid during the callback only.
    std::span<const double> Scores;
};

/// Why an evolution stopped.
enum class TStopReason {
    /// A generation's best score reached the target.
    Target,
    /// The callback asked to stop.
    Callback,
    /// The last allowed generation was evaluated.
    Generations,
    /// The next generation would have passed the budget of evaluations.
    Evaluations,
};

/// When an evolution stops and how it evaluates.
struct TEvolutionSettings {
    /// The operators that breed each generation.
    TOperators Operators;
    /// The threads that evaluate members with a per-member fitness function (at least 1).
    /// Results are the same bits for every count.
    std::int32_t Threads = 1;
    /// Stop once this many generations have been evaluated in this call (at least 1).
    std::int64_t MaxGenerations = 1000;
    /// Stop at a generation whose best score is at least this.
    double TargetScore = std::numeric_limits<double>::infinity();
    /// The budget of fitness evaluations (one per member scored) in this call: no generation
    /// starts that would bring them past it, so at most MaxEvaluations / Size generations are
    /// evaluated. At least the population's size; the default is no budget.
    std::int64_t MaxEvaluations = std::numeric_limits<std::int64_t>::max();
    /// Keep this many of the best members ever seen in Population.HallOfFame (0: leave it as it
    /// is). Each scored generation offers its members best first; one enters when it goes before
    /// the last of a full hall (BeforeInHallOfFame: a tie goes to the earlier generation, then
    /// to the lower member index) and no entry has the same genes (a member that elitism keeps
    /// enters once, when first seen). A hall larger than this is cut to it.
    std::int32_t HallOfFame = 0;
    /// Show a progress line on standard error while the evolution runs, when standard error is a
    /// terminal: first once the call has run ProgressAfter seconds, then every quarter of a
    /// second at most, ended by a newline when the call ends. It never changes a result.
    bool Progress = true;
    /// See Progress; at least 0.
    double ProgressAfter = 1.0;
};

/// What an evolution ended with. The population then holds the last generation evaluated,
/// unbred: its best network is Population.Network(Last.BestMember).
struct TEvolutionResult {
    /// Why it stopped.
    TStopReason Stop = TStopReason::Generations;
    /// The report of the last generation evaluated (its Scores span is empty).
    TGenerationReport Last;
};

/// A member's score: higher is better. Called once per member per generation, on any of the
/// evaluating threads, so it must not touch shared state without a lock. The network holds the
/// member's genes and Fitness for this call only: each thread loads its one network with member
/// after member, so a change to it is not kept and a reference to it must not outlive the call.
using TFitnessFunction = std::function<double(TNeuralNet& Net)>;

/// Every member's score at once: Genes holds the members' genes one after the other
/// (Size * NumGenes values, member I from I * NumGenes), Scores gets one score per member.
/// Called on the caller's thread.
using TPopulationFitness = std::function<void(std::span<const double> Genes, std::int32_t NumGenes,
                                              std::span<double> Scores)>;

/// Sees each generation's report once all its members are scored; false stops the evolution.
using TGenerationCallback = std::function<bool(const TGenerationReport& Report)>;

/// Evolves Population generation by generation: scores every member, reports, and unless it
/// stops, breeds the next generation in place of the members' genes.
///
/// Each generation scored adds its line to Population.Record (and, when asked, its best members
/// to Population.HallOfFame) once the callback has returned; a generation scored again after
/// PutGenes replaced it replaces its line, its evaluations counted on.
///
/// It stops, in this order of precedence, when the best score reaches TargetScore, when the
/// callback gives false, when MaxGenerations were evaluated, or when another generation would
/// pass MaxEvaluations; the population is then the
/// generation just evaluated, unbred, with its scores in Population.Scores. A later call (also
/// after SavePopulation and LoadPopulation) breeds it from those scores first and then
/// evaluates MaxGenerations new generations: N generations and then M more are the same run as
/// N + M at once, whatever the fitness function.
///
/// With the default operators a generation is exactly BreedPopulation on Population.Source of
/// chromosomes that hold the members' genes and, as Fitness, their whole scores. Once a generation
/// is scored, each member's Fitness is its whole score with the roulette, 0 with the tournament;
/// breeding sets it to 0.
///
/// Errors: bad settings or operators (EInvalidArgument) are refused before anything runs, and so
/// is a population whose generation count would pass the largest std::int64_t within
/// MaxGenerations. Worker threads that cannot be started throw std::runtime_error, with the
/// population untouched. A
/// fitness function that throws stops the evolution and its error is rethrown, that of the
/// lowest member index when several throw; a score that is not a number (or not whole, with the
/// roulette) throws EInvalidArgument naming the member, and so do kept scores that the operators
/// no longer accept. Either way the population is as it was before that generation.
TEvolutionResult Evolve(TPopulation& Population, const TFitnessFunction& Fitness,
                        const TEvolutionSettings& Settings,
                        const TGenerationCallback& Callback = {});

/// The same with one evaluation of the whole population per generation (Threads is ignored).
TEvolutionResult Evolve(TPopulation& Population, const TPopulationFitness& Fitness,
                        const TEvolutionSettings& Settings,
                        const TGenerationCallback& Callback = {});

} // namespace Quenlor
