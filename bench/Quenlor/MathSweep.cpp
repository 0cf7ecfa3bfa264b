// A long run of Exp, Log, Tanh, Sin and Cos against MPFR, far beyond what the tests take:
// quenlor-math-sweep [MILLIONS] [SEED] compares MILLIONS million arguments (default 100), spread
// over the functions and their ranges, and prints the counts and the time taken; it exits with
// status 1 on any difference. Every 64th argument also goes through the exact path alone and
// through the quick path with Dekker's products (where the processor fuses multiply-adds).
// "not_by_quick_path" counts the arguments its quick path leaves to the exact path or that are
// answered before it (exp near 0, tanh near 0 and beyond 19.1, sin and cos near 0).
#include "MpfrMath.h"
#include "Quenlor/MathPaths.h"

#include <Quenlor/Math.h>

#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

using namespace Quenlor;

// |X| with a binary exponent uniform in [Low, High] and a random significand.
double Magnitude(std::mt19937_64& G, int Low, int High) {
    const auto E =
        static_cast<std::uint64_t>(std::uniform_int_distribution<int>(Low + 1023, High + 1023)(G));
    return std::bit_cast<double>(E << 52 | (G() & ((std::uint64_t{1} << 52) - 1)));
}

double Uniform(std::mt19937_64& G, double Low, double High) {
    return std::uniform_real_distribution<double>(Low, High)(G);
}

// The K-th argument: each function in turn, over the ranges the tests cover.
double Argument(std::mt19937_64& G, TMathFunction F, long long K) {
    const int Pick = static_cast<int>((K / 5) % 4);
    const double Sign = (G() & 1) ? -1.0 : 1.0;
    switch (F) {
    case TMathFunction::Exp:
        return Pick == 0   ? Sign * Magnitude(G, -60, -5)
               : Pick == 1 ? Uniform(G, -746.0, -700.0)
                           : Uniform(G, -746.0, 710.0);
    case TMathFunction::Log:
        return Pick == 0   ? 1.0 + Sign * Magnitude(G, -53, -8)
               : Pick == 1 ? std::bit_cast<double>(G() >> 12)
                           : Magnitude(G, -1022, 1023);
    case TMathFunction::Tanh:
        return Pick == 0   ? Sign * Magnitude(G, -30, -3)
               : Pick == 1 ? Sign * Uniform(G, 15.0, 20.0)
                           : Uniform(G, -19.1, 19.1);
    case TMathFunction::Sin:
    case TMathFunction::Cos:
        return Pick == 0   ? Sign * Magnitude(G, -30, 0)
               : Pick == 1 ? Sign * Magnitude(G, 1, 1023)
                           : Uniform(G, -100.0, 100.0);
    }
    return 0.0;
}

double Call(TMathFunction F, double X, Detail::TMathPath From) {
    switch (F) {
    case TMathFunction::Exp:
        return Detail::Exp(X, From);
    case TMathFunction::Log:
        return Detail::Log(X, From);
    case TMathFunction::Tanh:
        return Detail::Tanh(X, From);
    case TMathFunction::Sin:
        return Detail::Sin(X, From);
    case TMathFunction::Cos:
        return Detail::Cos(X, From);
    }
    return 0.0;
}

} // namespace

int main(int argc, char** argv) {
    const long long Millions = argc > 1 ? std::atoll(argv[1]) : 100;
    const unsigned long long Seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
    std::mt19937_64 G(Seed);
    TMpfrMath Oracle;
    const TMathFunction Functions[] = {TMathFunction::Exp, TMathFunction::Log, TMathFunction::Tanh,
                                       TMathFunction::Sin, TMathFunction::Cos};
    bool (*const QuickDecides[])(double) = {&Detail::QuickExpDecides, &Detail::QuickLogDecides,
                                            &Detail::QuickTanhDecides, &Detail::QuickSinDecides,
                                            &Detail::QuickCosDecides};
    const char* Names[] = {"exp", "log", "tanh", "sin", "cos"};
    long long Cases[5] = {}, Declined[5] = {}, Different = 0;
    const auto Start = std::chrono::steady_clock::now();
    for (long long K = 0; K < Millions * 1000000; ++K) {
        const int I = static_cast<int>(K % 5);
        const TMathFunction F = Functions[I];
        const double X = Argument(G, F, K);
        const double Expected = Oracle(F, X);
        ++Cases[I];
        Declined[I] += !QuickDecides[I](X);
        bool Same = SameResult(Call(F, X, Detail::TMathPath::Quick), Expected);
        if (K % 64 == 0)
            Same = Same && SameResult(Call(F, X, Detail::TMathPath::Exact), Expected) &&
                   SameResult(Call(F, X, Detail::TMathPath::QuickUnfused), Expected);
        if (!Same && ++Different <= 10)
            std::printf("different: %s(%a), MPFR %a\n", Names[I], X, Expected);
    }
    const double Seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    std::printf("{");
    for (int I = 0; I < 5; ++I)
        std::printf("\"%s\":{\"cases\":%lld,\"not_by_quick_path\":%lld},", Names[I], Cases[I],
                    Declined[I]);
    std::printf("\"different\":%lld,\"seconds\":%.1f}\n", Different, Seconds);
    return Different == 0 ? 0 : 1;
}
