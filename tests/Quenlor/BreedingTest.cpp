#include <Quenlor/Breeding.h>
#include <Quenlor/Errors.h>
#include <Quenlor/Random.h>

#include <gtest/gtest.h>

#include "Genes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <utility>
#include <vector>

using namespace Quenlor;

namespace {

std::vector<TChromosome> Population(const std::vector<std::int32_t>& Fitness, std::int32_t G) {
    std::vector<TChromosome> P;
    for (std::size_t J = 0; J < Fitness.size(); ++J) {
        P.emplace_back(G);
        for (std::int32_t K = 0; K < G; ++K)
            P.back().Genes[static_cast<std::size_t>(K)] = 10.0 * static_cast<double>(J + 1) + K;
        P.back().Fitness = Fitness[J];
    }
    return P;
}

// A second, deliberately plain rendering of the breeding rules: slots hold copies of genes,
// the wheel is walked inline, rounding goes through std::nearbyint on the exact product.
// It pins down the order of draws independently of the library's code.
std::vector<std::vector<double>> ReferenceBreed(const std::vector<TChromosome>& P, int G,
                                                std::uint32_t Seed) {
    std::uint32_t S = Seed;
    auto Draw = [&S] {
        S = S * 134775813u + 1u;
        return static_cast<double>(S) / 4294967296.0;
    };
    const int N = static_cast<int>(P.size());
    long long Total = 0;
    for (const auto& C : P)
        if (C.Fitness > 0)
            Total += C.Fitness;
    std::vector<double> A(G, 0.0), B(G, 0.0);
    int FA = 0, FB = 0;
    auto Spin = [&](std::vector<double>& Slot, int& F) {
        long long Pick = std::llround(std::nearbyint(Draw() * static_cast<double>(Total)));
        for (int J = 0; J < N; ++J) {
            if (Pick < P[J].Fitness && P[J].Fitness > 0) {
                Slot = P[J].Genes;
                F = P[J].Fitness;
                return;
            }
            Pick -= P[J].Fitness;
        }
    };
    std::vector<std::vector<double>> Children;
    for (int I = 0; I < N; ++I) {
        Spin(A, FA);
        Spin(B, FB);
        std::vector<double> Child(G);
        if (Draw() <= 0.7) {
            const int Point = static_cast<int>(std::nearbyint(Draw() * G));
            for (int K = 0; K < G; ++K)
                Child[K] = K < Point ? A[K] : B[K];
        } else {
            Child = FA > FB ? A : B;
        }
        for (int K = 0; K < G; ++K)
            if (Draw() <= 0.05)
                Child[K] = Draw();
        Children.push_back(Child);
    }
    return Children;
}

} // namespace

TEST(Breeding, WheelExample) {
    // Fitness (2, 0, 3, 1): picks 0-1 -> member 0, 2-4 -> member 2, 5 -> member 3, 6 -> nobody.
    const auto P = Population({2, 0, 3, 1}, 1);
    const std::int32_t Expected[] = {0, 0, 2, 2, 2, 3, -1};
    for (std::int32_t Pick = 0; Pick <= 6; ++Pick)
        EXPECT_EQ(SpinWheel(P, Pick), Expected[Pick]) << "pick " << Pick;
}

TEST(Breeding, NegativeFitnessIsNeverChosenAndRaisesThePick) {
    // Passing -2 adds 2 to the pick: pick 0 -> 2 at member 1, which holds 0 and 1 -> nobody.
    const auto P = Population({-2, 2}, 1);
    EXPECT_EQ(SpinWheel(P, 0), -1);
    EXPECT_EQ(SpinWheel(P, -2), 1);
    EXPECT_EQ(SpinWheel(P, -1), 1);
}

