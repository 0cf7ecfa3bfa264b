#include <Quenlor/Breeding.h>
#include <Quenlor/Chromosome.h>
#include <Quenlor/Errors.h>
#include <Quenlor/Evolution.h>
#include <Quenlor/NetworkFile.h>

#include "Genes.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace Quenlor;

namespace {

constexpr std::array<std::int32_t, 2> XorLayers{2, 1};

// Squared right answers on XOR: whole scores 0 to 16.
double XorScore(TNeuralNet& Net) {
    constexpr std::array<std::array<double, 3>, 4> Cases{
        {{0, 0, 0}, {0, 1, 1}, {1, 0, 1}, {1, 1, 0}}};
    int Correct = 0;
    for (const auto& C : Cases) {
        const std::array<double, 2> In{C[0], C[1]};
        std::array<double, 1> Out{};
        Net.Evaluate(In, Out);
        Correct += Out[0] == C[2] ? 1 : 0;
    }
    return Correct * Correct;
}

// A real score that depends on every weight, for the operators that take real scores.
double RealScore(TNeuralNet& Net) {
    std::vector<double> W(static_cast<std::size_t>(Net.GetNumberOfWeights()));
    Net.GetWeights(W);
    double S = 0.0;
    for (std::size_t K = 0; K < W.size(); ++K)
        S -=
            (W[K] - 0.25 * static_cast<double>(K % 3)) * (W[K] - 0.25 * static_cast<double>(K % 3));
    return S;
}

std::vector<double> AllWeights(const TPopulation& P) {
    return {P.Genes().begin(), P.Genes().end()};
}

// The one member of P whose genes are Net's weights, or -1 when none or several are.
std::int32_t OnlyMemberWith(const TPopulation& P, const TNeuralNet& Net) {
    std::vector<double> W(static_cast<std::size_t>(Net.GetNumberOfWeights()));
    Net.GetWeights(W);
    std::int32_t Found = -1;
    for (std::int32_t I = 0; I < P.Size(); ++I)
        if (std::ranges::equal(P.GenesOf(I), W)) {
            if (Found >= 0)
                return -1;
            Found = I;
        }
    return Found;
}

TOperators EveryChoice() {
    TOperators Ops;
    Ops.Selection = TSelection::Tournament;
    Ops.TournamentSize = 3;
    Ops.Elitism = 2;
    Ops.Crossover = TCrossover::Uniform;
    Ops.Mutation = TMutation::AddGaussian;
    Ops.MutationRate = 0.2;
    Ops.MutationStep = 0.5;
    return Ops;
}

} // namespace

// The loop with its defaults is the hand-written generation on networks and chromosomes: score,
// GetChromosomes, BreedPopulation, PutChromosomes; the same weights and the same seed after every
// generation.
TEST(Evolution, DefaultsBreedAsTheHandWrittenLoop) {
    struct THand {
        std::vector<TNeuralNet> Nets;
        std::vector<TChromosome> Chromosomes;
        TRandom Source;
        std::int32_t NumGenes() const { return Nets.front().GetNumberOfWeights(); }
    };
    const auto AllWeightsOf = [](const THand& H) {
        std::vector<double> All;
        for (const TNeuralNet& Net : H.Nets) {
            std::vector<double> W(static_cast<std::size_t>(Net.GetNumberOfWeights()));
            Net.GetWeights(W);
            All.insert(All.end(), W.begin(), W.end());
        }
        return All;
    };
    for (const std::uint32_t Seed : {1u, 7u, 123456789u}) {
        TPopulation Loop(2, XorLayers, true, 30, Seed);
        // The networks that TPopulation's constructor drew before its genes were kept in a block.
        THand Hand{{}, {}, TRandom(Seed)};
        for (int I = 0; I < 30; ++I)
            Hand.Nets.emplace_back(2, XorLayers, true, Hand.Source);
        for (int I = 0; I < 30; ++I)
            Hand.Chromosomes.emplace_back(Hand.NumGenes());
        TEvolutionSettings Settings;
        Settings.MaxGenerations = 25;
        int Reports = 0;
        const TEvolutionResult Result =
            Evolve(Loop, XorScore, Settings, [&](const TGenerationReport& R) {
                ++Reports;
                EXPECT_EQ(R.Generation, Reports);
                // The hand loop's generation R.Generation, scored and compared before breeding.
                for (std::size_t I = 0; I < Hand.Nets.size(); ++I)
                    Hand.Nets[I].Fitness = static_cast<std::int32_t>(XorScore(Hand.Nets[I]));
                EXPECT_EQ(AllWeightsOf(Hand), AllWeights(Loop)) << "seed " << Seed;
                EXPECT_EQ(Hand.Source.Seed(), Loop.Source.Seed());
                for (std::size_t I = 0; I < Hand.Nets.size(); ++I)
                    EXPECT_EQ(R.Scores[I], Hand.Nets[I].Fitness);
                if (R.Generation < Settings.MaxGenerations) {
                    const std::int32_t G = Hand.NumGenes();
                    GetChromosomes(Hand.Nets, Hand.Chromosomes, G);
                    BreedPopulation(Hand.Chromosomes, G, Hand.Source);
                    PutChromosomes(Hand.Nets, Hand.Chromosomes);
                }
                return true;
            });
        EXPECT_EQ(Result.Stop, TStopReason::Generations);
        EXPECT_EQ(Reports, 25);
        EXPECT_EQ(Loop.Generation, 24);
    }
}

