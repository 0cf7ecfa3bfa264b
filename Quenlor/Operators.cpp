/*
 * Breeds the next generation of real-valued chromosomes from the parents and their scores. Both
 * entry points, one for chromosomes and one for flat blocks of genes, take on the library's
 * floating-point settings, check the operators and then run the same template. The template copies
 * the elites first, then makes each other child by picking two parents, crossing them or copying
 * the better one, and mutating gene by gene. Chance comes from the one TRandom passed through, so
 * the number and order of draws are part of the result: moving a draw changes what follows for the
 * same seed.
 */
#include <Quenlor/Operators.h>

#include "BreedingBlock.h"
#include "FloatSettings.h"

#include <Quenlor/Arithmetic.h>
#include <Quenlor/Errors.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

namespace Quenlor {

namespace {

std::string Text(double Value) {
    // Enough digits to tell two settings apart; the message is for a person.
    char Buffer[40];
    // The longest result, such as -1.7976931348623157e+308, has 24 characters, so it fits with its
    // terminator.
    std::snprintf(Buffer, sizeof Buffer, "%.17g", Value);
    return Buffer;
}

void RequireRate(double Rate, const char* Name) {
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(Rate >= 0.0 && Rate <= 1.0))
        throw EInvalidArgument(std::string(Name) + " must be from 0 to 1, got " + Text(Rate));
}

// The best of Size members drawn at random; equal scores go to the lower index.
std::size_t Tournament(std::span<const double> Scores, std::int32_t Size, TRandom& Source) {
    // N must not be 0: the breeding loop returns on an empty population before it picks anyone.
    const auto N = static_cast<std::int32_t>(Scores.size());
    auto Best = static_cast<std::size_t>(Source.Random(N));
    for (std::int32_t K = 1; K < Size; ++K) {
        const auto J = static_cast<std::size_t>(Source.Random(N));
        // Draws are independent, so a member can come up twice. The index test makes a tie
        // independent of draw order: with scores 5, 9, 9, drawing 2 then 1 gives 1, and so does 1
        // then 2.
        if (Scores[J] > Scores[Best] || (Scores[J] == Scores[Best] && J < Best))
            Best = J;
    }
    return Best;
}

// A gene stays finite: a step that would carry it past the largest double leaves it there.
double Finite(double Gene) {
    constexpr double Largest = std::numeric_limits<double>::max();
    // An infinite gene becomes the largest double of its sign; NaN fails both comparisons and
    // passes through.
    return Gene > Largest ? Largest : Gene < -Largest ? -Largest : Gene;
}

// The kinds use different numbers of draws: Replace and AddUniform take one, AddGaussian twelve.
// The return after the switch is reached only by a value outside the enumeration, which
// CheckOperators refuses beforehand.
double Mutated(double Gene, const TOperators& Ops, TRandom& Source) {
    switch (Ops.Mutation) {
    case TMutation::Replace:
        return Source.Random();
    case TMutation::ReplaceRange:
        return UniformDraw(Ops.MutationLow, Ops.MutationHigh, Source);
    case TMutation::AddUniform: {
        const double Unit = 2.0 * Source.Random() - 1.0; // exact: draws are multiples of 2^-32
        // Rounded by itself, so that the product cannot fuse with the addition below. With a step
        // of 0.5 a draw of 0.75 gives Unit 0.5 and adds 0.25.
        const double Step = Detail::Rounded(Ops.MutationStep * Unit);
        return Finite(Gene + Step);
    }
    case TMutation::AddGaussian:
        return Finite(Gene + GaussianDraw(Ops.MutationStep, Source));
    }
    return Gene;
}

} // namespace

TOperators GameOperators() {
    return {};
}

// Needs a population of at least 3: CheckOperators refuses a tournament of 3 among fewer members,
// and an elitism of 2 unless a member is left to breed. Fields not set here keep the defaults of
// TOperators.
TOperators RealValuedOperators() {
    TOperators Ops;
    Ops.Selection = TSelection::Tournament;
    Ops.TournamentSize = 3;
    Ops.Elitism = 2;
    Ops.Crossover = TCrossover::OnePoint;
    Ops.CrossoverRate = 0.7;
    Ops.Mutation = TMutation::AddGaussian;
    Ops.MutationRate = 0.2;
    // As a deviation this moves a gene by -3 up to just below 3, since GaussianDraw reaches 6
    // times it.
    Ops.MutationStep = 0.5;
    return Ops;
}