TEST(Breeding, MatchesThePlainRenderingDrawForDraw) {
    const std::vector<std::vector<std::int32_t>> FitnessSets = {
        {0, 0, 0, 0},
        {4, 0, 0, 0, 0, 0},
        {2, 0, 3, 1, 4, 4, 1, 0},
        {-1, 3, 0, 2, 5},
        std::vector<std::int32_t>(20, 4),
        // Totals on both sides of where picks stop being looked up in a table.
        {1000, 0, 23},
        {1000, 24, 0},
        {500, 0, 700, 300},
    };
    // Gene counts around the mutation loop's blocks of four, the window's 29, and more genes
    // than the zeros kept for a slot that nobody was copied into yet.
    for (const int G : {1, 3, 4, 7, 8, 29, 300})
        for (const auto& F : FitnessSets) {
            for (const std::uint32_t Seed : {1u, 977u, 4000000000u}) {
                auto P = Population(F, G);
                const auto Expected = ReferenceBreed(P, G, Seed);
                SetRandSeed(Seed);
                BreedPopulation(P, G);
                EXPECT_EQ(GenesOf(P), Expected)
                    << "seed " << Seed << ", " << F.size() << " members, " << G << " genes";
                for (const auto& C : P)
                    EXPECT_EQ(C.Fitness, 0);
            }
        }
}

TEST(Breeding, IntoOtherMembersGivesTheInPlaceChildrenAndKeepsTheParents) {
    const std::vector<std::vector<std::int32_t>> FitnessSets = {
        {0, 0, 0}, {2, 0, 3, 1, 4, 4, 1, 0}, {-1, 3, 0, 2, 5}, std::vector<std::int32_t>(20, 4)};
    const std::vector<std::pair<double, double>> Rates = {{0.7, 0.05}, {1.0, 0.5}, {0.0, 0.0}};
    for (const int G : {1, 5, 29})
        for (const auto& F : FitnessSets)
            for (const auto& [Crossover, Mutation] : Rates) {
                auto InPlace = Population(F, G);
                const auto Parents = Population(F, G);
                std::vector<TChromosome> Children;
                for (std::size_t J = 0; J < F.size(); ++J) {
                    Children.emplace_back(G);
                    Children.back().Fitness = 9;
                }
                TRandom One(2024), Two(2024);
                BreedPopulation(InPlace, G, Crossover, Mutation, One);
                BreedPopulation(Parents, Children, G, Crossover, Mutation, Two);
                const std::string Case = std::to_string(F.size()) + " members, " +
                                         std::to_string(G) + " genes, rates " +
                                         std::to_string(Crossover) + "/" + std::to_string(Mutation);
                EXPECT_EQ(GenesOf(Children), GenesOf(InPlace)) << Case;
                EXPECT_EQ(GenesOf(Parents), GenesOf(Population(F, G))) << Case;
                EXPECT_EQ(Two.Seed(), One.Seed()) << Case;
                for (std::size_t J = 0; J < F.size(); ++J) {
                    EXPECT_EQ(Children[J].Fitness, 0) << Case;
                    EXPECT_EQ(Parents[J].Fitness, F[J]) << Case;
                }
            }
}

TEST(Breeding, IntoOtherMembersRefusesBadChildrenBeforeAnyDraw) {
    auto Parents = Population({1, 2, 3}, 4);
    std::vector<TChromosome> TooFew;
    TooFew.emplace_back(4);
    std::vector<TChromosome> WrongGenes;
    for (int J = 0; J < 3; ++J)
        WrongGenes.emplace_back(J == 1 ? 3 : 4);
    auto Fine = Population({0, 0, 0}, 4);
    TRandom Source(5);
    EXPECT_THROW(BreedPopulation(Parents, TooFew, 4, 0.7, 0.05, Source), EInvalidArgument);
    EXPECT_THROW(BreedPopulation(Parents, WrongGenes, 4, 0.7, 0.05, Source), EInvalidArgument);
    EXPECT_THROW(BreedPopulation(Parents, Fine, 5, 0.7, 0.05, Source), EInvalidArgument);
    // Children that are (some of) the parents would be overwritten while still being read.
    EXPECT_THROW(BreedPopulation(Parents, Parents, 4, 0.7, 0.05, Source), EInvalidArgument);
    EXPECT_THROW(BreedPopulation(std::span<const TChromosome>(Parents).first(2),
                                 std::span<TChromosome>(Parents).last(2), 4, 0.7, 0.05, Source),
                 EInvalidArgument);
    EXPECT_EQ(Source.Seed(), 5u);
    EXPECT_EQ(GenesOf(Parents), GenesOf(Population({1, 2, 3}, 4)));
    EXPECT_EQ(GenesOf(Fine), GenesOf(Population({0, 0, 0}, 4)));
}

