#pragma once

#include <Quenlor/NeuralNet.h>

#include <cstdint>
#include <span>
#include <vector>

namespace Quenlor {

/// One network's genome held apart from the network: its flat weights and its score.
/// Movable, never copied.
class TChromosome {
  public:
    /// NumGenes genes, all 0.0, and Fitness 0; draws nothing.
    explicit TChromosome(std::int32_t NumGenes);
    TChromosome(const TChromosome&) = delete;
    TChromosome& operator=(const TChromosome&) = delete;
    /// Takes over Other's genes.
    TChromosome(TChromosome&& Other) noexcept = default;
    /// Takes over Other's genes.
    TChromosome& operator=(TChromosome&& Other) noexcept = default;
    ~TChromosome() = default;

    /// Copies Source into Genes; a Source of another length throws ESizeMismatch and copies
    /// nothing. Fitness is not touched.
    void PutChromo(std::span<const double> Source);

    /// The number of genes, fixed at construction.
    std::int32_t NumGenes;
    /// The genes: a network's flat weight vector.
    std::vector<double> Genes;
    /// The score that travels with the genes.
    std::int32_t Fitness = 0;
};

/// Copies each network's Fitness and weights into the chromosome of the same index.
/// Chromosomes past the last network's index are left untouched.
void GetChromosomes(std::span<const TNeuralNet> Nets, std::span<TChromosome> Chromosomes,
                    std::int32_t NumWeights);

/// Copies each chromosome's Fitness and genes back into the network of the same index.
/// An empty network array does nothing; arrays of different lengths throw ESizeMismatch.
void PutChromosomes(std::span<TNeuralNet> Nets, std::span<const TChromosome> Chromosomes);

} // namespace Quenlor
