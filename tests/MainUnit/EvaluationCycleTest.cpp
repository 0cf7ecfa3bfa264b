/*
 * Drives an evaluation cycle tick by tick and checks which network is scored, when a generation
 * turns over and when the run stops. A tick moves to the next index; passing the last one breeds a
 * new population, may draw new colours, and then scores network 0. Expected results often come
 * from repeating the random draws from the same seed, by hand or on a twin cycle. Cycles without a
 * source of their own share the process-wide one, so the order of constructing, seeding and
 * ticking matters throughout these tests.
 */
#include "MainUnit/EvaluationCycle.h"
#include "formats/Fingerprint.h"
#include <Quenlor/Breeding.h>
#include <Quenlor/Random.h>

#include "Values.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <vector>

using namespace Headless::Formats;
using namespace MainUnit;

namespace {

// Weights that make a window network answer "100" (red) in every group for positive inputs:
// the first neuron fires (0.1 * 1 >= 0), and of each group only the first output does.
std::vector<double> AllRedWeights() {
    // 29 weights: (4 + 1) x 1 for the hidden neuron and (1 + 1) x 12 for the outputs. Each
    // neuron's threshold comes first, then its input weights.
    std::vector<double> W(29);
    W[0] = 0.0;
    for (int I = 1; I <= 4; ++I)
        W[I] = 1.0;
    for (int J = 0; J < 12; ++J) {
        // The hidden neuron passes on 1, so an output with weight 1 fires at threshold 0.5 and
        // stays off at 2.0. J % 3 == 0 is the first output of a group; the last pair lands in
        // W[27] and W[28].
        W[5 + 2 * J] = J % 3 == 0 ? 0.5 : 2.0;
        W[6 + 2 * J] = 1.0;
    }
    return W;
}

// Options that fail the test when the interval is read.
struct TIntervalMustNotBeRead final : ICycleOptions {
    bool RandomizeColorsChecked() const override { return false; }
    std::int32_t RandomizeColorsInterval() const override {
        // This records a failure without ending the test, so a value must still be returned. 1
        // would mean new colours at each turnover if the cycle used it.
        ADD_FAILURE() << "the interval was read while the box is unchecked";
        return 1;
    }
    bool PerfectScoreChecked() const override { return false; }
};

} // namespace

TEST(EvaluationCycle, CreationBuildsThePopulationFromTheSeed) {
    TEvaluationCycle Cycle(777);
    EXPECT_EQ(Cycle.InitialSeed, 777u);
    ASSERT_EQ(Cycle.Nets.size(), 20u);
    ASSERT_EQ(Cycle.Chromosomes.size(), 20u);
    EXPECT_EQ(Cycle.NumWeights, 29);
    EXPECT_EQ(Cycle.GenerationCount, 0);
    EXPECT_EQ(Cycle.TotalFitness, 0);
    EXPECT_EQ(Cycle.Tag, 0);
    // Red in all four places is the start value, which the tests with AllRedWeights rely on for a
    // perfect score.
    EXPECT_EQ(Cycle.ChosenColors, (TColorQuad{clRed, clRed, clRed, clRed}));

    // The networks draw in index order right after seeding: 20 x 29 integer draws.
    Quenlor::SetRandSeed(777);
    for (const auto& Net : Cycle.Nets)
        for (const double W : WeightsOf(Net))
            EXPECT_EQ(W, static_cast<double>(Quenlor::Random(2) - 1));
    // The genes are still zero because weights are copied into the chromosomes at a turnover, not
    // at creation.
    EXPECT_EQ(Cycle.Chromosomes[19].Genes, std::vector<double>(29, 0.0));
}

