// Evolves a small network of threshold neurons until one member computes XOR, using only the
// installed library. Usage: quenlor-xor [SEED] (default 1); the same seed gives the same run.
#include <Quenlor/Breeding.h>
#include <Quenlor/Chromosome.h>
#include <Quenlor/NeuralNet.h>
#include <Quenlor/Random.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Mutation draws genes from [0, 1), so the only negative weights are the -1s drawn when the
// networks are built; XOR needs one, and a small population soon loses them all.
constexpr std::int32_t PopulationSize = 100;
constexpr std::int32_t MaxGenerations = 1000;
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

std::int32_t CorrectCases(Quenlor::TNeuralNet& Net) {
    std::int32_t Correct = 0;
    for (const TCase& C : Cases)
        Correct += Output(Net, C.A, C.B) == C.Want ? 1 : 0;
    return Correct;
}

} // namespace

int main(int argc, char** argv) {
    std::uint32_t Seed = 1;
    if (argc > 2 ||
        (argc == 2 && std::string(argv[1]).find_first_not_of("0123456789") != std::string::npos)) {
        std::fprintf(stderr, "usage: %s [SEED]\n", argv[0]);
        return 2;
    }
    if (argc == 2)
        Seed = static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10));
    Quenlor::SetRandSeed(Seed);

    std::vector<Quenlor::TNeuralNet> Nets;
    for (std::int32_t I = 0; I < PopulationSize; ++I)
        Nets.emplace_back(2, LayerSizes, /*BinaryOutput=*/true);
    const std::int32_t NumWeights = Nets.front().GetNumberOfWeights();
    std::vector<Quenlor::TChromosome> Chromosomes;
    for (std::int32_t I = 0; I < PopulationSize; ++I)
        Chromosomes.emplace_back(NumWeights);

    for (std::int32_t Generation = 1; Generation <= MaxGenerations; ++Generation) {
        for (std::size_t I = 0; I < Nets.size(); ++I) {
            const std::int32_t Correct = CorrectCases(Nets[I]);
            if (Correct == static_cast<std::int32_t>(Cases.size())) {
                std::printf("seed %u: XOR solved in generation %d by network %zu\n", Seed,
                            Generation, I);
                for (const TCase& C : Cases)
                    std::printf("%g xor %g = %g\n", C.A, C.B, Output(Nets[I], C.A, C.B));
                return 0;
            }
            // Squared, so that three right answers weigh much more than two on the wheel.
            Nets[I].Fitness = Correct * Correct;
        }
        Quenlor::GetChromosomes(Nets, Chromosomes, NumWeights);
        Quenlor::BreedPopulation(Chromosomes, NumWeights);
        Quenlor::PutChromosomes(Nets, Chromosomes);
    }
    std::printf("seed %u: XOR not solved in %d generations\n", Seed, MaxGenerations);
    return 1;
}
