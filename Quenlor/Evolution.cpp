#include <Quenlor/Evolution.h>

#include "BreedingBlock.h"
#include "ExactMoments.h"
#include "FloatSettings.h"
#include "ProgressLine.h"
#include "Workers.h"

#include <Quenlor/Errors.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace Quenlor {

namespace {

void CheckSettings(const TPopulation& Population, const TEvolutionSettings& Settings) {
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

// CheckSettings in the library's settings: its comparisons of a not-a-number must not trap.
void Check(const TPopulation& Population, const TEvolutionSettings& Settings) {
    const Detail::TFloatSettingsGuard Guard;
    CheckSettings(Population, Settings);
}

// Refuses scores that the operators cannot breed from, naming the first such member; with the
// roulette, hands each member its whole score as Fitness. Nothing changes unless all pass.
void AcceptScores(TPopulation& Population, std::span<const double> Scores,
                  const TOperators& Operators) {
    const Detail::TFloatSettingsGuard Settings;
    const bool Roulette = Operators.Selection == TSelection::Roulette;
    for (std::size_t I = 0; I < Scores.size(); ++I) {
        if (std::isnan(Scores[I]))
            throw EInvalidArgument("The score of member " + std::to_string(I) + " is not a number");
        if (Roulette)
            WholeScore(Scores[I], I);
    }
    for (std::size_t I = 0; I < Scores.size(); ++I)
        Population.Fitness[I] = Roulette ? static_cast<std::int32_t>(Scores[I]) : 0;
}

TGenerationReport Report(std::int64_t Generation, std::span<const double> Scores,
                         const Detail::TMoments& Moments) {
    const Detail::TFloatSettingsGuard Settings;
    TGenerationReport R;
    R.Generation = Generation;
    R.Scores = Scores;
    std::size_t Best = 0;
    for (std::size_t I = 0; I < Scores.size(); ++I)
        if (Scores[I] > Scores[Best])
            Best = I;
    R.BestMember = static_cast<std::int32_t>(Best);
    R.BestScore = Scores[Best];
    R.MeanScore = Moments.Mean;
    return R;
}

// The generation's line of the record, as TGenerationRecord defines its values; Evaluations
// and Seconds are the caller's.
TGenerationRecord RecordLine(std::int64_t Generation, std::span<const double> Scores,
                             const Detail::TMoments& Moments) {
    const Detail::TFloatSettingsGuard Settings;
    TGenerationRecord Line;
    Line.Generation = Generation;
    Line.Best = Line.Worst = Scores[0];
    for (const double X : Scores) {
        Line.Best = std::max(Line.Best, X);
        Line.Worst = std::min(Line.Worst, X);
    }
    Line.Mean = Moments.Mean;
    Line.Spread = Moments.Spread;
    return Line;
}

// The wall time from Then to Now in seconds; the conversion is inexact, which must not trap.
double SecondsBetween(std::chrono::steady_clock::time_point Then,
                      std::chrono::steady_clock::time_point Now) {
    const Detail::TFloatSettingsGuard Settings;
    return std::chrono::duration<double>(Now - Then).count();
}

// Offers a scored generation's members to the hall of fame, best first, as TEvolutionSettings
// describes; Size is the hall's size (at least 1).
void EnterHallOfFame(TPopulation& Population, std::span<const double> Scores,
                     std::int64_t Generation, std::size_t Size) {
    std::vector<TFameEntry>& Hall = Population.HallOfFame;
    if (Hall.size() > Size)
        Hall.resize(Size);
    std::vector<std::int32_t> Order(Scores.size());
    for (std::size_t I = 0; I < Order.size(); ++I)
        Order[I] = static_cast<std::int32_t>(I);
    // Stable: of equal scores the lower member index comes first.
    std::stable_sort(Order.begin(), Order.end(), [&](std::int32_t A, std::int32_t B) {
        return Scores[static_cast<std::size_t>(A)] > Scores[static_cast<std::size_t>(B)];
    });
    for (const std::int32_t I : Order) {
        TFameEntry Candidate;
        Candidate.Score = Scores[static_cast<std::size_t>(I)];
        Candidate.Generation = Generation;
        Candidate.Member = I;
        // The rest of the generation scores no higher: none of it would enter either.
        if (Hall.size() == Size && !BeforeInHallOfFame(Candidate, Hall.back()))
            break;
        const std::span<const double> Genes = Population.GenesOf(I);
        if (std::any_of(Hall.begin(), Hall.end(),
                        [&](const TFameEntry& E) { return std::ranges::equal(E.Genes, Genes); }))
            continue;
        Candidate.Genes.assign(Genes.begin(), Genes.end());
        Hall.insert(std::upper_bound(Hall.begin(), Hall.end(), Candidate, BeforeInHallOfFame),
                    std::move(Candidate));
        if (Hall.size() > Size)
            Hall.pop_back();
    }
}

// Adds a scored generation's line to the record; one scored again after its genes were
// replaced takes the place of its earlier line, and the members of the generations it replaces
// leave the hall of fame: an entry names its member by generation and index, which now belong
// to other genes.
void AddRecordLine(TPopulation& Population, TGenerationRecord Line) {
    std::vector<TGenerationRecord>& Record = Population.Record;
    const std::int64_t Before = Record.empty() ? 0 : Record.back().Evaluations;
    constexpr std::int64_t Largest = std::numeric_limits<std::int64_t>::max();
    Line.Evaluations = Before > Largest - Population.Size() ? Largest : Before + Population.Size();
    while (!Record.empty() && Record.back().Generation >= Line.Generation)
        Record.pop_back();
    Record.push_back(Line);
    std::erase_if(Population.HallOfFame,
                  [&](const TFameEntry& E) { return E.Generation >= Line.Generation; });
}

// Breeds the next generation into Spare (resized to the population's block) and swaps it in;
// a refusal leaves the population as it was. Every member's Fitness is then 0.
void Breed(TPopulation& Population, std::span<const double> Scores, const TOperators& Operators,
           std::vector<double>& Spare) {
    const std::int32_t G = Population.NumGenes();
    std::vector<double>& Genes = Detail::TPopulationAccess::Genes(Population);
    Spare.resize(Genes.size());
    if (IsPlainBreeding(Operators))
        Detail::BreedBlock(Genes, Population.Fitness, Spare, G, Operators.CrossoverRate,
                           Operators.MutationRate, Population.Source);
    else
        Detail::BreedGenerationBlock(Genes, Scores, Spare, G, Operators, Population.Source);
    Genes.swap(Spare);
    std::fill(Population.Fitness.begin(), Population.Fitness.end(), 0);
}

template <class TScore>
TEvolutionResult Loop(TPopulation& Population, const TEvolutionSettings& Settings,
                      const TGenerationCallback& Callback, TScore ScoreAll) {
    std::vector<double> Scores(static_cast<std::size_t>(Population.Size()));
    // The block each generation is bred into; it holds the generation before once swapped.
    std::vector<double> Spare;
    Detail::TProgressLine Progress(Settings.Progress, Settings.ProgressAfter);
    auto Previous = std::chrono::steady_clock::now();
    if (!Population.Scores.empty()) {
        // The generation an earlier call scored goes on as if that call had never stopped:
        // bred from its scores, which the operators must still accept.
        AcceptScores(Population, Population.Scores, Settings.Operators);
        Breed(Population, Population.Scores, Settings.Operators, Spare);
        ++Population.Generation;
        Population.Scores.clear();
    }
    for (std::int64_t Evaluated = 1;; ++Evaluated) {
        ScoreAll(std::span<double>(Scores));
        AcceptScores(Population, Scores, Settings.Operators);
        // The scores' moments once, for the report and the record.
        const Detail::TMoments Moments = Detail::ExactMoments(Scores);
        TGenerationReport R = Report(Population.Generation + 1, Scores, Moments);
        const bool GoOn = !Callback || Callback(R);
        // Recorded once the callback has returned: a callback that throws leaves the population
        // as before this generation, record and hall of fame included.
        TGenerationRecord Line = RecordLine(R.Generation, Scores, Moments);
        const auto Now = std::chrono::steady_clock::now();
        Line.Seconds = SecondsBetween(Previous, Now);
        Previous = Now;
        AddRecordLine(Population, Line);
        if (Settings.HallOfFame > 0)
            EnterHallOfFame(Population, Scores, R.Generation,
                            static_cast<std::size_t>(Settings.HallOfFame));
        TEvolutionResult Result;
        if (R.BestScore >= Settings.TargetScore)
            Result.Stop = TStopReason::Target;
        else if (!GoOn)
            Result.Stop = TStopReason::Callback;
        else if (Evaluated >= Settings.MaxGenerations)
            Result.Stop = TStopReason::Generations;
        // Evaluated * Size <= MaxEvaluations here: the next generation fits when Size more do.
        else if (Settings.MaxEvaluations - Evaluated * Population.Size() < Population.Size())
            Result.Stop = TStopReason::Evaluations;
        else {
            Progress.Update(Population.Record.back(), false);
            Breed(Population, Scores, Settings.Operators, Spare);
            ++Population.Generation;
            continue;
        }
        Progress.Update(Population.Record.back(), true);
        R.Scores = {};
        Result.Last = R;
        Population.Scores = Scores;
        return Result;
    }
}

} // namespace

TEvolutionResult Evolve(TPopulation& Population, const TFitnessFunction& Fitness,
                        const TEvolutionSettings& Settings, const TGenerationCallback& Callback) {
    Check(Population, Settings);
    if (!Fitness)
        throw EInvalidArgument("Evolve: no fitness function");
    const auto Size = static_cast<std::size_t>(Population.Size());
    const auto Row = static_cast<std::size_t>(Population.NumGenes());
    const auto Extra = static_cast<std::int32_t>(
        std::min<std::size_t>(static_cast<std::size_t>(Settings.Threads) - 1, Size - 1));
    // One network per worker, loaded with each member's genes in turn: the population itself
    // holds genes only.
    std::vector<TNeuralNet> Evaluators;
    Evaluators.reserve(static_cast<std::size_t>(Extra) + 1);
    for (std::int32_t T = 0; T <= Extra; ++T)
        Evaluators.push_back(Population.Network(0));
    const auto Score = [&](std::size_t I, std::size_t Worker) {
        TNeuralNet& Net = Evaluators[Worker];
        Net.PutWeights(Population.Genes().subspan(I * Row, Row));
        Net.Fitness = Population.Fitness[I];
        return Fitness(Net);
    };
    if (Extra == 0)
        return Loop(Population, Settings, Callback, [&](std::span<double> Scores) {
            for (std::size_t I = 0; I < Size; ++I)
                Scores[I] = Score(I, 0);
        });
    Detail::TWorkers Workers(Extra);
    std::vector<std::exception_ptr> Errors(Size);
    return Loop(Population, Settings, Callback, [&](std::span<double> Scores) {
        const Detail::TWorkers::TJob Job = [&](std::size_t I, std::size_t Worker) {
            try {
                Scores[I] = Score(I, Worker);
            } catch (...) {
                Errors[I] = std::current_exception();
            }
        };
        Workers.Run(Size, Job);
        for (std::exception_ptr& Error : Errors)
            if (Error)
                std::rethrow_exception(Error);
    });
}

TEvolutionResult Evolve(TPopulation& Population, const TPopulationFitness& Fitness,
                        const TEvolutionSettings& Settings, const TGenerationCallback& Callback) {
    Check(Population, Settings);
    if (!Fitness)
        throw EInvalidArgument("Evolve: no fitness function");
    const std::int32_t G = Population.NumGenes();
    return Loop(Population, Settings, Callback, [&](std::span<double> Scores) {
        // A score the function leaves unset is refused as not a number.
        std::fill(Scores.begin(), Scores.end(), std::numeric_limits<double>::quiet_NaN());
        Fitness(Population.Genes(), G, Scores);
    });
}

} // namespace Quenlor
