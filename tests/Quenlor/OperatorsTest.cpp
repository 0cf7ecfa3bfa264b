/*
 * Checks the breeding of one generation from chosen operators, mostly by comparison. Two
 * populations are built from the same seed, or one is bred by a second implementation, and the
 * test asks for the same genes and the same final seed. The seed matters as much as the genes,
 * since an extra or missing draw would shift every later result of a run. The remaining tests
 * cover elites, interval ends, refused arguments and numbers near the largest double. Breeding
 * replaces the population in place, so whatever a test needs from the parents is taken beforehand.
 */
#include <Quenlor/Breeding.h>
#include <Quenlor/Errors.h>
#include <Quenlor/Operators.h>
#include <Quenlor/Population.h>

#include <gtest/gtest.h>

#include "Genes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace Quenlor;

namespace {

// Genes lie in [-2, 2). Equal arguments give equal populations, which lets a test build its two
// starting copies by calling this twice.
std::vector<TChromosome> Population(std::size_t N, std::int32_t G, std::uint32_t Seed) {
    TRandom R(Seed);
    std::vector<TChromosome> P;
    for (std::size_t J = 0; J < N; ++J) {
        P.emplace_back(G);
        for (double& Gene : P.back().Genes)
            Gene = R.Random() * 4.0 - 2.0;
    }
    return P;
}

// A plain rendering of the tournament, uniform crossover, elitism and the four mutations, to
// pin down the order of draws and the arithmetic apart from the library's code.
std::vector<std::vector<double>> ReferenceBreed(const std::vector<TChromosome>& P,
                                                const std::vector<double>& Scores,
                                                const TOperators& Ops, std::uint32_t& S) {
    // S is the caller's seed, held by reference, so its final value can be compared with the
    // library source's. Unsigned overflow supplies the reduction modulo 2^32.
    const auto Next = [&S] {
        S = S * 134775813u + 1u;
        return S;
    };
    const auto Draw = [&] { return static_cast<double>(Next()) / 4294967296.0; };
    // Takes the upper half of the 64-bit product, giving 0 to N - 1: a seed of 2^31 with N = 9
    // gives 4.5, cut to 4. Without the widening the product would wrap.
    const auto Below = [&](std::uint32_t N) {
        return static_cast<std::size_t>((static_cast<std::uint64_t>(Next()) * N) >> 32);
    };
    const std::size_t N = P.size(), G = P[0].Genes.size();
    std::vector<std::size_t> Order(N);
    for (std::size_t J = 0; J < N; ++J)
        Order[J] = J;
    // The sort must be stable so that equal scores keep index order. For scores 0.5, -3.25, 7, 7,
    // 1e300 and so on, three elites are members 4, 2 and 3.
    std::stable_sort(Order.begin(), Order.end(),
                     [&](std::size_t X, std::size_t Y) { return Scores[X] > Scores[Y]; });
    std::vector<std::vector<double>> Out;
    for (std::size_t E = 0; E < static_cast<std::size_t>(Ops.Elitism); ++E)
        Out.push_back(P[Order[E]].Genes);
    // Entrants are drawn with repetition, and a size of 1 is a plain random pick. Ties go to the
    // lower index whatever order the entrants came in.
    const auto Tournament = [&] {
        std::size_t Best = Below(static_cast<std::uint32_t>(N));
        for (int K = 1; K < Ops.TournamentSize; ++K) {
            const std::size_t J = Below(static_cast<std::uint32_t>(N));
            if (Scores[J] > Scores[Best] || (Scores[J] == Scores[Best] && J < Best))
                Best = J;
        }
        return Best;
    };
    while (Out.size() < N) {
        // Declarators are evaluated left to right, so all of A's draws come before B's. Both may
        // be the same member.
        const std::size_t A = Tournament(), B = Tournament();
        std::vector<double> Child(G);
        // This draw is spent whether or not the parents cross. Only a crossing then spends one
        // more per gene.
        if (Draw() <= Ops.CrossoverRate) {
            for (std::size_t K = 0; K < G; ++K)
                Child[K] = Draw() < 0.5 ? P[A].Genes[K] : P[B].Genes[K];
        } else {
            // The better parent is copied whole; on equal scores it is B.
            Child = Scores[A] > Scores[B] ? P[A].Genes : P[B].Genes;
        }
        for (std::size_t K = 0; K < G; ++K) {
            // Every gene costs this one draw even when it is left alone. A mutated gene then takes
            // one more, or twelve for the Gaussian step.
            if (Draw() > Ops.MutationRate)
                continue;
            if (Ops.Mutation == TMutation::AddUniform) {
                Child[K] += Ops.MutationStep * (2 * Draw() - 1);
            } else if (Ops.Mutation == TMutation::AddGaussian) {
                // Twelve uniform draws sum to a mean of 6 and a variance of 1, so Sum - 6 is
                // roughly normal with deviation 1 and never leaves -6 to 6.
                double Sum = 0;
                for (int U = 0; U < 12; ++U)
                    Sum += Draw();
                Child[K] += Ops.MutationStep * (Sum - 6);
            } else {
                // With the interval -2.5 to 0.75 a draw of 0.5 gives -0.875. Even the largest
                // draw, 1 - 2^-32, stays below 0.75 here, so no care for the upper end is needed.
                Child[K] = Ops.MutationLow + Draw() * (Ops.MutationHigh - Ops.MutationLow);
            }
        }
        Out.push_back(Child);
    }
    return Out;
}

} // namespace