// Draws from Low, included, to High, excluded; Low must be below High.
double UniformDraw(double Low, double High, TRandom& Source) {
    const Detail::TFloatSettingsGuard Settings;
    const double Width = High - Low;
    const double Unit = Source.Random();
    double Value = 0.0;
    // The width can overflow although both ends are finite. Mutation does not meet that case,
    // because CheckOperators demands a finite width; a direct caller can.
    if (std::isfinite(Width)) {
        Value = Low + Detail::Rounded(Unit * Width);
    } else {
        // An interval wider than the largest double: its half-width is finite, and so is each
        // of the two halves of the step.
        const double HalfWidth = Detail::Rounded(High * 0.5) - Detail::Rounded(Low * 0.5);
        const double HalfStep = Detail::Rounded(Unit * HalfWidth);
        Value = (Low + HalfStep) + HalfStep;
    }
    // Rounding can reach the upper end; the interval is open there.
    return Value < High ? Value : std::nextafter(High, -std::numeric_limits<double>::infinity());
}

// Approximates a normal draw with mean 0. The result is bounded, from -6 times Deviation to just
// below 6 times: a sum of 7.5 with a deviation of 2 gives 3.
double GaussianDraw(double Deviation, TRandom& Source) {
    const Detail::TFloatSettingsGuard Settings;
    // Twelve uniform draws add up to a deviation of exactly 1 about 6; the sum of multiples of
    // 2^-32 below 12 is exact in a double, so the order of additions cannot matter.
    double Sum = 0.0;
    for (int K = 0; K < 12; ++K)
        Sum += Source.Random();
    // Rounded: a caller's addition of the step must not fuse with this product.
    return Detail::Rounded(Deviation * (Sum - 6.0));
}

// Throws at the first setting that does not hold. Settings that the chosen operators do not read
// are not checked, such as the tournament size under roulette.
void CheckOperators(const TOperators& Ops, std::int32_t PopulationSize) {
    RequireRate(Ops.CrossoverRate, "The crossover rate");
    RequireRate(Ops.MutationRate, "The mutation rate");
    // An enumeration can hold an unlisted value after a cast, and the breeding loop would treat
    // any selection but roulette as a tournament.
    if (Ops.Selection != TSelection::Roulette && Ops.Selection != TSelection::Tournament)
        throw EInvalidArgument("Unknown selection");
    if (Ops.Crossover != TCrossover::OnePoint && Ops.Crossover != TCrossover::Uniform)
        throw EInvalidArgument("Unknown crossover");
    // This also refuses an empty population under tournament selection, since no size is both at
    // least 1 and at most 0.
    if (Ops.Selection == TSelection::Tournament &&
        (Ops.TournamentSize < 1 || Ops.TournamentSize > PopulationSize))
        throw EInvalidArgument("The tournament size must be from 1 to the population size " +
                               std::to_string(PopulationSize) + ", got " +
                               std::to_string(Ops.TournamentSize));
    // At least one place must be left for a bred child: of 10 members 9 may be elites, not 10.
    // Zero is allowed even for an empty population.
    if (Ops.Elitism < 0 || (Ops.Elitism > 0 && Ops.Elitism >= PopulationSize))
        throw EInvalidArgument("Elitism must be from 0 to the population size less 1 (" +
                               std::to_string(PopulationSize - 1) + "), got " +
                               std::to_string(Ops.Elitism));
    switch (Ops.Mutation) {
    case TMutation::Replace:
        break;
    case TMutation::ReplaceRange:
        // The width is tested as well as the ends: -1e308 to 1e308 is refused, as its width
        // overflows. NaN fails the tests too.
        if (!(std::isfinite(Ops.MutationLow) && std::isfinite(Ops.MutationHigh) &&
              Ops.MutationLow < Ops.MutationHigh &&
              std::isfinite(Ops.MutationHigh - Ops.MutationLow)))
            throw EInvalidArgument("The mutation interval [" + Text(Ops.MutationLow) + ", " +
                                   Text(Ops.MutationHigh) + ") must be finite and not empty");
        break;
    case TMutation::AddUniform:
    case TMutation::AddGaussian:
        // A step of 0 is allowed: genes keep their values, but the draws are still used up.
        if (!(std::isfinite(Ops.MutationStep) && Ops.MutationStep >= 0.0))
            throw EInvalidArgument("The mutation step must be a finite number of at least 0, got " +
                                   Text(Ops.MutationStep));
        // A Gaussian step reaches 6 times the step: that must be a number.
        if (Ops.Mutation == TMutation::AddGaussian && !(Ops.MutationStep <= MaxDeviation))
            throw EInvalidArgument("The mutation step of add_gaussian must be at most " +
                                   Text(MaxDeviation) + " (its steps reach 6 times it), got " +
                                   Text(Ops.MutationStep));
        break;
    default:
        throw EInvalidArgument("Unknown mutation");
    }
}

// Only the kinds of operator and the elitism count; the two rates may have any value.
bool IsPlainBreeding(const TOperators& Ops) {
    return Ops.Selection == TSelection::Roulette && Ops.Crossover == TCrossover::OnePoint &&
           Ops.Mutation == TMutation::Replace && Ops.Elitism == 0;
}