// The numbers the XOR example printed before it was written on the loop: seed 1 solves in
// generation 48, network 63 (the first network with every case right).
TEST(Evolution, XorSeedOneSolvesAsTheHandWrittenExampleDid) {
    TPopulation P(2, XorLayers, true, 100, 1);
    TEvolutionSettings Settings;
    Settings.TargetScore = 16;
    const TEvolutionResult Result = Evolve(P, XorScore, Settings);
    EXPECT_EQ(Result.Stop, TStopReason::Target);
    EXPECT_EQ(Result.Last.Generation, 48);
    EXPECT_EQ(Result.Last.BestMember, 63);
    EXPECT_EQ(Result.Last.BestScore, 16);
    TNeuralNet Best = P.Network(63);
    EXPECT_EQ(XorScore(Best), 16); // the population is the generation that solved it
}

// Every operator, 1 to 4 threads, per-member and whole-population evaluation: the same bits.
TEST(Evolution, ThreadsAndWholePopulationEvaluationGiveTheSameRun) {
    const auto Run = [](std::int32_t Threads, bool Whole) {
        TPopulation P(3, std::array<std::int32_t, 2>{4, 2}, false, 25, 99);
        TEvolutionSettings Settings;
        Settings.Operators = EveryChoice();
        Settings.Threads = Threads;
        Settings.MaxGenerations = 15;
        std::vector<double> Means;
        const auto Callback = [&](const TGenerationReport& R) {
            Means.push_back(R.MeanScore);
            Means.push_back(R.BestScore);
            Means.push_back(R.BestMember);
            return true;
        };
        if (Whole) {
            const TPopulationFitness All = Wholly(3, {4, 2}, false, RealScore);
            Evolve(P, All, Settings, Callback);
        } else {
            Evolve(P, RealScore, Settings, Callback);
        }
        std::vector<double> State = AllWeights(P);
        State.insert(State.end(), Means.begin(), Means.end());
        State.push_back(P.Source.Seed());
        return State;
    };
    const std::vector<double> One = Run(1, false);
    for (const std::int32_t T : {2, 3, 4})
        EXPECT_EQ(Run(T, false), One) << T << " threads";
    EXPECT_EQ(Run(1, true), One) << "whole-population evaluation";
}

TEST(Evolution, ReportsBestByLowestIndexAndTheMean) {
    TPopulation P(1, std::array<std::int32_t, 1>{1}, true, 5, 3);
    const std::array<double, 5> Given{2.0, 7.5, -1.0, 7.5, 0.25};
    std::size_t Next = 0;
    TEvolutionSettings Settings;
    Settings.Operators.Selection = TSelection::Tournament;
    Settings.MaxGenerations = 1;
    const TEvolutionResult R = Evolve(
        P, [&](TNeuralNet&) { return Given[Next++]; }, Settings);
    EXPECT_EQ(R.Last.BestMember, 1);
    EXPECT_EQ(R.Last.BestScore, 7.5);
    EXPECT_EQ(R.Last.MeanScore, 16.25 / 5); // (2 + 7.5 - 1 + 7.5 + 0.25) / 5
    EXPECT_EQ(R.Stop, TStopReason::Generations);
}