TEST(Breeding, IntoNetworksGivesTheChildrenOfTwoPopulations) {
    const std::vector<std::vector<std::int32_t>> FitnessSets = {
        {0, 0, 0}, {2, 0, 3, 1, 4, 4, 1, 0}, {-1, 3, 0, 2, 5}, std::vector<std::int32_t>(20, 4)};
    const std::vector<std::pair<double, double>> Rates = {{0.7, 0.05}, {1.0, 0.5}, {0.0, 0.0}};
    const std::vector<std::vector<std::int32_t>> Shapes = {{1, 12}, {3, 2}, {1}};
    for (const auto& Shape : Shapes)
        for (const auto& F : FitnessSets)
            for (const auto& [Crossover, Mutation] : Rates) {
                std::vector<TNeuralNet> Nets, Twins;
                TRandom Build(77), BuildTwin(77);
                for (std::size_t J = 0; J < F.size(); ++J) {
                    Nets.emplace_back(4, Shape, Shape.size() != 2, Build);
                    Twins.emplace_back(4, Shape, Shape.size() != 2, BuildTwin);
                    Nets.back().Fitness = Twins.back().Fitness = F[J];
                }
                const std::int32_t G = Nets.front().GetNumberOfWeights();
                std::vector<TChromosome> Parents, Children;
                for (std::size_t J = 0; J < F.size(); ++J) {
                    Parents.emplace_back(G);
                    Children.emplace_back(G);
                }
                GetChromosomes(Nets, Parents, G);
                const auto Kept = GenesOf(Parents);
                TRandom One(2024), Two(2024);
                BreedPopulation(Parents, Children, G, Crossover, Mutation, One);
                PutChromosomes(Twins, Children);
                BreedPopulation(Parents, Nets, G, Crossover, Mutation, Two);
                const std::string Case = std::to_string(F.size()) + " members, " +
                                         std::to_string(G) + " genes, rates " +
                                         std::to_string(Crossover) + "/" + std::to_string(Mutation);
                EXPECT_EQ(Two.Seed(), One.Seed()) << Case;
                EXPECT_EQ(GenesOf(Parents), Kept) << Case;
                for (std::size_t J = 0; J < F.size(); ++J) {
                    std::vector<double> Got(static_cast<std::size_t>(G));
                    Nets[J].GetWeights(Got);
                    EXPECT_EQ(Got, Children[J].Genes) << Case << ", member " << J;
                    EXPECT_EQ(Nets[J].Fitness, 0) << Case;
                    EXPECT_EQ(Twins[J].Fitness, 0) << Case;
                }
            }
}

TEST(Breeding, IntoNetworksRefusesBadNetworksBeforeAnyDraw) {
    const std::int32_t Shape[] = {1, 12};
    const std::int32_t Wider[] = {2, 12};
    auto Parents = Population({1, 2, 3}, 29);
    std::vector<TNeuralNet> TooFew, WrongWeights;
    TRandom Build(3);
    TooFew.emplace_back(4, Shape, true, Build);
    for (int J = 0; J < 3; ++J)
        WrongWeights.emplace_back(4, J == 1 ? std::span<const std::int32_t>(Wider) : Shape, true,
                                  Build);
    std::vector<double> Before(29);
    WrongWeights[0].GetWeights(Before);
    TRandom Source(5);
    EXPECT_THROW(BreedPopulation(Parents, TooFew, 29, 0.7, 0.05, Source), EInvalidArgument);
    EXPECT_THROW(BreedPopulation(Parents, WrongWeights, 29, 0.7, 0.05, Source), EInvalidArgument);
    EXPECT_EQ(Source.Seed(), 5u);
    std::vector<double> After(29);
    WrongWeights[0].GetWeights(After);
    EXPECT_EQ(After, Before);
}