TEST(EvaluationCycle, CourseOfTheFirstGeneration) {
    TIntervalMustNotBeRead Options;
    const TColorQuad Chosen{clGreen, clBlue, clYellow, clOlive};

    // The turnover by hand on a twin cycle first (the random source is shared): transfer,
    // breed, load back.
    std::vector<std::vector<double>> Expected;
    {
        // The twin must be finished before the second cycle is created: both draw from the shared
        // source, and constructing the second with seed 31 rewinds it.
        TEvaluationCycle Twin(31);
        Twin.ChosenColors = Chosen;
        // 19 ticks score networks 1 to 19 and stop just short of the turnover, which the next
        // three calls then do by hand.
        for (int N = 1; N <= 19; ++N)
            Twin.Tick(Options);
        // The order is fixed: breeding works on the chromosomes, so they need the networks'
        // weights and fitness first, and the networks get the result last.
        Quenlor::GetChromosomes(Twin.Nets, Twin.Chromosomes, 29);
        Quenlor::BreedPopulation(Twin.Chromosomes, 29);
        Quenlor::PutChromosomes(Twin.Nets, Twin.Chromosomes);
        for (const auto& Net : Twin.Nets)
            Expected.push_back(WeightsOf(Net));
    }

    TEvaluationCycle Cycle(31);
    Cycle.ChosenColors = Chosen;
    for (std::int32_t N = 1; N <= 19; ++N) {
        const TTickReport R = Cycle.Tick(Options);
        EXPECT_EQ(R.ShownIndex, N);
        EXPECT_EQ(R.Index, N);
        EXPECT_FALSE(R.TurnedOver);
        ASSERT_EQ(R.Stop, TStop::None);
    }
    EXPECT_EQ(Cycle.Nets[0].Fitness, 0); // not evaluated before the first turnover
    // Summed before the next tick, since the turnover sets the scores back to 0.
    std::int32_t Sum = 0;
    for (const auto& Net : Cycle.Nets)
        Sum += Net.Fitness;

    const TTickReport R = Cycle.Tick(Options);
    // The shown index is taken before the wrap and the index after it, so the turnover tick
    // reports 20 and 0.
    EXPECT_EQ(R.ShownIndex, 20);
    EXPECT_EQ(R.Index, 0);
    EXPECT_TRUE(R.TurnedOver);
    EXPECT_FALSE(R.ColorsRandomized);
    EXPECT_EQ(Cycle.GenerationCount, 1);
    EXPECT_EQ(Cycle.TotalFitness, Sum);
    // At most 19 x 4, since network 0 had no score in this first generation.
    EXPECT_LE(Cycle.TotalFitness, 76);
    for (std::size_t I = 0; I < 20; ++I)
        EXPECT_EQ(WeightsOf(Cycle.Nets[I]), Expected[I]) << I;
    // Network 0 is left out because the turnover tick has already scored it again.
    for (std::size_t I = 1; I < 20; ++I)
        EXPECT_EQ(Cycle.Nets[I].Fitness, 0) << I;

    // Nets[0] was scored on the turnover tick against the chosen colours.
    std::int32_t Matches = 0;
    // One point for each position where the guessed colour equals the chosen one, so a score runs
    // from 0 to 4.
    for (std::size_t K = 0; K < 4; ++K)
        Matches += Cycle.Guesses[K].Color == Cycle.ChosenColors[K];
    EXPECT_EQ(Cycle.Nets[0].Fitness, Matches);
    EXPECT_EQ(Cycle.Tick(Options).Index, 1);
}

TEST(EvaluationCycle, PerfectNetworkStopsTheRun) {
    TEvaluationCycle Cycle(5);
    // The weights go in after creation, so the draws for the other networks stay those of seed 5.
    // The index starts at 0 and moves before scoring, so network 7 has its turn on the seventh
    // tick.
    Cycle.Nets[7].PutWeights(AllRedWeights());
    TFixedOptions Options;
    for (int N = 1; N < 7; ++N)
        ASSERT_EQ(Cycle.Tick(Options).Stop, TStop::None); // seed 5 has no early solver
    const TTickReport R = Cycle.Tick(Options);
    ASSERT_EQ(R.Index, 7);
    for (const TGuess& G : Cycle.Guesses) {
        EXPECT_EQ(G.Text(), "100");
        EXPECT_EQ(G.Color, clRed);
    }
    EXPECT_EQ(Cycle.Nets[7].Fitness, 4);
    EXPECT_EQ(R.Stop, TStop::OneSolved);
    // The message counts chromosomes from 1, so index 7 is Chromosome8. No turnover has happened
    // yet, hence 0 generations.
    EXPECT_EQ(R.Message, "Chromosome8 found a Solution in 0 generations!");

    // Starting again carries on with the next index.
    EXPECT_EQ(Cycle.Tick(Options).Index, 8);
}