// Stopped by the callback at generation 6, a run goes on from there exactly as a run that was
// never stopped: the population left is generation 6, unbred, with its scores, and the next
// call breeds it first.
TEST(Evolution, AStoppedRunGoesOnAsIfNeverStopped) {
    TEvolutionSettings Settings;
    Settings.Operators = EveryChoice();
    Settings.MaxGenerations = 12;
    TPopulation Whole(3, std::array<std::int32_t, 2>{4, 2}, false, 20, 5);
    Evolve(Whole, RealScore, Settings);

    TPopulation Split(3, std::array<std::int32_t, 2>{4, 2}, false, 20, 5);
    const TEvolutionResult First = Evolve(
        Split, RealScore, Settings, [](const TGenerationReport& R) { return R.Generation < 6; });
    EXPECT_EQ(First.Stop, TStopReason::Callback);
    EXPECT_EQ(First.Last.Generation, 6);
    EXPECT_EQ(Split.Generation, 5);
    EXPECT_EQ(Split.Scores.size(), 20u);
    Settings.MaxGenerations = 6; // generations 7 to 12
    int Calls = 0;
    const TEvolutionResult Rest = Evolve(
        Split,
        [&](TNeuralNet& Net) {
            ++Calls;
            return RealScore(Net);
        },
        Settings);
    EXPECT_EQ(Calls, 6 * 20);
    EXPECT_EQ(Rest.Last.Generation, 12);
    EXPECT_EQ(AllWeights(Split), AllWeights(Whole));
    EXPECT_EQ(Split.Source.Seed(), Whole.Source.Seed());
}

// A fitness function that throws, or a score the operators cannot use, stops the run with one
// error (the lowest member's) and leaves the population as it was before that generation.
TEST(Evolution, BadScoresStopWithThePopulationUnbred) {
    struct TCase {
        std::string Name;
        TSelection Selection;
        std::int32_t Threads;
        std::function<double(std::int32_t Member)> Score; // in generation 3
        std::string Message;
    };
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    const std::vector<TCase> Cases{
        {"throws", TSelection::Roulette, 2,
         [](std::int32_t M) -> double {
             if (M == 4 || M == 11)
                 throw std::runtime_error("member " + std::to_string(M) + " failed");
             return 1;
         },
         "member 4 failed"},
        {"not a number", TSelection::Tournament, 1,
         [&](std::int32_t M) { return M == 6 ? NaN : 1; }, "The score of member 6 is not a number"},
        {"not whole", TSelection::Roulette, 1, [](std::int32_t M) { return M == 2 ? 1.5 : 1; },
         "The score of member 2, 1.5, is not a whole number"},
        {"too large", TSelection::Roulette, 1, [](std::int32_t M) { return M == 9 ? 0x1p31 : 1; },
         "The score of member 9, 2147483648, is not a whole number"},
    };
    for (const TCase& C : Cases) {
        TEvolutionSettings Settings;
        Settings.Operators.Selection = C.Selection;
        Settings.Threads = C.Threads;
        Settings.MaxGenerations = 10;
        // Every gene mutates, so that no two members share genes: the fitness tells members
        // apart by them.
        Settings.Operators.MutationRate = 1.0;
        // The state before generation 3: a run stopped by its callback at generation 3.
        TPopulation Expected(2, XorLayers, true, 12, 8);
        Evolve(Expected, XorScore, Settings,
               [](const TGenerationReport& R) { return R.Generation < 3; });

        TPopulation P(2, XorLayers, true, 12, 8);
        std::int64_t Generation = 1;
        std::vector<std::int32_t> Member(12);
        try {
            Evolve(
                P,
                [&](TNeuralNet& Net) {
                    if (Generation != 3)
                        return XorScore(Net);
                    // The network is the worker's, loaded with a member's genes: the member is
                    // found by them.
                    const std::int32_t M = OnlyMemberWith(P, Net);
                    EXPECT_GE(M, 0) << C.Name << ": genes shared by members";
                    return C.Score(M);
                },
                Settings,
                [&](const TGenerationReport& R) {
                    Generation = R.Generation + 1;
                    return true;
                });
            ADD_FAILURE() << C.Name << ": no error";
        } catch (const std::exception& E) {
            EXPECT_NE(std::string(E.what()).find(C.Message), std::string::npos)
                << C.Name << ": " << E.what();
        }
        EXPECT_EQ(AllWeights(P), AllWeights(Expected)) << C.Name;
        EXPECT_EQ(P.Source.Seed(), Expected.Source.Seed()) << C.Name;
        EXPECT_EQ(P.Generation, 2) << C.Name;
    }
}