TEST(Breeding, ChildrenComeFromParentsOrMutation) {
    // All Fitness 0: nobody is chosen, both slots stay zero, so each gene is 0.0 or mutated.
    auto Zero = Population({0, 0, 0, 0, 0}, 29);
    SetRandSeed(31337);
    BreedPopulation(Zero, 29);
    int Mutated = 0;
    for (const auto& C : Zero)
        for (const double G : C.Genes) {
            EXPECT_TRUE(G == 0.0 || (G > 0.0 && G < 1.0)) << G;
            Mutated += G != 0.0;
        }
    EXPECT_GT(Mutated, 0);

    // One fit member: every kept gene is that member's gene at that position, or the slot's
    // zeros when the first pick hits the total and chooses nobody.
    auto One = Population({0, 0, 4, 0}, 29);
    const auto Parent = One[2].Genes;
    SetRandSeed(8);
    BreedPopulation(One, 29);
    for (const auto& C : One)
        for (std::size_t K = 0; K < 29; ++K) {
            const double G = C.Genes[K];
            EXPECT_TRUE(G == Parent[K] || G == 0.0 || (G > 0.0 && G < 1.0)) << G;
        }
}

TEST(Breeding, SameSeedSameResult) {
    auto First = Population({1, 3, 0, 2, 4, 1, 0, 0, 3, 2}, 29);
    auto Second = Population({1, 3, 0, 2, 4, 1, 0, 0, 3, 2}, 29);
    SetRandSeed(123456789);
    BreedPopulation(First, 29);
    const std::uint32_t After = RandSeed();
    SetRandSeed(123456789);
    BreedPopulation(Second, 29);
    EXPECT_EQ(GenesOf(First), GenesOf(Second));
    EXPECT_EQ(RandSeed(), After);
}

TEST(Breeding, DrawsPerChildAreAtLeastThreePlusGenes) {
    // 3 draws for picks and crossover, G for mutation, more only for crossing or mutating.
    auto P = Population({1, 1}, 29);
    std::uint32_t S = 555;
    SetRandSeed(S);
    BreedPopulation(P, 29);
    const std::uint32_t After = RandSeed();
    int Steps = 0;
    while (S != After && Steps < 1000) {
        S = S * 134775813u + 1u;
        ++Steps;
    }
    EXPECT_GE(Steps, 2 * 32);
    EXPECT_LE(Steps, 2 * (4 + 2 * 29));
}

TEST(Breeding, EdgeArguments) {
    std::vector<TChromosome> Empty;
    SetRandSeed(10);
    BreedPopulation(Empty, 29);
    EXPECT_EQ(RandSeed(), 10u); // no draw

    auto P = Population({1, 2}, 29);
    EXPECT_THROW(BreedPopulation(P, 28), EInvalidArgument);
    EXPECT_THROW(BreedPopulation(P, -1), EInvalidArgument);
    EXPECT_EQ(RandSeed(), 10u);
    EXPECT_EQ(P[1].Fitness, 2);

    // Zero genes: the draws still happen and nothing breaks.
    auto NoGenes = Population({1, 1, 1}, 0);
    BreedPopulation(NoGenes, 0);
    EXPECT_NE(RandSeed(), 10u);

    // Totals beyond the 32-bit range wrap instead of overflowing.
    const std::int32_t Max = std::numeric_limits<std::int32_t>::max();
    auto Huge = Population({Max, Max, Max}, 3);
    BreedPopulation(Huge, 3);
    for (const auto& C : Huge)
        EXPECT_EQ(C.Fitness, 0);
}

