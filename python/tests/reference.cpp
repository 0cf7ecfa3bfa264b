// What the Python tests compare the module with, computed by the library directly. Numbers are
// printed as C hexadecimal floats, so that a comparison is of the very bits.
//
//   quenlor-pyref evaluate SEED INPUTS BINARY L1 [L2 ...]   rows of inputs on standard input
//   quenlor-pyref breed SEED CROSSOVER MUTATION MEMBERS GENES
//                                           fitness, then each member's genes on standard input
//   quenlor-pyref evolve SEED SIZE GENERATIONS SELECTION ELITISM MUTATION
//       XOR on a binary 2-4-1 network; prints every generation's best and mean and the genes
//   quenlor-pyref time-evaluate ROWS REPEATS
//       the best time in seconds of evaluating ROWS rows through the game's network (4 -> 1 -> 12,
//       binary), for the Python benchmark to compare evaluate_many with
#include <Quenlor/Breeding.h>
#include <Quenlor/Evolution.h>
#include <Quenlor/NeuralNet.h>
#include <Quenlor/Population.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <span>
#include <string>
#include <vector>

namespace {

using namespace Quenlor;

void PrintRow(std::span<const double> Row) {
    for (std::size_t I = 0; I < Row.size(); ++I)
        std::printf(I == 0 ? "%a" : " %a", Row[I]);
    std::printf("\n");
}

int EvaluateMain(char** Argv, int Argc) {
    TRandom Source(static_cast<std::uint32_t>(std::stoul(Argv[2])));
    const std::int32_t Inputs = std::stoi(Argv[3]);
    const bool Binary = std::string(Argv[4]) == "1";
    std::vector<std::int32_t> Layers;
    for (int I = 5; I < Argc; ++I)
        Layers.push_back(std::stoi(Argv[I]));
    TNeuralNet Net(Inputs, Layers, Binary, Source);
    std::vector<double> Weights(static_cast<std::size_t>(Net.GetNumberOfWeights()));
    Net.GetWeights(Weights);
    PrintRow(Weights);
    std::vector<double> In(static_cast<std::size_t>(Inputs));
    std::vector<double> Out(static_cast<std::size_t>(Net.NumOutputs));
    while (true) {
        for (double& X : In)
            if (!(std::cin >> X))
                return 0;
        Net.Evaluate(In, Out);
        PrintRow(Out);
    }
}

int BreedMain(char** Argv) {
    TRandom Source(static_cast<std::uint32_t>(std::stoul(Argv[2])));
    const double Crossover = std::stod(Argv[3]);
    const double Mutation = std::stod(Argv[4]);
    const auto Members = static_cast<std::size_t>(std::stoul(Argv[5]));
    const std::int32_t Genes = std::stoi(Argv[6]);
    std::vector<TChromosome> Population;
    for (std::size_t I = 0; I < Members; ++I)
        Population.emplace_back(Genes);
    for (TChromosome& C : Population)
        std::cin >> C.Fitness;
    for (TChromosome& C : Population)
        for (double& G : C.Genes)
            std::cin >> G;
    BreedPopulation(Population, Genes, Crossover, Mutation, Source);
    for (const TChromosome& C : Population)
        PrintRow(C.Genes);
    return 0;
}

// Correct answers of a binary 2-4-1 network over the four cases of XOR.
double XorScore(TNeuralNet& Net) {
    const double Cases[4][3] = {{0, 0, 0}, {0, 1, 1}, {1, 0, 1}, {1, 1, 0}};
    double Score = 0, Out = 0;
    for (const auto& C : Cases) {
        Net.Evaluate(std::span<const double>(C, 2), std::span<double>(&Out, 1));
        Score += Out == C[2] ? 1 : 0;
    }
    return Score;
}

int EvolveMain(char** Argv) {
    const std::vector<std::int32_t> Layers{4, 1};
    TPopulation Population(2, Layers, true, std::stoi(Argv[3]),
                           static_cast<std::uint32_t>(std::stoul(Argv[2])));
    TEvolutionSettings Settings;
    Settings.MaxGenerations = std::stoll(Argv[4]);
    Settings.TargetScore = 4;
    if (std::string(Argv[5]) == "tournament")
        Settings.Operators.Selection = TSelection::Tournament;
    Settings.Operators.Elitism = std::stoi(Argv[6]);
    if (std::string(Argv[7]) == "add_gaussian")
        Settings.Operators.Mutation = TMutation::AddGaussian;
    const TEvolutionResult Result =
        Evolve(Population, XorScore, Settings, [](const TGenerationReport& R) {
            std::printf("%lld %a %a\n", static_cast<long long>(R.Generation), R.BestScore,
                        R.MeanScore);
            return true;
        });
    std::printf("stop %d\n", static_cast<int>(Result.Stop));
    for (std::int32_t I = 0; I < Population.Size(); ++I)
        PrintRow(Population.GenesOf(I));
    return 0;
}

int TimeEvaluateMain(char** Argv) {
    const auto Rows = static_cast<std::size_t>(std::stoul(Argv[2]));
    const int Repeats = std::stoi(Argv[3]);
    TRandom Source(1);
    const std::vector<std::int32_t> Layers{1, 12};
    TNeuralNet Net(4, Layers, true, Source);
    std::vector<double> In(Rows * 4), Out(Rows * 12);
    for (double& X : In)
        X = Source.Random(7) / 6.0;
    double Best = 1e300;
    for (int R = 0; R < Repeats; ++R) {
        const auto Start = std::chrono::steady_clock::now();
        for (std::size_t I = 0; I < Rows; ++I)
            Net.Evaluate({In.data() + I * 4, 4}, {Out.data() + I * 12, 12});
        Best = std::min(
            Best, std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count());
    }
    std::printf("%.9f %a\n", Best, Out[Rows * 12 - 1]);
    return 0;
}

} // namespace

int main(int Argc, char** Argv) {
    const std::string Mode = Argc > 1 ? Argv[1] : "";
    if (Mode == "evaluate" && Argc >= 6)
        return EvaluateMain(Argv, Argc);
    if (Mode == "breed" && Argc == 7)
        return BreedMain(Argv);
    if (Mode == "evolve" && Argc == 8)
        return EvolveMain(Argv);
    if (Mode == "time-evaluate" && Argc == 4)
        return TimeEvaluateMain(Argv);
    std::fprintf(stderr, "quenlor-pyref: see the comment at the top of reference.cpp\n");
    return 2;
}