TEST(Evolution, RefusesBadSettingsBeforeRunning) {
    struct TCase {
        std::string Name;
        std::function<void(TEvolutionSettings&)> Change;
        std::string Message;
    };
    const std::vector<TCase> Cases{
        {"no threads", [](TEvolutionSettings& S) { S.Threads = 0; }, "thread count"},
        {"no generations", [](TEvolutionSettings& S) { S.MaxGenerations = 0; }, "generation limit"},
        {"target NaN",
         [](TEvolutionSettings& S) { S.TargetScore = std::numeric_limits<double>::quiet_NaN(); },
         "target score"},
        {"crossover rate", [](TEvolutionSettings& S) { S.Operators.CrossoverRate = 1.5; },
         "crossover rate"},
        {"mutation rate", [](TEvolutionSettings& S) { S.Operators.MutationRate = -0.1; },
         "mutation rate"},
        {"tournament 0",
         [](TEvolutionSettings& S) {
             S.Operators.Selection = TSelection::Tournament;
             S.Operators.TournamentSize = 0;
         },
         "tournament size"},
        {"tournament above",
         [](TEvolutionSettings& S) {
             S.Operators.Selection = TSelection::Tournament;
             S.Operators.TournamentSize = 11;
         },
         "tournament size"},
        {"elitism", [](TEvolutionSettings& S) { S.Operators.Elitism = 10; }, "Elitism"},
        {"interval",
         [](TEvolutionSettings& S) {
             S.Operators.Mutation = TMutation::ReplaceRange;
             S.Operators.MutationLow = 1;
             S.Operators.MutationHigh = 1;
         },
         "mutation interval"},
        {"step",
         [](TEvolutionSettings& S) {
             S.Operators.Mutation = TMutation::AddGaussian;
             S.Operators.MutationStep = -1;
         },
         "mutation step"},
    };
    for (const TCase& C : Cases) {
        TPopulation P(2, XorLayers, true, 10, 4);
        const std::vector<double> Before = AllWeights(P);
        TEvolutionSettings Settings;
        C.Change(Settings);
        int Calls = 0;
        try {
            Evolve(
                P,
                [&](TNeuralNet&) {
                    ++Calls;
                    return 1.0;
                },
                Settings);
            ADD_FAILURE() << C.Name << ": accepted";
        } catch (const EInvalidArgument& E) {
            EXPECT_NE(std::string(E.what()).find(C.Message), std::string::npos)
                << C.Name << ": " << E.what();
        }
        EXPECT_EQ(Calls, 0) << C.Name;
        EXPECT_EQ(AllWeights(P), Before) << C.Name;
    }
}

TEST(Evolution, RefusesBadShapes) {
    const std::vector<std::int32_t> None;
    const std::vector<std::int32_t> Zero{2, 0};
    const std::vector<std::int32_t> Good{2, 1};
    EXPECT_THROW(TPopulation(2, None, true, 5, 1), EInvalidArgument);
    EXPECT_THROW(TPopulation(2, Zero, true, 5, 1), EInvalidArgument);
    EXPECT_THROW(TPopulation(0, Good, true, 5, 1), EInvalidArgument);
    EXPECT_THROW(TPopulation(-3, Good, true, 5, 1), EInvalidArgument);
    EXPECT_THROW(TPopulation(2, Good, true, 0, 1), EInvalidArgument);
}

// A population of given networks: theirs are the genes, the seed starts its source, nothing
// is drawn; it evolves as the population whose genes it took.
TEST(Evolution, APopulationOfGivenNetworksEvolvesAsTheOneItCopies) {
    TPopulation Original(2, XorLayers, true, 12, 5, TStart::Uniform(-1.0, 1.0));
    std::vector<TNeuralNet> Nets;
    for (std::int32_t I = 0; I < Original.Size(); ++I)
        Nets.push_back(Original.Network(I));
    SetRandSeed(3);
    TPopulation Copy(std::move(Nets), Original.Source.Seed());
    EXPECT_EQ(RandSeed(), 3u);
    EXPECT_EQ(Copy.Size(), 12);
    EXPECT_EQ(Copy.Generation, 0);
    EXPECT_EQ(AllWeights(Copy), AllWeights(Original));
    TEvolutionSettings S;
    S.MaxGenerations = 15;
    S.Operators = RealValuedOperators();
    Evolve(Original, RealScore, S);
    Evolve(Copy, RealScore, S);
    EXPECT_EQ(AllWeights(Copy), AllWeights(Original));
    EXPECT_EQ(Copy.Source.Seed(), Original.Source.Seed());
    EXPECT_EQ(Copy.Scores, Original.Scores);

    const std::int32_t Wide[] = {3, 1};
    const std::int32_t NoNeurons[] = {0, 1};
    const std::vector<double> Nine(9, 0.0);
    const std::vector<double> Thirteen(13, 0.0);
    const std::vector<double> One(1, 0.0);
    const auto Two = [](TNeuralNet A, TNeuralNet B) {
        std::vector<TNeuralNet> V;
        V.push_back(std::move(A));
        V.push_back(std::move(B));
        return V;
    };
    const std::vector<std::pair<const char*, std::function<void()>>> Refused = {
        {"no network", [] { TPopulation(std::vector<TNeuralNet>(), 1); }},
        {"another layer size",
         [&] {
             TPopulation(
                 Two(MakeNetwork(2, XorLayers, true, Nine), MakeNetwork(2, Wide, true, Thirteen)),
                 1);
         }},
        {"another mode",
         [&] {
             TPopulation(
                 Two(MakeNetwork(2, XorLayers, true, Nine), MakeNetwork(2, XorLayers, false, Nine)),
                 1);
         }},
        {"no inputs",
         [&] {
             const std::int32_t Single[] = {1};
             std::vector<TNeuralNet> V;
             V.push_back(MakeNetwork(0, Single, true, One));
             TPopulation(std::move(V), 1);
         }},
        {"a layer of no neurons",
         [&] {
             std::vector<TNeuralNet> V;
             V.push_back(MakeNetwork(2, NoNeurons, true, One));
             TPopulation(std::move(V), 1);
         }},
    };
    for (const auto& [Name, Call] : Refused)
        EXPECT_THROW(Call(), EInvalidArgument) << Name;
}

