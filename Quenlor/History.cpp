/*
 * Turns one generation's scores into a report and a record line, and merges its members into the
 * population's ordered, bounded hall of fame. Report and RecordLine only read the scores and take
 * the mean and spread from moments worked out beforehand. The other two change the population:
 * AddRecordLine drops hall entries of its line's generation or later, so for one generation it has
 * to run before EnterHallOfFame, or the new entries would be lost.
 */
#include "EvolutionSteps.h"

#include "FloatSettings.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

// What the loop keeps of each scored generation: its report, its line of the record and its
// members' places in the hall of fame.
namespace Quenlor::Detail {

TGenerationReport Report(std::int64_t Generation, std::span<const double> Scores,
                         const TMoments& Moments) {
    // In a caller's denormals-are-zero mode two different subnormal scores would compare equal,
    // and the wrong member could win.
    const TFloatSettingsGuard Settings;
    TGenerationReport R;
    R.Generation = Generation;
    R.Scores = Scores;
    // Scores must not be empty: Scores[Best] is read whatever the loop finds. The strict > keeps
    // the first of equal maxima, so 2, 5, 5 gives member 1.
    std::size_t Best = 0;
    for (std::size_t I = 0; I < Scores.size(); ++I)
        if (Scores[I] > Scores[Best])
            Best = I;
    R.BestMember = static_cast<std::int32_t>(Best);
    R.BestScore = Scores[Best];
    R.MeanScore = Moments.Mean;
    return R;
}

TGenerationRecord RecordLine(std::int64_t Generation, std::span<const double> Scores,
                             const TMoments& Moments) {
    const TFloatSettingsGuard Settings;
    TGenerationRecord Line;
    Line.Generation = Generation;
    // Starting from a real score rather than 0 keeps all-negative scores right: -3, -1 gives Best
    // -1 and Worst -3.
    Line.Best = Line.Worst = Scores[0];
    for (const double X : Scores) {
        Line.Best = std::max(Line.Best, X);
        Line.Worst = std::min(Line.Worst, X);
    }
    Line.Mean = Moments.Mean;
    Line.Spread = Moments.Spread;
    return Line;
}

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
        // Genes are compared by value with the whole hall, so twins, or a member carried over
        // unchanged, take one place; the entry already there keeps its score and generation.
        const std::span<const double> Genes = Population.GenesOf(I);
        if (std::any_of(Hall.begin(), Hall.end(),
                        [&](const TFameEntry& E) { return std::ranges::equal(E.Genes, Genes); }))
            continue;
        Candidate.Genes.assign(Genes.begin(), Genes.end());
        // Inserting after the entries it ties with keeps the order that the test against
        // Hall.back() relies on.
        Hall.insert(std::upper_bound(Hall.begin(), Hall.end(), Candidate, BeforeInHallOfFame),
                    std::move(Candidate));
        if (Hall.size() > Size)
            Hall.pop_back();
    }
}

void AddRecordLine(TPopulation& Population, TGenerationRecord Line) {
    std::vector<TGenerationRecord>& Record = Population.Record;
    // Read before lines are removed below, so evaluations spent on replaced generations still
    // count: with 10 members and a last total of 50, redoing an earlier generation gives 60.
    const std::int64_t Before = Record.empty() ? 0 : Record.back().Evaluations;
    constexpr std::int64_t Largest = std::numeric_limits<std::int64_t>::max();
    // The test subtracts because the sum itself could overflow; the total stops at the largest
    // value instead.
    Line.Evaluations = Before > Largest - Population.Size() ? Largest : Before + Population.Size();
    while (!Record.empty() && Record.back().Generation >= Line.Generation)
        Record.pop_back();
    Record.push_back(Line);
    std::erase_if(Population.HallOfFame,
                  [&](const TFameEntry& E) { return E.Generation >= Line.Generation; });
}

} // namespace Quenlor::Detail