std::int32_t WholeScore(double Score, std::size_t I) {
    if (std::isnan(Score))
        throw EInvalidArgument("The score of member " + std::to_string(I) + " is not a number");
    // In range, the conversion drops the fraction; a score that has one does not come back.
    if (!(Score >= -2147483648.0 && Score <= 2147483647.0 &&
          static_cast<double>(static_cast<std::int32_t>(Score)) == Score))
        throw EInvalidArgument("The score of member " + std::to_string(I) + ", " + Text(Score) +
                               ", is not a whole number from -2147483648 to 2147483647, which "
                               "roulette selection needs: for real scores choose the tournament "
                               "(or the real-valued operators)");
    return static_cast<std::int32_t>(Score);
}

namespace {

// BreedGeneration of Scores.size() parents, parent J's genes from ParentGenes(J) (GeneCount(J)
// of them), into the block that Children() gives once all is checked, child I from I * NumGenes,
// which overlaps no parent. The callers have checked the operators, in the library's
// floating-point settings.
template <class TParentGenes, class TGeneCount, class TChildren>
void BreedGenerationInto(TParentGenes ParentGenes, TGeneCount GeneCount,
                         std::span<const double> Scores, std::int32_t NumGenes,
                         const TOperators& Ops, TRandom& Source, TChildren Children) {
    // All checks come before Children() and before the first draw, so a refused call leaves the
    // genes and the random source as they were.
    const std::size_t Size = Scores.size();
    if (NumGenes < 0)
        throw EInvalidArgument("BreedGeneration: the gene count must not be negative, got " +
                               std::to_string(NumGenes));
    for (std::size_t J = 0; J < Size; ++J) {
        if (GeneCount(J) != static_cast<std::size_t>(NumGenes))
            throw EInvalidArgument("BreedGeneration: member " + std::to_string(J) + " has " +
                                   std::to_string(GeneCount(J)) + " genes, the gene count is " +
                                   std::to_string(NumGenes));
        // NaN would break the ordering that the elite sort relies on, and no comparison in a
        // tournament could rank it.
        if (std::isnan(Scores[J]))
            throw EInvalidArgument("The score of member " + std::to_string(J) + " is not a number");
    }
    const bool Roulette = Ops.Selection == TSelection::Roulette;
    std::vector<std::int32_t> Whole;
    std::int32_t Total = 0;
    if (Roulette) {
        Whole.resize(Size);
        for (std::size_t J = 0; J < Size; ++J) {
            Whole[J] = WholeScore(Scores[J], J);
            // Negative and zero scores add nothing to the wheel: 5, -2, 0 and 3 give a total of 8.
            if (Whole[J] > 0)
                Total = WrapAdd(Total, Whole[J]);
        }
    }
    if (Size == 0)
        return;

    // Asked for once, since the call may allocate the block.
    double* const Next = Children();
    const auto G = static_cast<std::size_t>(NumGenes);
    const auto Elites = static_cast<std::size_t>(Ops.Elitism);
    if (Elites > 0) {
        std::vector<std::size_t> Rank(Size);
        std::iota(Rank.begin(), Rank.end(), std::size_t{0});
        // Stable, so equal scores keep index order, the same tie rule as in Tournament: with
        // scores 4, 7, 7, 1 and two elites, members 1 and 2 are copied. Elites use no draws and
        // are not mutated.
        std::stable_sort(Rank.begin(), Rank.end(),
                         [&Scores](std::size_t X, std::size_t Y) { return Scores[X] > Scores[Y]; });
        for (std::size_t E = 0; E < Elites; ++E)
            std::copy_n(ParentGenes(Rank[E]), G, Next + E * G);
    }

    // Gives both slots genes to point to before any parent has been chosen.
    const std::vector<double> Zeros(G, 0.0);
    Detail::TParentSlot<double> A{Zeros.data()};
    Detail::TParentSlot<double> B{Zeros.data()};
    // A slot points into the parents' storage instead of copying it, so parents must stay
    // unchanged until the last child is done.
    const auto Pick = [&](Detail::TParentSlot<double>& Slot) {
        if (Roulette) {
            const auto Draw =
                static_cast<std::int32_t>(Detail::RoundDrawTimes(Source.Next(), Total));
            const std::int32_t Chosen = Detail::SpinFitness(
                Size, [&Whole](std::size_t J) { return Whole[J]; }, Draw);
            // With a negative result the slot keeps the parent it had for the previous child, or
            // the zeros at the start. That is why A and B live outside the loop.
            if (Chosen >= 0) {
                Slot.Genes = ParentGenes(static_cast<std::size_t>(Chosen));
                Slot.Score = Scores[static_cast<std::size_t>(Chosen)];
            }
        } else {
            const std::size_t Chosen = Tournament(Scores, Ops.TournamentSize, Source);
            Slot.Genes = ParentGenes(Chosen);
            Slot.Score = Scores[Chosen];
        }
    };
    const std::int64_t CrossoverLimit = Detail::SeedLimit(Ops.CrossoverRate);
    const std::int64_t MutationLimit = Detail::SeedLimit(Ops.MutationRate);
    // The draws for a child run in a fixed order: parent A, parent B, the crossover test, the
    // crossover itself if there is one, then for each gene a mutation test followed by that
    // mutation's own draws.
    for (std::size_t I = Elites; I < Size; ++I) {
        Pick(A);
        Pick(B);
        double* Child = Next + I * G;
        if (Source.Next() <= CrossoverLimit) {
            if (Ops.Crossover == TCrossover::OnePoint) {
                // Point counts the genes taken from A: with 5 genes and a point of 2, genes 0 and
                // 1 come from A and 2 to 4 from B. A point of 0 copies B whole.
                const auto Point =
                    static_cast<std::size_t>(Detail::RoundDrawTimes(Source.Next(), NumGenes));
                std::copy_n(A.Genes, Point, Child);
                std::copy(B.Genes + Point, B.Genes + G, Child + Point);
            } else {
                // One draw for each gene, where one-point crossover takes a single draw for the
                // whole child.
                for (std::size_t K = 0; K < G; ++K)
                    Child[K] = Source.Next() < 0x80000000u ? A.Genes[K] : B.Genes[K];
            }
        } else {
            // Without crossover the child copies the parent with the higher score; on a tie that
            // is B.
            std::copy_n(A.Score > B.Score ? A.Genes : B.Genes, G, Child);
        }
        // Works on the child's copy after crossover, so a mutated gene never reaches the parents.
        for (std::size_t K = 0; K < G; ++K)
            if (Source.Next() <= MutationLimit)
                Child[K] = Mutated(Child[K], Ops, Source);
    }
}

} // namespace