// The whole-population evaluation is held to the same rules: a score left unset is refused as
// not a number, and an error leaves the population as it was.
TEST(Evolution, WholePopulationEvaluationRefusesMissingScores) {
    TPopulation P(2, XorLayers, true, 6, 2);
    const std::vector<double> Before = AllWeights(P);
    const TPopulationFitness LeavesOneOut = [](std::span<const double> Genes, std::int32_t G,
                                               std::span<double> Scores) {
        EXPECT_EQ(Genes.size(), Scores.size() * static_cast<std::size_t>(G));
        for (std::size_t I = 0; I < Scores.size(); ++I)
            if (I != 4)
                Scores[I] = 1;
    };
    try {
        Evolve(P, LeavesOneOut, TEvolutionSettings{});
        ADD_FAILURE() << "accepted";
    } catch (const EInvalidArgument& E) {
        EXPECT_STREQ(E.what(), "The score of member 4 is not a number");
    }
    const TPopulationFitness Throws = [](std::span<const double>, std::int32_t, std::span<double>) {
        throw std::runtime_error("no scores today");
    };
    EXPECT_THROW(Evolve(P, Throws, TEvolutionSettings{}), std::runtime_error);
    EXPECT_EQ(AllWeights(P), Before);
    EXPECT_EQ(P.Generation, 0);
}

// Many short generations on more threads than members: workers that wake after their
// generation is over must claim nothing of it, nor of the next one's members twice.
TEST(Evolution, ManyShortGenerationsOnManyThreadsGiveTheSameRun) {
    const auto Run = [](std::int32_t Threads) {
        TPopulation P(2, XorLayers, true, 6, 77);
        TEvolutionSettings Settings;
        Settings.Threads = Threads;
        Settings.MaxGenerations = 2000;
        std::int64_t Calls = 0;
        std::vector<double> Sums;
        Evolve(P, XorScore, Settings, [&](const TGenerationReport& R) {
            ++Calls;
            Sums.push_back(R.MeanScore);
            return true;
        });
        EXPECT_EQ(Calls, 2000);
        std::vector<double> State = AllWeights(P);
        State.insert(State.end(), Sums.begin(), Sums.end());
        return State;
    };
    const std::vector<double> One = Run(1);
    EXPECT_EQ(Run(8), One);
}

// Generations count up to the largest std::int64_t and no further: a population that would pass
// it is refused before anything runs, and one that just reaches it ends there.
TEST(Evolution, GenerationsStopAtTheLargestCount) {
    constexpr std::int64_t Largest = std::numeric_limits<std::int64_t>::max();
    struct TCase {
        std::int64_t Generation, Limit;
        bool Accepted;
    };
    for (const TCase C :
         {TCase{Largest, 1, false}, TCase{Largest - 1, 2, false}, TCase{Largest - 1, 1, true},
          TCase{Largest - 5, 5, true}, TCase{-1, 1, false}, TCase{0, Largest, true}}) {
        TPopulation P(2, XorLayers, true, 10, 4);
        P.Generation = C.Generation;
        const std::vector<double> Before = AllWeights(P);
        TEvolutionSettings Settings;
        Settings.MaxGenerations = C.Limit;
        Settings.TargetScore = C.Limit == Largest ? 0.0 : Settings.TargetScore;
        const std::string Name = std::to_string(C.Generation) + " + " + std::to_string(C.Limit);
        if (!C.Accepted) {
            EXPECT_THROW(Evolve(P, XorScore, Settings), EInvalidArgument) << Name;
            EXPECT_EQ(P.Generation, C.Generation) << Name;
            EXPECT_EQ(AllWeights(P), Before) << Name;
            continue;
        }
        const TEvolutionResult R = Evolve(P, XorScore, Settings);
        const std::int64_t Evaluated = C.Limit == Largest ? 1 : C.Limit;
        EXPECT_EQ(R.Last.Generation, C.Generation + Evaluated) << Name;
        EXPECT_EQ(P.Generation, C.Generation + Evaluated - 1) << Name;
    }
}