namespace {

// The first N draws from Seed, by the source's rule: S <- S * 134775813 + 1, draw S / 2^32.
std::vector<double> DrawsFrom(std::uint32_t Seed, int N) {
    std::vector<double> D;
    for (int I = 0; I < N; ++I) {
        Seed = Seed * 134775813u + 1u;
        D.push_back(static_cast<double>(Seed) / 4294967296.0);
    }
    return D;
}

std::uint32_t SeedAfter(std::uint32_t Seed, int Steps) {
    for (int I = 0; I < Steps; ++I)
        Seed = Seed * 134775813u + 1u;
    return Seed;
}

} // namespace

// A population of 3 with Fitness (2, 0, 1) and 2 genes: member 0 {10, 11}, member 1 {20, 21},
// member 2 {30, 31}. The total is 3; a pick is round(draw x 3): 0 and 1 choose member 0, 2
// member 2, 3 nobody (the slot keeps what it held, at first zeros with Fitness 0).
TEST(Breeding, RatesOfZeroAndOneFollowTheDrawOrderByHand) {
    const std::vector<std::int32_t> Fitness = {2, 0, 1};

    // Crossover 0, mutation 0: per child pick A, pick B, the crossover draw, one mutation draw
    // per gene (5 draws), and the child is the fitter slot (B on a tie). Seed 3 draws
    // 0.094 (pick 0: member 0), 0.520 (2: member 2)       -> member 0, Fitness 2 > 1
    // 0.613 (2: member 2), 0.848 (3: nobody, B keeps 2)   -> member 2, a tie
    // 0.260 (1: member 0), 0.262 (1: member 0)            -> member 0
    auto P = Population(Fitness, 2);
    SetRandSeed(3);
    BreedPopulation(P, 2, 0.0, 0.0);
    EXPECT_EQ(GenesOf(P), (std::vector<std::vector<double>>{{10, 11}, {30, 31}, {10, 11}}));
    EXPECT_EQ(RandSeed(), SeedAfter(3, 3 * 5));

    // Crossover 1, mutation 0: the crossover draw is followed by the point, round(draw x 2):
    // genes before it from A, from it on from B (6 draws a child). Seed 12 draws
    // 0.377 (member 0), 0.987 (nobody: B holds zeros), point 0.047 -> 0: all B, {0, 0}
    // 0.436 (member 0), 0.687 (member 2), point 0.302 -> 1: {10, 31}
    // 0.314 (member 0), 0.467 (member 0), point 0.781 -> 2: all A, {10, 11}
    P = Population(Fitness, 2);
    SetRandSeed(12);
    BreedPopulation(P, 2, 1.0, 0.0);
    EXPECT_EQ(GenesOf(P), (std::vector<std::vector<double>>{{0, 0}, {10, 31}, {10, 11}}));
    EXPECT_EQ(RandSeed(), SeedAfter(12, 3 * 6));

    // Mutation 1: every gene is replaced by the draw after its mutation draw, whatever the
    // parents. Child C's genes are draws 7C + 4 and 7C + 6 (0-based) without crossover, and
    // 8C + 5 and 8C + 7 with it, where the point takes one draw more.
    for (const double Crossover : {0.0, 1.0}) {
        const int PerChild = Crossover > 0 ? 8 : 7;
        const std::vector<double> D = DrawsFrom(77, 3 * PerChild);
        for (const double Draw : D)
            ASSERT_GT(Draw, 0.0); // a draw of exactly 0 would pass a rate of 0
        P = Population(Fitness, 2);
        SetRandSeed(77);
        BreedPopulation(P, 2, Crossover, 1.0);
        for (std::size_t C = 0; C < 3; ++C) {
            const std::size_t First = C * static_cast<std::size_t>(PerChild) + PerChild - 3;
            EXPECT_EQ(P[C].Genes, (std::vector<double>{D[First], D[First + 2]}))
                << "crossover " << Crossover << ", child " << C;
        }
        EXPECT_EQ(RandSeed(), SeedAfter(77, 3 * PerChild));
    }
}