TEST(EvaluationCycle, PerfectOnlyWaitsForAWholePerfectGeneration) {
    TEvaluationCycle Cycle(5);
    Cycle.Nets[7].PutWeights(AllRedWeights());
    TFixedOptions Options;
    Options.PerfectOnly = true;
    // The seventh tick is included: a perfect network alone must not stop the run in this mode.
    for (int N = 1; N <= 7; ++N)
        EXPECT_EQ(Cycle.Tick(Options).Stop, TStop::None);
    EXPECT_EQ(Cycle.Nets[7].Fitness, 4);

    // A total of 80 at the last turnover: the next perfect network stops the run.
    Cycle.TotalFitness = 80;
    Cycle.Nets[8].PutWeights(AllRedWeights());
    const TTickReport R = Cycle.Tick(Options);
    EXPECT_EQ(R.Stop, TStop::AllSolved);
    EXPECT_EQ(R.Message, "ALL Chromosomes found a Solution in 0 generations!");
    // And again for the next one while the total stays 80.
    Cycle.Nets[9].PutWeights(AllRedWeights());
    EXPECT_EQ(Cycle.Tick(Options).Stop, TStop::AllSolved);
}

TEST(EvaluationCycle, StopMessagesCarryIndexPlusOneAndTheRaisedCount) {
    EXPECT_EQ(TEvaluationCycle::SolutionMessage(0, 3),
              "Chromosome1 found a Solution in 3 generations!");
    EXPECT_EQ(TEvaluationCycle::SolutionMessage(19, 1),
              "Chromosome20 found a Solution in 1 generations!");
    // A real run that ends on a turnover tick: Nets[0], and the count already raised.
    bool Found = false;
    // Which seeds end on a turnover tick can't be told beforehand, so seeds are tried in turn
    // until one does.
    for (std::uint32_t Seed = 1; Seed < 400 && !Found; ++Seed) {
        TEvaluationCycle Cycle(Seed);
        Cycle.ChosenColors = {clRed, clRed, clBlue, clRed};
        TFixedOptions Options;
        // 20000 ticks are 1000 generations, a bound for seeds that find no solution.
        for (int N = 0; N < 20000; ++N) {
            const TTickReport R = Cycle.Tick(Options);
            if (R.Stop != TStop::None) {
                if (R.TurnedOver) {
                    Found = true;
                    EXPECT_EQ(R.Index, 0);
                    // The expected text uses the count after the tick, so a message built before
                    // the count was raised would differ by one.
                    EXPECT_EQ(R.Message,
                              TEvaluationCycle::SolutionMessage(0, Cycle.GenerationCount));
                    EXPECT_GE(Cycle.GenerationCount, 1);
                }
                // Any stop ends this seed's run, but just one on a turnover tick sets Found and
                // ends the search.
                break;
            }
        }
    }
    // Without this the test would pass even if the checks inside the loop had never been reached.
    EXPECT_TRUE(Found) << "no run ended on a turnover tick";
}