// In a child process: 1000 threads under a 2 GiB address-space limit. 0 when Evolve threw the
// error it should, with the population untouched.
int EvolveWithoutRoomForThreads() {
    const rlimit Limit{std::size_t{2} << 30, std::size_t{2} << 30};
    if (setrlimit(RLIMIT_AS, &Limit) != 0)
        return 3;
    TPopulation P(2, XorLayers, true, 1000, 4);
    const std::vector<double> Before = AllWeights(P);
    TEvolutionSettings Settings;
    Settings.Threads = 1000;
    try {
        Evolve(P, XorScore, Settings);
    } catch (const std::runtime_error& E) {
        const std::string What = E.what();
        return What.find("cannot start worker thread") != std::string::npos &&
                       AllWeights(P) == Before && P.Generation == 0
                   ? 0
                   : 2;
    }
    return 1;
}

// Worker threads that cannot start (too little address space for their stacks) end in an error
// that names the cause, with the population untouched, instead of ending the process.
TEST(Evolution, ThreadsThatCannotStartGiveAnError) {
    QUENLOR_SKIP_UNDER_ADDRESS_LIMITS_THAT_CANNOT_BIND();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(EvolveWithoutRoomForThreads()), ::testing::ExitedWithCode(0), "");
}

// N generations, saved, loaded and evolved M more, are the run of N + M generations, whatever
// the fitness function does (here it counts its calls into the score, which a second scoring of
// the saved generation would change); a population file keeps the scores.
TEST(Evolution, SavedGenerationsGoOnExactly) {
    const std::string Path = testing::TempDir() + "quenlor-goes-on.txt";
    for (const bool Tournament : {false, true}) {
        TEvolutionSettings Settings;
        if (Tournament)
            Settings.Operators = EveryChoice();
        const auto Counting = [](int& Calls) {
            return [&Calls](TNeuralNet& Net) { return XorScore(Net) + (++Calls % 3); };
        };
        int WholeCalls = 0, SplitCalls = 0;
        TPopulation Whole(2, XorLayers, true, 30, 9);
        Settings.MaxGenerations = 40;
        const TEvolutionResult All = Evolve(Whole, Counting(WholeCalls), Settings);

        TPopulation First(2, XorLayers, true, 30, 9);
        Settings.MaxGenerations = 25;
        Evolve(First, Counting(SplitCalls), Settings);
        SavePopulation(First, Path);
        TPopulation Loaded = LoadPopulation(Path);
        EXPECT_EQ(Loaded.Scores, First.Scores);
        Settings.MaxGenerations = 15;
        const TEvolutionResult Rest = Evolve(Loaded, Counting(SplitCalls), Settings);
        EXPECT_EQ(Rest.Last.Generation, All.Last.Generation) << Tournament;
        EXPECT_EQ(Rest.Last.MeanScore, All.Last.MeanScore) << Tournament;
        EXPECT_EQ(SplitCalls, WholeCalls) << Tournament;
        EXPECT_EQ(AllWeights(Loaded), AllWeights(Whole)) << Tournament;
        EXPECT_EQ(Loaded.Scores, Whole.Scores) << Tournament;
        EXPECT_EQ(Loaded.Source.Seed(), Whole.Source.Seed()) << Tournament;
        EXPECT_EQ(Loaded.Generation, Whole.Generation) << Tournament;
    }
    std::remove(Path.c_str());
}