namespace {

// Breeding by the plain count through the wheel for every pick: the scores are taken in 32-bit
// arithmetic that wraps, as the wheel takes them, so wrapping totals and negative scores are
// rendered too. Crossing every child shows both parents in its genes.
std::vector<std::vector<double>> CountingBreed(const std::vector<TChromosome>& P, int G,
                                               std::uint32_t Seed) {
    std::uint32_t S = Seed;
    auto Next = [&S] {
        S = S * 134775813u + 1u;
        return S;
    };
    std::uint32_t Total = 0;
    for (const auto& C : P)
        if (C.Fitness > 0)
            Total += static_cast<std::uint32_t>(C.Fitness);
    const std::vector<double> Zeros(static_cast<std::size_t>(G), 0.0);
    const std::vector<double>*A = &Zeros, *B = &Zeros;
    auto Spin = [&](const std::vector<double>*& Slot) {
        // round(Seed / 2^32 * Total), halves to even, in exact extended arithmetic.
        const long double Exact =
            static_cast<long double>(Next()) * 0x1p-32L * static_cast<std::int32_t>(Total);
        auto Pick = static_cast<std::int32_t>(std::llrint(Exact));
        const std::int32_t Chosen = SpinWheel(P, Pick);
        if (Chosen >= 0)
            Slot = &P[static_cast<std::size_t>(Chosen)].Genes;
    };
    std::vector<std::vector<double>> Children;
    for (std::size_t I = 0; I < P.size(); ++I) {
        Spin(A);
        Spin(B);
        Next(); // the crossover draw, always passed at rate 1
        const auto Point =
            static_cast<std::size_t>(std::llrint(static_cast<long double>(Next()) * 0x1p-32L * G));
        std::vector<double> Child(*B);
        std::copy_n(A->begin(), Point, Child.begin());
        for (double& Gene : Child) // a rate of 0 mutates only on a seed of exactly 0
            if (Next() == 0)
                Gene = static_cast<double>(Next()) * 0x1p-32;
        Children.push_back(Child);
    }
    return Children;
}

} // namespace

// Picks from large populations and totals are found by a search over running sums: every
// child must still be made of the parents that the count through the wheel reaches.
TEST(Breeding, PicksAreTheMembersTheCountReaches) {
    const std::int32_t Max = std::numeric_limits<std::int32_t>::max();
    std::vector<std::vector<std::int32_t>> Sets = {
        {0},
        {5},
        {0, 0, 0, 7, 0, 0},
        {1023},
        {1024},
        {1025},
        {1000, 23},
        {1000, 24},
        {1000, 25},
        {Max},
        {Max - 1, 1},
        {Max - 1, 2},             // the total wraps
        {Max / 2, Max / 2, 1, 0}, // exactly the 32-bit limit
        {3, -2, 2000, 5},         // a negative score: the count, not the sums, decides
        {Max, Max, Max},
        std::vector<std::int32_t>(3000, 0),
    };
    // Random populations of several sizes and score ranges, zeros and runs of equal sums
    // included.
    TRandom Maker(99);
    for (const std::int32_t Size : {2, 3, 17, 300, 2500})
        for (const std::int32_t Range : {2, 5, 1000, 1 << 20}) {
            std::vector<std::int32_t> F(static_cast<std::size_t>(Size));
            for (auto& V : F)
                V = Maker.Random(3) == 0 ? 0 : Maker.Random(Range);
            Sets.push_back(F);
        }
    for (const auto& F : Sets) {
        auto P = Population(F, 3);
        for (const std::uint32_t Seed : {1u, 4000000000u}) {
            const auto Expected = CountingBreed(P, 3, Seed);
            auto Bred = Population(F, 3);
            TRandom Source(Seed);
            BreedPopulation(Bred, 3, 1.0, 0.0, Source);
            EXPECT_EQ(GenesOf(Bred), Expected) << F.size() << " members, first score " << F[0];
        }
    }
}
