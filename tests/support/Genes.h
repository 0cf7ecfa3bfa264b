#pragma once

#include <Quenlor/Chromosome.h>

#include <vector>

// Each member's genes, to compare populations whole.
inline std::vector<std::vector<double>> GenesOf(const std::vector<Quenlor::TChromosome>& P) {
    std::vector<std::vector<double>> G;
    for (const auto& C : P)
        G.push_back(C.Genes);
    return G;
}