// A population's start: the rule's weights, or each weight drawn after building, member by
// member in flat order, from the same source; written out here with the draws themselves.
TEST(Evolution, StartsDrawEveryWeightFromThePopulationsSource) {
    const std::array<std::int32_t, 2> Layers{6, 1};
    for (const TStart& Start : {TStart::Uniform(-1.0, 1.0), TStart::Uniform(0.25, 0.5),
                                TStart::Gaussian(0.5), TStart::Gaussian(0.0)}) {
        const TPopulation P(5, Layers, true, 7, 123, Start);
        TRandom Source(123);
        std::vector<TNeuralNet> Built;
        for (int I = 0; I < 7; ++I)
            Built.emplace_back(5, Layers, true, Source); // the rule's draws come first
        std::vector<double> Expected;
        for (std::size_t K = 0; K < 7 * 43; ++K) {
            if (Start.Kind == TStart::TKind::Uniform) {
                const double U = Source.Random();
                Expected.push_back(Start.Low + U * (Start.High - Start.Low));
            } else {
                double Sum = 0.0;
                for (int J = 0; J < 12; ++J)
                    Sum += Source.Random();
                Expected.push_back(Start.Deviation * (Sum - 6.0));
            }
        }
        EXPECT_EQ(AllWeights(P), Expected);
        EXPECT_EQ(P.Source.Seed(), Source.Seed());
        for (const double W : AllWeights(P)) {
            if (Start.Kind == TStart::TKind::Uniform) {
                EXPECT_TRUE(W >= Start.Low && W < Start.High) << W;
            }
        }
    }
    // The rule is the default, and the networks are those built one after the other.
    const TPopulation Rule(5, Layers, true, 3, 9, TStart::Rule());
    EXPECT_EQ(AllWeights(Rule), AllWeights(TPopulation(5, Layers, true, 3, 9)));
    for (const double W : AllWeights(Rule))
        EXPECT_TRUE(W == -1.0 || W == 0.0) << W;

    for (const TStart& Bad :
         {TStart::Uniform(1.0, 1.0), TStart::Uniform(0.0, std::numeric_limits<double>::infinity()),
          TStart::Gaussian(-0.5), TStart::Gaussian(std::numeric_limits<double>::quiet_NaN())})
        EXPECT_THROW(TPopulation(5, Layers, true, 3, 9, Bad), EInvalidArgument);
}

TEST(Evolution, GenesGivenReplaceEveryMembersAndRefuseWhatDoesNotFit) {
    TPopulation P(2, XorLayers, true, 4, 3);
    TEvolutionSettings Two;
    Two.MaxGenerations = 2;
    Evolve(P, XorScore, Two);
    ASSERT_FALSE(P.Scores.empty());
    std::vector<double> Genes(4 * 9);
    for (std::size_t K = 0; K < Genes.size(); ++K)
        Genes[K] = static_cast<double>(K) / 8 - 2;
    P.PutGenes(Genes);
    EXPECT_EQ(AllWeights(P), Genes);
    EXPECT_TRUE(P.Scores.empty());
    Genes.pop_back();
    EXPECT_THROW(P.PutGenes(Genes), EInvalidArgument);
    Genes.push_back(std::numeric_limits<double>::infinity());
    EXPECT_THROW(P.PutGenes(Genes), EInvalidArgument);
    EXPECT_EQ(AllWeights(P)[35], 35.0 / 8 - 2);
}

// The game's named operators are the plain breeding of every earlier run; the real-valued ones
// take fractional scores, which the game's roulette refuses.
TEST(Evolution, NamedOperators) {
    EXPECT_TRUE(IsPlainBreeding(GameOperators()));
    EXPECT_FALSE(IsPlainBreeding(RealValuedOperators()));
    const auto Fraction = [](TNeuralNet& Net) { return XorScore(Net) / 4; };
    TEvolutionSettings Settings;
    Settings.Operators = RealValuedOperators();
    Settings.MaxGenerations = 5;
    TPopulation P(2, XorLayers, true, 20, 4, TStart::Uniform(-1.0, 1.0));
    EXPECT_EQ(Evolve(P, Fraction, Settings).Last.Generation, 5);
    Settings.Operators = GameOperators();
    EXPECT_THROW(Evolve(P, Fraction, Settings), EInvalidArgument);
}

