#include <Quenlor/Evolution.h>

#include "BreedingBlock.h"
#include "EvolutionSteps.h"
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

using Detail::AddRecordLine;
using Detail::CheckSettings;
using Detail::EnterHallOfFame;
using Detail::RecordLine;
using Detail::Report;

namespace {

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

// The wall time from Then to Now in seconds; the conversion is inexact, which must not trap.
double SecondsBetween(std::chrono::steady_clock::time_point Then,
                      std::chrono::steady_clock::time_point Now) {
    const Detail::TFloatSettingsGuard Settings;
    return std::chrono::duration<double>(Now - Then).count();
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
    CheckSettings(Population, Settings);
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
    CheckSettings(Population, Settings);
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
