// The library computes the same bits whatever floating-point settings its caller left behind
// (rounding mode, flushing of subnormals, the x87's precision, unmasked exceptions), and gives
// the caller's settings back.
#include "Quenlor/FloatSettings.h"

#include <Quenlor/Arithmetic.h>
#include <Quenlor/Breeding.h>
#include <Quenlor/Chromosome.h>
#include <Quenlor/Evolution.h>
#include <Quenlor/NetworkFile.h>
#include <Quenlor/NeuralNet.h>
#include <Quenlor/Operators.h>
#include <Quenlor/Population.h>
#include <Quenlor/Random.h>

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cfenv>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <fpu_control.h>
#include <xmmintrin.h>
#endif

using namespace Quenlor;

namespace {

// Everything the library computes with doubles or extended numbers, as bits: logistic and
// binary networks with full-precision weights (sums near subnormal and huge too, subnormal
// weights), the draws of
// the starts and operators, a real-valued evolution's reports, decimal weights read from a file
// and the rounding of halves.
std::vector<std::uint64_t> Computed(bool WithRound = true) {
    std::vector<std::uint64_t> Bits;
    const auto Put = [&Bits](double X) { Bits.push_back(std::bit_cast<std::uint64_t>(X)); };
    TRandom Source(2024);
    for (const bool Binary : {false, true}) {
        const std::int32_t Sizes[] = {16, 9, 4};
        TNeuralNet Net(7, Sizes, Binary, Source);
        std::vector<double> Weights(static_cast<std::size_t>(Net.GetNumberOfWeights()));
        for (double& W : Weights)
            W = UniformDraw(-3.0, 3.0, Source);
        Net.PutWeights(Weights);
        for (const double Scale : {1.0, 1e-300, 1e300, 700.0}) {
            std::vector<double> In(7), Out(4);
            for (int K = 0; K < 40; ++K) {
                for (double& X : In)
                    X = GaussianDraw(Scale, Source);
                Net.Evaluate(In, Out);
                for (const double Y : Out)
                    Put(Y);
            }
        }
    }
    {
        // Subnormal weights behind inputs of 1: a threshold of 2^-1070 that a sum of 2^-1071
        // does not reach, unless subnormals are taken for zeros.
        const std::int32_t Sizes[] = {2};
        TNeuralNet Net(2, Sizes, true, Source);
        const double Weights[] = {0x1p-1070, 0x1p-1071, 0.0, -0x1p-1072, 0x1p-1073, -0x1p-1073};
        Net.PutWeights(Weights);
        const double In[] = {1.0, 1.0};
        double Out[2];
        Net.Evaluate(In, Out);
        Put(Out[0]);
        Put(Out[1]);
    }
    {
        // One-input threshold neurons behind a binary one compare a subnormal product with a
        // subnormal threshold: four side by side, then one alone.
        const std::int32_t Sizes[] = {1, 5};
        TNeuralNet Net(1, Sizes, true, Source);
        const double Weights[] = {-1.0,       1.0,        0x1p-1072, 0x1p-1073,
                                  0x1p-1073,  0x1p-1072,  0x1p-1074, 0x1p-1074,
                                  -0x1p-1074, -0x1p-1073, 0x1p-1072, 0x1p-1073};
        Net.PutWeights(Weights);
        for (const double X : {1.0, 0.0}) {
            const double In[] = {X};
            double Out[5];
            Net.Evaluate(In, Out);
            for (const double Y : Out)
                Put(Y);
        }
    }
    // Draws of subnormal size, which flushing would make zeros.
    for (int K = 0; K < 8; ++K) {
        Put(GaussianDraw(0x1p-1060, Source));
        Put(UniformDraw(-0x1p-1062, 0x1p-1062, Source));
    }
    const std::int32_t Sizes[] = {3, 1};
    TPopulation Population(2, Sizes, false, 12, 77, TStart::Gaussian(0.7));
    TEvolutionSettings Settings;
    Settings.Operators = RealValuedOperators();
    Settings.MaxGenerations = 6;
    // Whole scores: the fitness is the caller's code, computing in the caller's settings.
    const TFitnessFunction Fitness = [](TNeuralNet& Net) {
        double Score = 0.0;
        const double Cases[4][3] = {{0, 0, 0}, {0, 1, 1}, {1, 0, 1}, {1, 1, 0}};
        for (const auto& Case : Cases) {
            double Out = 0.0;
            Net.Evaluate(std::span<const double>(Case, 2), std::span<double>(&Out, 1));
            Score += (Out > 0.5) == (Case[2] > 0.5) ? 1.0 : 0.0;
        }
        return Score;
    };
    Evolve(Population, Fitness, Settings, [&Put](const TGenerationReport& Report) {
        Put(Report.BestScore);
        Put(Report.MeanScore);
        return true;
    });
    for (const TGenerationRecord& Line : Population.Record) {
        Put(Line.Mean);
        Put(Line.Spread);
    }
    for (const double W : Population.Genes())
        Put(W);
    const TNeuralNet Read =
        NetworkFromText("quenlor-network 1\ninputs 2\nlayers 1 1\nmode binary\nweights 3\n0.1 "
                        "2.2250738585072011e-308 -7.3e-310\nend\n",
                        "decimal");
    std::vector<double> Weights(3);
    Read.GetWeights(Weights);
    for (const double W : Weights)
        Put(W);
    // Chromosomes bred by the plain rates, whose conversions to seed limits are inexact.
    std::vector<TChromosome> Members;
    for (int K = 0; K < 6; ++K)
        Members.emplace_back(5);
    for (TChromosome& C : Members) {
        for (double& G : C.Genes)
            G = UniformDraw(-2.0, 2.0, Source);
        C.Fitness = static_cast<std::int32_t>(Source.Random(9));
    }
    BreedPopulation(Members, 5, 0.7, 0.3, Source);
    for (const TChromosome& C : Members)
        for (const double G : C.Genes)
            Put(G);
    // Draws across the whole range, and a record of extreme scores: sums past the largest
    // double, a spread of about it.
    for (int K = 0; K < 4; ++K)
        Put(UniformDraw(-1e308, 1e308, Source));
    TPopulation Extremes(1, std::array<std::int32_t, 1>{1}, false, 6, 3);
    std::int32_t Next = 0;
    Evolve(
        Extremes, [&Next](TNeuralNet&) { return Next++ % 2 == 0 ? 1e308 : -0x1p-1074; }, Settings);
    for (const TGenerationRecord& Line : Extremes.Record) {
        Put(Line.Mean);
        Put(Line.Spread);
    }
    if (WithRound)
        for (const long double X : {0.5L, 1.5L, 2.5L, -2.5L, 2.4L, 2.6L, -2.6L})
            Bits.push_back(static_cast<std::uint64_t>(Round(X)));
    return Bits;
}

// Everything a caller may have changed, read back as bytes to see that it was given back.
std::vector<unsigned char> CallerSettings() {
    std::vector<unsigned char> Bytes;
    const auto Add = [&Bytes](const auto& Value) {
        const auto* First = reinterpret_cast<const unsigned char*>(&Value);
        Bytes.insert(Bytes.end(), First, First + sizeof Value);
    };
    // Only the control bits: the status flags are the computation's to raise.
#if defined(__x86_64__) || defined(__i386__)
    Add(_mm_getcsr() & ~0x3Fu);
    fpu_control_t Word;
    _FPU_GETCW(Word);
    Add(Word);
#elif defined(__aarch64__)
    std::uint64_t Control;
    __asm__ volatile("mrs %0, fpcr" : "=r"(Control));
    Add(Control);
#else
    Add(std::fegetround());
#endif
    return Bytes;
}

struct TCallerSetting {
    const char* Name;
    std::function<void()> Set;
};

std::vector<TCallerSetting> CallerSettingsToTry() {
    std::vector<TCallerSetting> Settings = {
        {"rounding downward", [] { std::fesetround(FE_DOWNWARD); }},
        {"rounding upward", [] { std::fesetround(FE_UPWARD); }},
        {"rounding toward zero", [] { std::fesetround(FE_TOWARDZERO); }},
        // Traps on, where the library's own steps may overflow or divide by zero.
        {"exceptions unmasked",
         [] {
             std::feclearexcept(FE_ALL_EXCEPT);
             feenableexcept(FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW);
         }},
    };
#if defined(__x86_64__) || defined(__i386__)
    Settings.push_back(
        {"flush to zero, denormals are zero", [] { _mm_setcsr(_mm_getcsr() | 0x8040); }});
    Settings.push_back({"x87 rounding to doubles", [] {
                            fpu_control_t Word;
                            _FPU_GETCW(Word);
                            Word = (Word & ~_FPU_EXTENDED) | _FPU_DOUBLE;
                            _FPU_SETCW(Word);
                        }});
    Settings.push_back({"x87 rounding to singles", [] {
                            fpu_control_t Word;
                            _FPU_GETCW(Word);
                            Word = (Word & ~_FPU_EXTENDED) | _FPU_SINGLE;
                            _FPU_SETCW(Word);
                        }});
#elif defined(__aarch64__)
    Settings.push_back({"flush to zero", [] {
                            std::uint64_t Control;
                            __asm__ volatile("mrs %0, fpcr" : "=r"(Control));
                            Control |= std::uint64_t{1} << 24;
                            __asm__ volatile("msr fpcr, %0" : : "r"(Control));
                        }});
#endif
    return Settings;
}

// The results under a caller's setting, and the settings found on return, with the process's
// defaults put back whatever happened.
std::vector<std::uint64_t> ComputedUnder(const TCallerSetting& Setting,
                                         std::vector<unsigned char>* Returned = nullptr,
                                         bool WithRound = true) {
    std::fenv_t Default;
    std::fegetenv(&Default);
    Setting.Set();
    const std::vector<unsigned char> Before = CallerSettings();
    std::vector<std::uint64_t> Bits;
    try {
        Bits = Computed(WithRound);
    } catch (...) {
        std::fesetenv(&Default);
        throw;
    }
    if (Returned != nullptr)
        *Returned = CallerSettings();
    const bool Same = Returned == nullptr || *Returned == Before;
    std::fesetenv(&Default);
    if (!Same)
        Returned->clear();
    return Bits;
}

TEST(FloatSettings, TheCallersSettingsChangeNoResultAndAreGivenBack) {
    const std::vector<std::uint64_t> Expected = Computed();
    for (const TCallerSetting& Setting : CallerSettingsToTry()) {
        std::vector<unsigned char> Returned;
        EXPECT_EQ(ComputedUnder(Setting, &Returned), Expected) << Setting.Name;
        EXPECT_FALSE(Returned.empty())
            << Setting.Name << ": the caller's settings were not given back";
    }
    EXPECT_EQ(Computed(), Expected);
}

// Every exception unmasked, inexact and invalid included: nothing the library computes traps
// (only Round, an inline step of the caller's own code, converts inexactly in the caller's
// settings and is left out).
TEST(FloatSettings, NoLibraryStepTrapsWithEveryExceptionUnmasked) {
    const std::vector<std::uint64_t> Expected = Computed(false);
    const TCallerSetting Every = {"every exception unmasked", [] {
                                      std::feclearexcept(FE_ALL_EXCEPT);
                                      feenableexcept(FE_ALL_EXCEPT);
                                  }};
    std::vector<unsigned char> Returned;
    EXPECT_EQ(ComputedUnder(Every, &Returned, false), Expected);
    EXPECT_FALSE(Returned.empty()) << "the caller's settings were not given back";
}

// Without the guard the same settings do change results: the cases above can tell.
TEST(FloatSettings, WithoutTheGuardTheCallersSettingsShow) {
    const std::vector<std::uint64_t> Expected = Computed();
    Detail::GuardFloatSettings = false;
    std::vector<std::string> Unchanged;
    for (const TCallerSetting& Setting : CallerSettingsToTry()) {
        if (std::string(Setting.Name) == "exceptions unmasked")
            continue; // it would stop the process, not change a result
        if (ComputedUnder(Setting) == Expected)
            Unchanged.emplace_back(Setting.Name);
    }
    Detail::GuardFloatSettings = true;
    EXPECT_TRUE(Unchanged.empty()) << Unchanged.front();
}

} // namespace