// A member is a row of the population's block: its genes, and the network that Network builds of
// them, a copy of its own.
TEST(Evolution, AMembersGenesAndNetworkComeFromThePopulationsBlock) {
    const std::array<std::int32_t, 2> Layers{4, 2};
    TPopulation P(3, Layers, false, 6, 11, TStart::Uniform(-1.0, 1.0));
    const auto G = static_cast<std::size_t>(P.NumGenes());
    ASSERT_EQ(G, 26u);
    ASSERT_EQ(P.Genes().size(), 6 * G);
    EXPECT_EQ((std::vector<std::int32_t>{4, 2}), P.LayerSizes());
    EXPECT_EQ(P.NumInputs(), 3);
    EXPECT_FALSE(P.BinaryOutput());
    // Scored once with the roulette: each member's Fitness is its whole score.
    TEvolutionSettings One;
    One.MaxGenerations = 1;
    const auto ByFirstWeight = [](TNeuralNet& Net) {
        std::vector<double> W(static_cast<std::size_t>(Net.GetNumberOfWeights()));
        Net.GetWeights(W);
        return std::floor(W[0] * 10);
    };
    Evolve(P, ByFirstWeight, One);
    for (std::int32_t I = 0; I < P.Size(); ++I) {
        const std::span<const double> Row = P.GenesOf(I);
        EXPECT_EQ(Row.data(), P.Genes().data() + static_cast<std::size_t>(I) * G);
        EXPECT_EQ(Row.size(), G);
        TNeuralNet Net = P.Network(I);
        EXPECT_EQ(Net.NumInputs, 3);
        EXPECT_EQ(Net.NumOutputs, 2);
        EXPECT_FALSE(Net.BinaryOutput);
        std::vector<double> W(G);
        Net.GetWeights(W);
        EXPECT_TRUE(std::ranges::equal(W, Row)) << I;
        EXPECT_EQ(Net.Fitness, std::floor(Row[0] * 10)) << I;
        EXPECT_EQ(Net.Fitness, P.Fitness[static_cast<std::size_t>(I)]) << I;
        // A change to the copy stays there.
        W.assign(G, 0.5);
        Net.PutWeights(W);
        EXPECT_NE(P.GenesOf(I)[0], 0.5);
    }
    for (const std::int32_t Outside : {-1, 6, std::numeric_limits<std::int32_t>::max()}) {
        EXPECT_THROW(static_cast<void>(P.GenesOf(Outside)), std::out_of_range) << Outside;
        EXPECT_THROW(static_cast<void>(P.Network(Outside)), std::out_of_range) << Outside;
    }
}

// What a per-member fitness does to the network it is lent stays with that network: the member's
// genes are the population's.
TEST(Evolution, AFitnessThatChangesItsNetworkChangesNoMember) {
    for (const std::int32_t Threads : {1, 2}) {
        TPopulation P(2, XorLayers, true, 8, 21, TStart::Uniform(-1.0, 1.0));
        const std::vector<double> Before = AllWeights(P);
        TEvolutionSettings One;
        One.MaxGenerations = 1;
        One.Threads = Threads;
        std::vector<double> Seen(8 * 9);
        std::mutex Lock;
        Evolve(
            P,
            [&](TNeuralNet& Net) {
                std::vector<double> W(9);
                Net.GetWeights(W);
                const std::int32_t M = OnlyMemberWith(P, Net);
                EXPECT_GE(M, 0);
                {
                    const std::lock_guard Held(Lock);
                    if (M >= 0)
                        std::ranges::copy(W, Seen.begin() + M * 9);
                }
                Net.PutWeights(std::vector<double>(9, 7.0));
                return 1.0;
            },
            One);
        EXPECT_EQ(AllWeights(P), Before) << Threads;
        // Every member was scored on its own genes, not on what a member before it left.
        EXPECT_EQ(Seen, Before) << Threads;
    }
}

// A population made of a block of genes takes it as it is and draws nothing; a block that is not
// a whole number of members of the shape, or holds a value that is not finite, is refused.
TEST(Evolution, APopulationOfAGeneBlockTakesItOrRefusesIt) {
    const TPopulation Drawn(2, XorLayers, true, 5, 17, TStart::Gaussian(1.0));
    const std::vector<double> Block = AllWeights(Drawn);
    SetRandSeed(3);
    TPopulation Made(2, XorLayers, true, Block, 17);
    EXPECT_EQ(RandSeed(), 3u);
    EXPECT_EQ(Made.Size(), 5);
    EXPECT_EQ(AllWeights(Made), Block);
    EXPECT_EQ(Made.Fitness, std::vector<std::int32_t>(5, 0));
    EXPECT_EQ(Made.Source.Seed(), 17u);

    const double Inf = std::numeric_limits<double>::infinity();
    const std::int32_t None[] = {0};
    const std::vector<std::pair<const char*, std::function<void()>>> Refused = {
        {"no genes", [] { TPopulation(2, XorLayers, true, std::vector<double>(), 1); }},
        {"part of a member", [] { TPopulation(2, XorLayers, true, std::vector<double>(10), 1); }},
        {"a value not finite",
         [&] {
             std::vector<double> Bad = Block;
             Bad[40] = -Inf;
             TPopulation(2, XorLayers, true, std::move(Bad), 1);
         }},
        {"no inputs", [&] { TPopulation(0, XorLayers, true, Block, 1); }},
        {"a layer of no neurons", [&] { TPopulation(2, None, true, Block, 1); }},
    };
    for (const auto& [Name, Call] : Refused)
        EXPECT_THROW(Call(), EInvalidArgument) << Name;
}
