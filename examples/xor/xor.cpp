// Evolves a small network of threshold neurons until one member computes XOR, using only the
// installed library. Usage: quenlor-xor [SEED] [--threads T] (seed 1, one thread by default;
// --help, --version);
// the same seed gives the same run, whatever the threads.
#include <Quenlor/Evolution.h>
#include <Quenlor/Version.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The default operators: roulette, one-point crossover, mutation to a draw from [0, 1). Such a
// mutation never makes a weight negative, so the only negative weights are the -1s drawn when
// the networks are built; XOR needs one, and a small population soon loses them all.
constexpr std::int32_t PopulationSize = 100;
// Two inputs, a hidden layer of two neurons, one output: the smallest layered XOR.
constexpr std::array<std::int32_t, 2> LayerSizes{2, 1};

struct TCase {
    double A, B, Want;
};
constexpr std::array<TCase, 4> Cases{{{0, 0, 0}, {0, 1, 1}, {1, 0, 1}, {1, 1, 0}}};

double Output(Quenlor::TNeuralNet& Net, double A, double B) {
    const std::array<double, 2> In{A, B};
    std::array<double, 1> Out{};
    Net.Evaluate(In, Out);
    return Out[0];
}

// Right answers squared, so that three right answers weigh much more than two on the wheel.
double Score(Quenlor::TNeuralNet& Net) {
    int Correct = 0;
    for (const TCase& C : Cases)
        Correct += Output(Net, C.A, C.B) == C.Want ? 1 : 0;
    return Correct * Correct;
}

bool PlainNumber(const char* Text, unsigned long Max, unsigned long& Value) {
    const std::string S(Text);
    if (S.empty() || S.size() > 10 || S.find_first_not_of("0123456789") != std::string::npos)
        return false;
    Value = std::strtoul(Text, nullptr, 10);
    return Value <= Max;
}

} // namespace

int main(int argc, char** argv) {
    unsigned long Seed = 1, Threads = 1;
    bool Ok = true, ThreadsGiven = false;
    for (int I = 1; I < argc && Ok; ++I) {
        const std::string Option = argv[I];
        if (Option == "--help") {
            std::printf("usage: %s [SEED] [--threads T]\n"
                        "Evolves 2-2-1 threshold networks until one computes XOR.\n"
                        "  SEED          the population's seed, 0 to 4294967295 (1)\n"
                        "  --threads T   threads that score the members, 1 to 64 (1)\n"
                        "  --version     print the library's version\n",
                        argv[0]);
            return 0;
        }
        if (Option == "--version") {
            std::printf("quenlor-xor %.*s\n", static_cast<int>(Quenlor::Version.size()),
                        Quenlor::Version.data());
            return 0;
        }
        if (Option == "--threads" && ThreadsGiven) {
            std::fprintf(stderr, "%s: --threads is given more than once\n", argv[0]);
            return 2;
        }
        if (Option == "--threads" && I + 1 < argc) {
            ThreadsGiven = true;
            Ok = PlainNumber(argv[++I], 64, Threads) && Threads >= 1;
        } else
            Ok = I == 1 && PlainNumber(argv[I], 4294967295ul, Seed);
    }
    if (!Ok) {
        std::fprintf(stderr, "usage: %s [SEED] [--threads T]\n", argv[0]);
        return 2;
    }

    Quenlor::TPopulation Population(2, LayerSizes, /*BinaryOutput=*/true, PopulationSize,
                                    static_cast<std::uint32_t>(Seed));
    Quenlor::TEvolutionSettings Settings;
    Settings.Threads = static_cast<std::int32_t>(Threads);
    Settings.MaxGenerations = 1000;
    Settings.TargetScore = Cases.size() * Cases.size();
    const Quenlor::TEvolutionResult Result = Quenlor::Evolve(Population, Score, Settings);

    if (Result.Stop != Quenlor::TStopReason::Target) {
        std::printf("seed %lu: XOR not solved in %lld generations\n", Seed,
                    static_cast<long long>(Result.Last.Generation));
        return 1;
    }
    std::printf("seed %lu: XOR solved in generation %lld by network %d\n", Seed,
                static_cast<long long>(Result.Last.Generation), Result.Last.BestMember);
    Quenlor::TNeuralNet Best = Population.Network(Result.Last.BestMember);
    for (const TCase& C : Cases)
        std::printf("%g xor %g = %g\n", C.A, C.B, Output(Best, C.A, C.B));
    return 0;
}