// Replaces the population in place. The children are built in a separate block, because any parent
// may still be picked for the last child; if a check throws, the population is unchanged.
void BreedGeneration(std::span<TChromosome> Population, std::span<const double> Scores,
                     std::int32_t NumGenes, const TOperators& Ops, TRandom& Source) {
    const Detail::TFloatSettingsGuard Settings;
    CheckOperators(Ops, static_cast<std::int32_t>(Population.size()));
    if (Scores.size() != Population.size())
        throw EInvalidArgument("BreedGeneration: " + std::to_string(Scores.size()) +
                               " scores for " + std::to_string(Population.size()) + " members");
    std::vector<double> Next;
    BreedGenerationInto([Population](std::size_t J) { return Population[J].Genes.data(); },
                        [Population](std::size_t J) { return Population[J].Genes.size(); }, Scores,
                        NumGenes, Ops, Source,
                        [&] {
                            // Runs only after the template has refused a negative gene count,
                            // which would turn into a huge size in this conversion.
                            Next.resize(Population.size() * static_cast<std::size_t>(NumGenes));
                            return Next.data();
                        });
    const auto G = static_cast<std::size_t>(std::max(NumGenes, 0));
    for (std::size_t I = 0; I < Population.size(); ++I) {
        // Fits, because the template has checked that each member has exactly NumGenes genes.
        std::copy_n(Next.begin() + I * G, G, Population[I].Genes.begin());
        // The old value belonged to the parent in this place; elites are reset as well and need
        // scoring again.
        Population[I].Fitness = 0;
    }
}

namespace Detail {

// Parent J's genes start at J * G: 3 members of 4 genes need 12 doubles in each block. Children
// are written directly, so the two blocks must not overlap.
void BreedGenerationBlock(std::span<const double> Parents, std::span<const double> Scores,
                          std::span<double> Children, std::int32_t NumGenes, const TOperators& Ops,
                          TRandom& Source) {
    const Detail::TFloatSettingsGuard Settings;
    CheckOperators(Ops, static_cast<std::int32_t>(Scores.size()));
    // A negative count is taken as 0 here to keep the size arithmetic meaningful; if the blocks
    // are empty too, the template still refuses it.
    const auto G = static_cast<std::size_t>(std::max(NumGenes, 0));
    if (Parents.size() != Scores.size() * G || Children.size() != Parents.size())
        throw EInvalidArgument("BreedGeneration: " + std::to_string(Scores.size()) +
                               " members of " + std::to_string(NumGenes) + " genes in blocks of " +
                               std::to_string(Parents.size()) + " and " +
                               std::to_string(Children.size()) + " genes");
    const double* From = Parents.data();
    BreedGenerationInto([From, G](std::size_t J) { return From + J * G; },
                        [G](std::size_t) { return G; }, Scores, NumGenes, Ops, Source,
                        [Children] { return Children.data(); });
}

} // namespace Detail

} // namespace Quenlor