// The defaults, through the operators' own code, breed as BreedPopulation: the same children
// and the same seed after, for whole scores of every sign and rates from never to always.
TEST(Operators, DefaultsBreedAsBreedPopulationDrawForDraw) {
    const std::vector<std::vector<double>> ScoreSets = {
        {0, 0, 0, 0}, {4, 0, 0, 0, 0}, {2, 0, 3, 1, 4, 4, 1, 0}, {-1, 3, 0, 2, 5}, {1000, 0, 23}};
    const std::vector<std::pair<double, double>> Rates = {{0.7, 0.05}, {1.0, 0.5}, {0.0, 0.0}};
    for (const std::int32_t G : {1, 7, 29})
        for (const auto& Scores : ScoreSets)
            for (const auto& [Crossover, Mutation] : Rates)
                for (const std::uint32_t Seed : {1u, 4000000000u}) {
                    auto Expected = Population(Scores.size(), G, Seed);
                    auto Got = Population(Scores.size(), G, Seed);
                    // BreedPopulation reads its scores from the members, while BreedGeneration
                    // takes them as an argument.
                    for (std::size_t J = 0; J < Scores.size(); ++J)
                        Expected[J].Fitness = static_cast<std::int32_t>(Scores[J]);
                    TRandom A(Seed), B(Seed);
                    BreedPopulation(Expected, G, Crossover, Mutation, A);
                    TOperators Ops;
                    Ops.CrossoverRate = Crossover;
                    Ops.MutationRate = Mutation;
                    BreedGeneration(Got, Scores, G, Ops, B);
                    EXPECT_EQ(GenesOf(Got), GenesOf(Expected)) << G << " genes, seed " << Seed;
                    EXPECT_EQ(A.Seed(), B.Seed());
                    for (const auto& C : Got)
                        EXPECT_EQ(C.Fitness, 0);
                }
}

TEST(Operators, TournamentUniformElitismAndMutationsMatchThePlainRendering) {
    // Fractions, negatives and huge values are fine for a tournament, which only compares. The
    // three 7s exercise the tie rules.
    const std::vector<double> Scores{0.5, -3.25, 7.0, 7.0, 1e300, -1e-300, 2.0, 0.0, 7.0};
    for (const TMutation Mutation :
         {TMutation::ReplaceRange, TMutation::AddUniform, TMutation::AddGaussian})
        for (const std::int32_t Elitism : {0, 1, 3})
            for (const std::int32_t Size : {1, 2, 9})
                for (const std::uint32_t Seed : {5u, 3000000000u}) {
                    TOperators Ops;
                    Ops.Selection = TSelection::Tournament;
                    Ops.TournamentSize = Size;
                    Ops.Elitism = Elitism;
                    Ops.Crossover = TCrossover::Uniform;
                    Ops.Mutation = Mutation;
                    Ops.MutationRate = 0.3;
                    Ops.MutationLow = -2.5;
                    Ops.MutationHigh = 0.75;
                    Ops.MutationStep = 0.3;
                    auto P = Population(Scores.size(), 11, Seed);
                    std::uint32_t S = Seed;
                    // Must run before BreedGeneration, which overwrites P.
                    const auto Expected = ReferenceBreed(P, Scores, Ops, S);
                    TRandom Source(Seed);
                    BreedGeneration(P, Scores, 11, Ops, Source);
                    EXPECT_EQ(GenesOf(P), Expected) << "elitism " << Elitism << ", size " << Size;
                    EXPECT_EQ(Source.Seed(), S);
                }
}

// The elites are the best members, ties to the lower index, best first, unchanged.
TEST(Operators, ElitesAreTheBestMembersInOrder) {
    const std::vector<double> Scores{3, 9, 1, 9, 5};
    auto P = Population(5, 4, 2);
    const auto Before = GenesOf(P);
    TOperators Ops;
    Ops.Elitism = 4;
    // At this rate an elite that went through mutation would show it.
    Ops.MutationRate = 1;
    TRandom Source(1);
    BreedGeneration(P, Scores, 4, Ops, Source);
    EXPECT_EQ(P[0].Genes, Before[1]);
    EXPECT_EQ(P[1].Genes, Before[3]);
    EXPECT_EQ(P[2].Genes, Before[4]);
    EXPECT_EQ(P[3].Genes, Before[0]);
    for (const double Gene : P[4].Genes) // every gene of the one child mutated: a draw
        EXPECT_TRUE(Gene >= 0 && Gene < 1) << Gene;
}

