#include "Quenlor/ExactPower.h"
#include "Quenlor/Logistic.h"
#include "Quenlor/MathPaths.h"

#include <Quenlor/Quenlor.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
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

// A network of full-precision weights, uniform in [-1, 1), on inputs uniform in [0, 1): the sums
// are then inexact in plain double, unlike those of the drawn weights 0 and -1.
void EvaluateUniform(benchmark::State& State, std::int32_t Inputs, std::vector<std::int32_t> Layers,
                     bool Binary) {
    TRandom Source(1);
    TNeuralNet Net(Inputs, Layers, Binary, Source);
    std::mt19937_64 G(20261216);
    std::uniform_real_distribution<double> Weight(-1.0, 1.0), Input(0.0, 1.0);
    std::vector<double> Flat(static_cast<std::size_t>(Net.GetNumberOfWeights()));
    for (double& W : Flat)
        W = Weight(G);
    Net.PutWeights(Flat);
    std::vector<double> In(static_cast<std::size_t>(Inputs));
    for (double& V : In)
        V = Input(G);
    std::vector<double> Out(static_cast<std::size_t>(Net.NumOutputs));
    for (auto _ : State) {
        Net.Evaluate(In, Out);
        benchmark::DoNotOptimize(Out.data());
        benchmark::ClobberMemory();
    }
}

// The logistic of activations uniform in [-50, 50]: the library's (fast path first), the exact
// chain alone and the power alone. The items are activations; the fast path's counter says how
// many of them it sends on to the exact chain.
enum class TLogisticPart { Library, Exact, Power };

void LogisticOf(benchmark::State& State, TLogisticPart Part) {
    std::mt19937_64 G(1);
    std::uniform_real_distribution<double> U(-50.0, 50.0);
    std::vector<double> Activations(4096);
    for (double& A : Activations)
        A = U(G);
    std::int64_t Declined = 0;
    for (auto _ : State) {
        for (const double A : Activations) {
            double Out = 0.0;
            switch (Part) {
            case TLogisticPart::Library:
                Out = Detail::Logistic(A);
                break;
            case TLogisticPart::Exact:
                Out = Detail::LogisticExact(A);
                break;
            case TLogisticPart::Power:
                Out = static_cast<double>(Detail::PowerOfBase(-A).Significand);
                break;
            }
            benchmark::DoNotOptimize(Out);
        }
    }
    if (Part == TLogisticPart::Library) {
        for (const double A : Activations) {
            double Out;
            Declined += !Detail::LogisticLongDouble(A, Out);
        }
        State.counters["declined"] = static_cast<double>(Declined) / Activations.size();
    }
    State.SetItemsProcessed(State.iterations() * static_cast<std::int64_t>(Activations.size()));
}

// A function of Math.h, or the C library's beside it, on arguments uniform in [Low, High]. The
// items are arguments; for the library's, "declined" is the share of them that its quick path
// sends on to the exact one.
void Elementary(benchmark::State& State, double (*Function)(double), bool (*QuickDecides)(double),
                double Low, double High) {
    std::mt19937_64 G(1);
    std::uniform_real_distribution<double> U(Low, High);
    std::vector<double> Arguments(4096);
    for (double& A : Arguments)
        A = U(G);
    for (auto _ : State)
        for (const double A : Arguments)
            benchmark::DoNotOptimize(Function(A));
    if (QuickDecides != nullptr) {
        std::int64_t Declined = 0;
        for (const double A : Arguments)
            Declined += !QuickDecides(A);
        State.counters["declined"] = static_cast<double>(Declined) / Arguments.size();
    }
    State.SetItemsProcessed(State.iterations() * static_cast<std::int64_t>(Arguments.size()));
}

double LibcExp(double X) {
    return std::exp(X);
}
double LibcLog(double X) {
    return std::log(X);
}
double LibcTanh(double X) {
    return std::tanh(X);
}
double LibcSin(double X) {
    return std::sin(X);
}
double LibcCos(double X) {
    return std::cos(X);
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
BENCHMARK_CAPTURE(EvaluateUniform, window_4_1x12_binary, 4, {1, 12}, true);
BENCHMARK_CAPTURE(EvaluateUniform, window_4_1x12_logistic, 4, {1, 12}, false);
BENCHMARK_CAPTURE(EvaluateUniform, large_64_256x256x16_binary, 64, {256, 256, 16}, true);
BENCHMARK_CAPTURE(EvaluateUniform, large_64_256x256x16_logistic, 64, {256, 256, 16}, false);
BENCHMARK_CAPTURE(LogisticOf, library, TLogisticPart::Library);
BENCHMARK_CAPTURE(LogisticOf, exact_chain, TLogisticPart::Exact);
BENCHMARK_CAPTURE(LogisticOf, power, TLogisticPart::Power);
BENCHMARK_CAPTURE(Elementary, exp_library, &Exp, &Detail::QuickExpDecides, -700.0, 700.0);
BENCHMARK_CAPTURE(Elementary, exp_c_library, &LibcExp, nullptr, -700.0, 700.0);
BENCHMARK_CAPTURE(Elementary, log_library, &Log, &Detail::QuickLogDecides, 0x1p-10, 1e6);
BENCHMARK_CAPTURE(Elementary, log_c_library, &LibcLog, nullptr, 0x1p-10, 1e6);
BENCHMARK_CAPTURE(Elementary, tanh_library, &Tanh, &Detail::QuickTanhDecides, -10.0, 10.0);
BENCHMARK_CAPTURE(Elementary, tanh_c_library, &LibcTanh, nullptr, -10.0, 10.0);
BENCHMARK_CAPTURE(Elementary, sin_library, &Sin, &Detail::QuickSinDecides, -10.0, 10.0);
BENCHMARK_CAPTURE(Elementary, sin_c_library, &LibcSin, nullptr, -10.0, 10.0);
BENCHMARK_CAPTURE(Elementary, cos_library, &Cos, &Detail::QuickCosDecides, -10.0, 10.0);
BENCHMARK_CAPTURE(Elementary, cos_c_library, &LibcCos, nullptr, -10.0, 10.0);
BENCHMARK_CAPTURE(Elementary, sin_library_huge, &Sin, &Detail::QuickSinDecides, 1e300, 1e301);
BENCHMARK_CAPTURE(Elementary, sin_c_library_huge, &LibcSin, nullptr, 1e300, 1e301);
BENCHMARK_CAPTURE(Breed, window_20x29, 20, 29);
// Large populations whose scores add up far beyond the totals whose picks are looked up in a
// table.
BENCHMARK_CAPTURE(BreedOwnSource, many_10000x29, 10000, 29)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BreedOwnSource, many_100000x29, 100000, 29)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BreedOwnSource, window_20x29, 20, 29);
BENCHMARK_CAPTURE(BreedIntoOther, window_20x29, 20, 29);
BENCHMARK_CAPTURE(Breed, large_1000x86032, 1000, 64 * 257 + 256 * 257 + 16 * 257)
    ->Unit(benchmark::kMillisecond);
