#pragma once

#include <Quenlor/Chromosome.h>
#include <Quenlor/Errors.h>
#include <Quenlor/Evolution.h>
#include <Quenlor/NetworkFile.h>

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

// Helpers the library's tests share.

// Each member's genes, to compare populations whole.
inline std::vector<std::vector<double>> GenesOf(const std::vector<Quenlor::TChromosome>& P) {
    std::vector<std::vector<double>> G;
    for (const auto& C : P)
        G.push_back(C.Genes);
    return G;
}

// What the reader of a network (or with Population, a population) file says of Text, or
// "(accepted)".
inline std::string FileErrorOf(const std::string& Text, bool Population = false) {
    try {
        if (Population)
            Quenlor::PopulationFromText(Text, "f.txt");
        else
            Quenlor::NetworkFromText(Text, "f.txt");
    } catch (const Quenlor::EFileError& E) {
        return E.what();
    }
    return "(accepted)";
}

// Whole-population scoring by a per-member Score, on a network of the given shape: the same
// scores as the per-member loop gives.
template <typename TScore>
Quenlor::TPopulationFitness Wholly(std::int32_t Inputs, std::vector<std::int32_t> Layers,
                                   bool Binary, TScore Score) {
    return [=](std::span<const double> Genes, std::int32_t G, std::span<double> Scores) {
        Quenlor::TNeuralNet One = Quenlor::TPopulation(Inputs, Layers, Binary, 1, 0).Network(0);
        for (std::size_t I = 0; I < Scores.size(); ++I) {
            One.PutWeights(Genes.subspan(I * static_cast<std::size_t>(G)));
            Scores[I] = Score(One);
        }
    };
}

// Skips, visibly, a test whose child process runs under an address-space limit, where that limit
// cannot bind as meant.
#if defined(__SANITIZE_ADDRESS__)
#define QUENLOR_SKIP_UNDER_ADDRESS_LIMITS_THAT_CANNOT_BIND()                                       \
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows"
#elif defined(QUENLOR_UNDER_EMULATOR)
#define QUENLOR_SKIP_UNDER_ADDRESS_LIMITS_THAT_CANNOT_BIND()                                       \
    GTEST_SKIP() << "under an emulator the address-space limit binds the emulator too"
#else
#define QUENLOR_SKIP_UNDER_ADDRESS_LIMITS_THAT_CANNOT_BIND() static_cast<void>(0)
#endif
