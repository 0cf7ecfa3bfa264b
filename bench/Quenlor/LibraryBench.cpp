#include <Quenlor/Quenlor.h>

#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

using namespace Quenlor;

namespace {

std::vector<TChromosome> MakePopulation(std::size_t N, std::int32_t G) {
    std::vector<TChromosome> P;
    for (std::size_t I = 0; I < N; ++I) {
        P.emplace_back(G);
        for (double& Gene : P.back().Genes)
            Gene = Random();
    }
    return P;
}

void EvaluateNet(benchmark::State& State, std::int32_t Inputs, std::vector<std::int32_t> Layers,
                 bool Binary) {
    SetRandSeed(1);
    TNeuralNet Net(Inputs, Layers, Binary);
    std::vector<double> In(static_cast<std::size_t>(Inputs));
    for (double& V : In)
        V = Random();
    std::vector<double> Out(static_cast<std::size_t>(Net.NumOutputs));
    for (auto _ : State) {
        Net.Evaluate(In, Out);
        benchmark::DoNotOptimize(Out.data());
        benchmark::ClobberMemory();
    }
}

void Breed(benchmark::State& State, std::size_t N, std::int32_t G) {
    SetRandSeed(1);
    auto P = MakePopulation(N, G);
    std::int32_t F = 0;
    for (auto _ : State) {
        // Scores as a run leaves them: 0 to 4.
        for (auto& C : P)
            C.Fitness = (F++ % 5);
        BreedPopulation(P, G);
        benchmark::ClobberMemory();
    }
}

// The same on a source the caller owns, as each run of a study breeds.
void BreedOwnSource(benchmark::State& State, std::size_t N, std::int32_t G) {
    SetRandSeed(1);
    auto P = MakePopulation(N, G);
    TRandom Source(1);
    std::int32_t F = 0;
    for (auto _ : State) {
        for (auto& C : P)
            C.Fitness = (F++ % 5);
        BreedPopulation(P, G, Source);
        benchmark::ClobberMemory();
    }
}

// Into a second population that then changes places with the first, as the game breeds:
// nothing is copied back.
void BreedIntoOther(benchmark::State& State, std::size_t N, std::int32_t G) {
    SetRandSeed(1);
    auto P = MakePopulation(N, G);
    auto Q = MakePopulation(N, G);
    TRandom Source(1);
    std::int32_t F = 0;
    for (auto _ : State) {
        for (auto& C : P)
            C.Fitness = (F++ % 5);
        BreedPopulation(P, Q, G, CrossoverRate, MutationRate, Source);
        std::swap(P, Q);
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK_CAPTURE(EvaluateNet, window_4_1x12_binary, 4, {1, 12}, true);
BENCHMARK_CAPTURE(EvaluateNet, large_64_256x256x16_binary, 64, {256, 256, 16}, true);
BENCHMARK_CAPTURE(EvaluateNet, large_64_256x256x16_logistic, 64, {256, 256, 16}, false);
BENCHMARK_CAPTURE(Breed, window_20x29, 20, 29);
BENCHMARK_CAPTURE(BreedOwnSource, window_20x29, 20, 29);
BENCHMARK_CAPTURE(BreedIntoOther, window_20x29, 20, 29);
BENCHMARK_CAPTURE(Breed, large_1000x86032, 1000, 64 * 257 + 256 * 257 + 16 * 257)
    ->Unit(benchmark::kMillisecond);