TEST(EvaluationCycle, ColoursAreRandomizedAtMultiplesOfTheInterval) {
    struct Case {
        std::int32_t Interval;
        std::vector<std::int32_t> Generations;
    };
    const Case Cases[] = {
        {3, {3, 6, 9}},
        {-3, {3, 6, 9}}, // a negative interval acts as its magnitude
        {1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {0, {}}, // "every 0 generations": never
        {10, {10}},
    };
    for (const Case& C : Cases) {
        TEvaluationCycle Cycle(99);
        TFixedOptions Options;
        Options.Randomize = true;
        Options.Interval = C.Interval;
        Options.PerfectOnly = true; // keep the run going
        std::vector<std::int32_t> Seen;
        // 200 ticks make 10 turnovers, which is why the expected lists end at 10 at the latest.
        for (int N = 0; N < 200; ++N) {
            const TColorQuad Before = Cycle.ChosenColors;
            // Taken before the tick, because by its end the breeding may have drawn from the
            // source as well.
            const std::uint32_t Seed = Quenlor::RandSeed();
            const TTickReport R = Cycle.Tick(Options);
            if (R.ColorsRandomized) {
                Seen.push_back(Cycle.GenerationCount);
                // The new colours are the first four draws of the turnover.
                Quenlor::SetRandSeed(Seed);
                TColorQuad Expected = Before;
                RandomizeColors(Expected);
                EXPECT_EQ(Cycle.ChosenColors, Expected);
                // The network of this tick already sees them.
                std::int32_t Matches = 0;
                for (std::size_t K = 0; K < 4; ++K)
                    Matches += Cycle.Guesses[K].Color == Cycle.ChosenColors[K];
                EXPECT_EQ(Cycle.Nets[0].Fitness, Matches);
            }
        }
        EXPECT_EQ(Seen, C.Generations) << "interval " << C.Interval;
    }
}

TEST(EvaluationCycle, SameSeedSameRunOnAnySource) {
    // Source null: the process-wide source. Disturb: the process-wide source draws between
    // ticks, which must not touch a cycle on a source of its own.
    auto Transcript = [](Quenlor::TRandom* Source, bool Disturb) {
        TFixedOptions Options;
        Options.Randomize = true;
        Options.Interval = 2;
        Options.PerfectOnly = true;
        TEvaluationCycle Cycle(2468, Source);
        std::vector<double> Log;
        // 100 generations of 20 ticks, with new colours at each second one, so both colour draws
        // and breeding draws are covered.
        for (int N = 0; N < 2000; ++N) {
            const TTickReport R = Cycle.Tick(Options);
            if (Disturb)
                Quenlor::Random();
            Log.push_back(R.Index);
            Log.push_back(Cycle.Nets[static_cast<std::size_t>(R.Index)].Fitness);
            for (const TColor C : Cycle.ChosenColors)
                Log.push_back(C);
            if (R.TurnedOver)
                Log.push_back(static_cast<double>(Fingerprint(Cycle)));
        }
        EXPECT_EQ(Cycle.GenerationCount, 100);
        for (const auto& Net : Cycle.Nets)
            for (const double W : WeightsOf(Net))
                Log.push_back(W);
        // The final seed also catches a draw too many or too few after the last logged difference
        // could show.
        Log.push_back(Cycle.RandomSource().Seed());
        return Log;
    };
    const std::vector<double> OnDefault = Transcript(nullptr, false);
    EXPECT_EQ(Transcript(nullptr, false), OnDefault);

    // The start seed 1 has no effect, as creating the cycle seeds its source with 2468. Otherwise
    // the log could not match the run on the default source.
    Quenlor::TRandom Own(1);
    // A known start for the process-wide source, so that its position after the run can be worked
    // out below.
    Quenlor::SetRandSeed(31);
    EXPECT_EQ(Transcript(&Own, true), OnDefault);
    Quenlor::TRandom Moved(31);
    // One draw for each of the 2000 disturbed ticks. Had the cycle touched the shared source as
    // well, the two seeds would differ.
    for (int N = 0; N < 2000; ++N)
        Moved.Next();
    EXPECT_EQ(Quenlor::RandSeed(), Moved.Seed()); // only the disturbing draws reached it
}

TEST(EvaluationCycle, SettingsShapeThePopulationTheGenerationAndTheBreeding) {
    // 3 networks of 4 -> 2 -> 12: (4 + 1) x 2 + (2 + 1) x 12 = 46 weights; a generation is 3
    // ticks; the turnover breeds with the settings' rates.
    const TCycleSettings Settings{3, 2, 1.0, 0.5};
    TIntervalMustNotBeRead Options;
    std::vector<std::vector<double>> Expected;
    {
        TEvaluationCycle Twin(404, Settings);
        // Two ticks score networks 1 and 2; a third would turn the generation over, which is done
        // by hand instead.
        Twin.Tick(Options);
        Twin.Tick(Options);
        Quenlor::GetChromosomes(Twin.Nets, Twin.Chromosomes, 46);
        Quenlor::BreedPopulation(Twin.Chromosomes, 46, 1.0, 0.5);
        Quenlor::PutChromosomes(Twin.Nets, Twin.Chromosomes);
        for (const auto& Net : Twin.Nets) {
            // GetWeights fills the vector it is given, so the vector needs its 46 places
            // beforehand.
            std::vector<double> W(46);
            Net.GetWeights(W);
            Expected.push_back(W);
        }
    }

    TEvaluationCycle Cycle(404, Settings);
    ASSERT_EQ(Cycle.Nets.size(), 3u);
    EXPECT_EQ(Cycle.NumWeights, 46);
    EXPECT_EQ(Settings.WeightCount(), 46);
    EXPECT_EQ(Cycle.Nets[0].Layers[0].NumNeurons, 2);
    EXPECT_EQ(Cycle.Nets[0].NumOutputs, 12);
    EXPECT_FALSE(Cycle.Settings.IsDefault());
    // The index starts at 0 and moves before scoring, so the first tick scores network 1 and each
    // third tick comes back to 0.
    const std::int32_t Indices[] = {1, 2, 0, 1, 2, 0, 1};
    for (int N = 1; N <= 7; ++N) {
        const TTickReport R = Cycle.Tick(Options);
        EXPECT_EQ(R.Index, Indices[N - 1]) << "tick " << N;
        EXPECT_EQ(R.TurnedOver, N % 3 == 0) << "tick " << N;
        // Compared right at the first turnover, before the one on tick 6 breeds the weights again.
        if (N == 3)
            for (std::size_t I = 0; I < 3; ++I) {
                std::vector<double> W(46);
                Cycle.Nets[I].GetWeights(W);
                EXPECT_EQ(W, Expected[I]) << I;
            }
    }
    EXPECT_EQ(Cycle.GenerationCount, 2);
}

TEST(EvaluationCycle, PerfectOnlyNeedsFourTimesThePopulation) {
    // One hidden neuron keeps the network at 29 weights, the size AllRedWeights is made for. Just
    // the population differs from the default.
    TEvaluationCycle Cycle(5, TCycleSettings{3, 1, 0.7, 0.05});
    TFixedOptions Options;
    Options.PerfectOnly = true;
    Cycle.Nets[1].PutWeights(AllRedWeights());
    Cycle.Nets[2].PutWeights(AllRedWeights());
    Cycle.TotalFitness = 11; // one short of 4 x 3
    EXPECT_EQ(Cycle.Tick(Options).Stop, TStop::None);
    EXPECT_EQ(Cycle.Nets[1].Fitness, 4);
    // Raised between the two ticks: network 1 was scored at 11 and did not stop the run, and
    // network 2, just as perfect, is now scored at 12 and does.
    Cycle.TotalFitness = 12;
    const TTickReport R = Cycle.Tick(Options);
    EXPECT_EQ(R.Stop, TStop::AllSolved);
    EXPECT_EQ(R.Message, "ALL Chromosomes found a Solution in 0 generations!");
}

TEST(EvaluationCycle, SettingsOutOfRangeAreRefusedBeforeAnyDraw) {
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    // Each row breaks one setting and keeps the others valid, so no other check can cause the
    // refusal. NaN needs its own row because it compares false with both ends of a range.
    const TCycleSettings Bad[] = {
        {1, 1, 0.7, 0.05},    {1001, 1, 0.7, 0.05}, {20, 0, 0.7, 0.05}, {20, 65, 0.7, 0.05},
        {20, 1, -0.01, 0.05}, {20, 1, 1.01, 0.05},  {20, 1, 0.7, NaN},  {20, 1, 0.7, 1.5},
    };
    for (const TCycleSettings& S : Bad) {
        // 10 differs from the constructor's seed 3, so the check below notices seeding as well as
        // drawing before the refusal.
        Quenlor::SetRandSeed(10);
        EXPECT_THROW(TEvaluationCycle(3, S), std::invalid_argument)
            << S.Population << " " << S.Hidden << " " << S.CrossoverRate << " " << S.MutationRate;
        EXPECT_EQ(Quenlor::RandSeed(), 10u);
    }
    // The ends of the ranges are taken.
    for (const TCycleSettings& S : {TCycleSettings{2, 64, 0, 1}, TCycleSettings{1000, 1, 1, 0}})
        EXPECT_NO_THROW(TEvaluationCycle(3, S));
    EXPECT_TRUE(TCycleSettings{}.IsDefault());
    EXPECT_EQ(TCycleSettings{}.WeightCount(), 29);
}
