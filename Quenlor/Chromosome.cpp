/*
 * Moves weights and fitness between neural networks and chromosomes, pairing them by index. One
 * function copies networks out into chromosomes, the other writes chromosomes back, and both
 * refuse mismatched sizes by throwing. The gene count set at construction is the length that later
 * copies are checked against.
 */
#include <Quenlor/Chromosome.h>

#include <Quenlor/Errors.h>

#include <algorithm>
#include <string>

namespace Quenlor {

namespace {

// Returns the exception rather than throwing it, so that PutChromo and GetChromosomes report a
// wrong length in the same words.
ESizeMismatch PutChromoMismatch(std::size_t Tried, std::int32_t Actual) {
    return ESizeMismatch("ERROR <TChromosome.PutChromo>: Non-Equal Array Sizes! tried<" +
                         std::to_string(Tried) + "> actual<" + std::to_string(Actual) + ">");
}

} // namespace

TChromosome::TChromosome(std::int32_t NumGenes) : NumGenes(NumGenes) {
    if (NumGenes < 0)
        throw EInvalidArgument("A chromosome's gene count must not be negative, got " +
                               std::to_string(NumGenes));
    // Must come after the sign check: cast to size_t, a count of -1 would become a huge size.
    Genes.assign(static_cast<std::size_t>(NumGenes), 0.0);
}

void TChromosome::PutChromo(std::span<const double> Source) {
    // std::copy checks no bounds, so the lengths have to agree before it runs.
    if (Source.size() != static_cast<std::size_t>(NumGenes))
        throw PutChromoMismatch(Source.size(), NumGenes);
    std::copy(Source.begin(), Source.end(), Genes.begin());
}

// There may be more chromosomes than networks: with 3 networks and 5 chromosomes, the last two
// keep what they held.
void GetChromosomes(std::span<const TNeuralNet> Nets, std::span<TChromosome> Chromosomes,
                    std::int32_t NumWeights) {
    // Refused before anything is copied: these cases would read or write out of bounds.
    if (Chromosomes.size() < Nets.size())
        throw EInvalidArgument("GetChromosomes: " + std::to_string(Chromosomes.size()) +
                               " chromosomes for " + std::to_string(Nets.size()) + " networks");
    for (std::size_t I = 0; I < Nets.size(); ++I)
        if (Nets[I].GetNumberOfWeights() != NumWeights)
            throw EInvalidArgument("GetChromosomes: weight count " + std::to_string(NumWeights) +
                                   " differs from network " + std::to_string(I) + "'s " +
                                   std::to_string(Nets[I].GetNumberOfWeights()));
    // The gene count is checked inside this loop, so a mismatch at chromosome 2 throws with 0 and
    // 1 already filled and the fitness of 2 already replaced.
    for (std::size_t I = 0; I < Nets.size(); ++I) {
        TChromosome& Chromosome = Chromosomes[I];
        Chromosome.Fitness = Nets[I].Fitness;
        // The weights go straight into the genes, with PutChromo's check of the length first.
        if (Chromosome.NumGenes != NumWeights)
            throw PutChromoMismatch(static_cast<std::size_t>(NumWeights), Chromosome.NumGenes);
        Nets[I].GetWeights(Chromosome.Genes);
    }
}

void PutChromosomes(std::span<TNeuralNet> Nets, std::span<const TChromosome> Chromosomes) {
    // Comes before the size comparison, so no networks with 5 chromosomes is a quiet no-op, while
    // 3 networks with 5 chromosomes throws.
    if (Nets.empty())
        return;
    if (Nets.size() != Chromosomes.size())
        throw ESizeMismatch("ERROR <PutChromosomes()>: Non-Equal Array Sizes!");
    // A separate pass ahead of the copying: when one pair disagrees, no network has been changed
    // yet.
    for (std::size_t I = 0; I < Nets.size(); ++I)
        if (Chromosomes[I].NumGenes != Nets[I].GetNumberOfWeights())
            throw EInvalidArgument("PutChromosomes: chromosome " + std::to_string(I) + " has " +
                                   std::to_string(Chromosomes[I].NumGenes) +
                                   " genes, its network " +
                                   std::to_string(Nets[I].GetNumberOfWeights()) + " weights");
    for (std::size_t I = 0; I < Nets.size(); ++I) {
        Nets[I].Fitness = Chromosomes[I].Fitness;
        Nets[I].PutWeights(Chromosomes[I].Genes);
    }
}

} // namespace Quenlor