// An interval one double wide: Low + u * (High - Low) rounds to High for every u above 1/2, and
// must give Low instead, the one double below High.
TEST(Operators, ReplacementNeverReachesTheUpperEnd) {
    TOperators Ops;
    Ops.Mutation = TMutation::ReplaceRange;
    Ops.MutationRate = 1;
    Ops.MutationLow = 1.0;
    Ops.MutationHigh = std::nextafter(1.0, 2.0);
    auto P = Population(4, 200, 3);
    TRandom Source(11);
    // The scores are whole because the default selection refuses fractions.
    BreedGeneration(P, std::vector<double>{1, 2, 3, 4}, 200, Ops, Source);
    for (const auto& C : P)
        for (const double Gene : C.Genes)
            EXPECT_EQ(Gene, 1.0);
}

TEST(Operators, RefusesWhatItCannotBreed) {
    auto P = Population(3, 2, 1);
    TRandom Source(1);
    const std::uint32_t Before = Source.Seed();
    TOperators Roulette;
    EXPECT_THROW(BreedGeneration(P, std::vector<double>{1, 2}, 2, Roulette, Source),
                 EInvalidArgument);
    EXPECT_THROW(BreedGeneration(P, std::vector<double>{1, 2.5, 3}, 2, Roulette, Source),
                 EInvalidArgument);
    EXPECT_THROW(BreedGeneration(P, std::vector<double>{1, 2, 3}, 3, Roulette, Source),
                 EInvalidArgument);
    TOperators Tournament;
    Tournament.Selection = TSelection::Tournament;
    // A not-a-number compares false with everything, so a tournament's result would depend on the
    // order of its entrants.
    EXPECT_THROW(BreedGeneration(P, std::vector<double>{1, std::nan(""), 3}, 2, Tournament, Source),
                 EInvalidArgument);
    // An unchanged seed shows that each refusal came before the first draw.
    EXPECT_EQ(Source.Seed(), Before);
}

// Numbers at the ends of the doubles: an interval wider than the largest double still spreads
// its draws, a step whose draws would not be finite is refused when given, and genes that a
// step would carry past the largest double stay there.
TEST(Operators, ExtremeNumbersGiveFiniteGenesOrAreRefused) {
    constexpr double Max = std::numeric_limits<double>::max();
    TRandom Source(5);
    std::vector<double> Drawn;
    for (int K = 0; K < 36; ++K) {
        // High - Low is 2e308 here, which overflows to infinity, so the plain formula could not
        // give these draws.
        const double X = UniformDraw(-1e308, 1e308, Source);
        EXPECT_TRUE(X >= -1e308 && X < 1e308) << X;
        Drawn.push_back(X);
    }
    std::sort(Drawn.begin(), Drawn.end());
    EXPECT_EQ(std::unique(Drawn.begin(), Drawn.end()), Drawn.end()) << "repeated draws";
    EXPECT_LT(Drawn.front(), -1e307);
    EXPECT_GT(Drawn.back(), 1e307);

    TOperators Gaussian;
    Gaussian.Mutation = TMutation::AddGaussian;
    Gaussian.MutationStep = 1e308;
    EXPECT_THROW(CheckOperators(Gaussian, 4), EInvalidArgument);
    Gaussian.MutationStep = MaxDeviation;
    EXPECT_NO_THROW(CheckOperators(Gaussian, 4));
    // MaxDeviation is the largest step whose sixfold, the furthest a Gaussian draw reaches, is
    // still finite; the next double up overflows.
    EXPECT_TRUE(std::isfinite(6 * MaxDeviation));
    EXPECT_FALSE(std::isfinite(6 * std::nextafter(MaxDeviation, Max)));
    EXPECT_THROW(CheckStart(TStart::Gaussian(1.7e308)), EInvalidArgument);
    EXPECT_NO_THROW(CheckStart(TStart::Gaussian(MaxDeviation)));

    for (const TMutation Mutation : {TMutation::AddUniform, TMutation::AddGaussian}) {
        TOperators Ops;
        Ops.Selection = TSelection::Tournament;
        Ops.Mutation = Mutation;
        Ops.MutationRate = 1;
        // A uniform step is multiplied by at most 1 in size, so it may be as large as Max itself.
        Ops.MutationStep = Mutation == TMutation::AddGaussian ? MaxDeviation : Max;
        auto P = Population(6, 4, 7);
        // Starting at 0.9 * Max, a uniform draw of 0.6 adds 0.2 * Max, which would overflow if the
        // gene were not held at the end.
        for (auto& C : P)
            std::fill(C.Genes.begin(), C.Genes.end(), 0.9 * Max);
        std::size_t AtTheEnd = 0;
        for (int G = 0; G < 20; ++G) {
            BreedGeneration(P, std::vector<double>(6, 1.0), 4, Ops, Source);
            for (const auto& C : P)
                for (const double Gene : C.Genes) {
                    ASSERT_TRUE(std::isfinite(Gene)) << static_cast<int>(Mutation);
                    AtTheEnd += std::abs(Gene) == Max;
                }
        }
        EXPECT_GT(AtTheEnd, 0u) << "no step reached the end: the test shows nothing";
    }
}
