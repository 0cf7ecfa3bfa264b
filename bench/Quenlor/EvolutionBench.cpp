#include <Quenlor/Quenlor.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <ctime>
#include <vector>

using namespace Quenlor;

namespace {

using TClock = std::chrono::steady_clock;

double Seconds(TClock::time_point From) {
    return std::chrono::duration<double>(TClock::now() - From).count();
}

// The processor time this process has used: on a shared machine it leaves out the time that
// other programs took, which the clock on the wall does not.
double ProcessorSeconds() {
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

// The window's networks: four inputs, layers of 1 and 12 neurons, binary, 20 members.
constexpr std::array<std::int32_t, 2> WindowLayers{1, 12};
constexpr std::int32_t WindowMembers = 20;
constexpr std::int64_t Generations = 200;

// A score of 0 to 4 as the game's: how many of four output groups read a set pattern.
double WindowScore(TNeuralNet& Net) {
    static constexpr std::array<double, 4> In{0.1, 0.4, 0.2, 0.6};
    std::array<double, 12> Out{};
    Net.Evaluate(In, Out);
    int Right = 0;
    for (int C = 0; C < 4; ++C)
        Right += Out[static_cast<std::size_t>(3 * C)] == 1.0 && Out[3 * C + 1] == 0.0 ? 1 : 0;
    return Right;
}

// The loop against the same generations written by hand (score, GetChromosomes,
// BreedPopulation, PutChromosomes), timed side by side in each iteration so that both see the
// same machine; "overhead" is the loop's processor time over the hand-written one's, less 1.
void LoopOverhead(benchmark::State& State) {
    double Hand = 0, Loop = 0;
    const auto ByHand = [] {
        const TPopulation A(4, WindowLayers, true, WindowMembers, 1);
        const std::int32_t G = A.NumGenes();
        std::vector<TNeuralNet> Nets;
        std::vector<TChromosome> Chromosomes;
        for (std::int32_t I = 0; I < A.Size(); ++I) {
            Nets.push_back(A.Network(I));
            Chromosomes.emplace_back(G);
        }
        TRandom Source = A.Source;
        const double Start = ProcessorSeconds();
        for (std::int64_t Generation = 1; Generation <= Generations; ++Generation) {
            for (TNeuralNet& Net : Nets)
                Net.Fitness = static_cast<std::int32_t>(WindowScore(Net));
            if (Generation == Generations)
                break;
            GetChromosomes(Nets, Chromosomes, G);
            BreedPopulation(Chromosomes, G, Source);
            PutChromosomes(Nets, Chromosomes);
        }
        const double Time = ProcessorSeconds() - Start;
        benchmark::DoNotOptimize(Source.Seed());
        return Time;
    };
    const auto ByLoop = [] {
        TPopulation B(4, WindowLayers, true, WindowMembers, 1);
        TEvolutionSettings Settings;
        Settings.MaxGenerations = Generations;
        const double Start = ProcessorSeconds();
        Evolve(B, WindowScore, Settings);
        const double Time = ProcessorSeconds() - Start;
        benchmark::DoNotOptimize(B.Source.Seed());
        return Time;
    };
    bool HandFirst = true;
    for (auto _ : State) {
        // By turns first and second, so that neither gains from what the other left in a cache.
        if (HandFirst) {
            Hand += ByHand();
            Loop += ByLoop();
        } else {
            Loop += ByLoop();
            Hand += ByHand();
        }
        HandFirst = !HandFirst;
    }
    const auto N = static_cast<double>(State.iterations());
    State.counters["hand_us_per_generation"] = 1e6 * Hand / N / Generations;
    State.counters["loop_us_per_generation"] = 1e6 * Loop / N / Generations;
    State.counters["overhead"] = Loop / Hand - 1;
}

// About 10 microseconds of arithmetic that depends on every weight.
double SlowScore(TNeuralNet& Net) {
    std::array<double, 29> W{};
    Net.GetWeights(W);
    double S = 0;
    for (int Round = 0; Round < 2500; ++Round)
        S = S * 0.999 + W[static_cast<std::size_t>(Round % 29)];
    return std::floor(S);
}

// The same evolution on 1 and on 2 threads, timed side by side: "speedup" is the time on 1
// thread over the time on 2, from the fastest iteration of each.
void TwoThreads(benchmark::State& State) {
    constexpr std::int64_t Gens = 20;
    constexpr std::int32_t Members = 100;
    double One = 0, OneBest = 1e9, TwoBest = 1e9;
    for (auto _ : State) {
        TEvolutionSettings Settings;
        Settings.MaxGenerations = Gens;
        for (const std::int32_t Threads : {1, 2}) {
            TPopulation P(4, WindowLayers, true, Members, 1);
            Settings.Threads = Threads;
            const auto Start = TClock::now();
            Evolve(P, SlowScore, Settings);
            const double Time = Seconds(Start);
            if (Threads == 1)
                One += Time;
            (Threads == 1 ? OneBest : TwoBest) = std::min(Threads == 1 ? OneBest : TwoBest, Time);
        }
    }
    const auto N = static_cast<double>(State.iterations());
    State.counters["us_per_member_1_thread"] = 1e6 * One / N / Gens / Members;
    State.counters["speedup"] = OneBest / TwoBest;
}

} // namespace

BENCHMARK(LoopOverhead)->Unit(benchmark::kMillisecond);
BENCHMARK(TwoThreads)->Unit(benchmark::kMillisecond)->UseRealTime();
