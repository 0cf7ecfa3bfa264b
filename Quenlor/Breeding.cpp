#include <Quenlor/Breeding.h>

#include <Quenlor/Arithmetic.h>
#include <Quenlor/Errors.h>
#include <Quenlor/Random.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Quenlor {

namespace {

// A parent slot keeps the genes and Fitness of the member last copied into it. Before the first
// copy its genes are all 0.0 and its Fitness is 0, as for a freshly made chromosome.
struct TParentSlot {
    const double* Genes;
    std::int32_t Fitness = 0;
};

// One draw for a pick of 0 to Total; a pick that chooses nobody leaves the slot as it was.
void PickParent(std::span<const TChromosome> Population, std::int32_t Total, TParentSlot& Slot) {
    const auto Pick = static_cast<std::int32_t>(Round(static_cast<long double>(Random()) * Total));
    const std::int32_t Chosen = SpinWheel(Population, Pick);
    if (Chosen < 0)
        return;
    Slot.Genes = Population[static_cast<std::size_t>(Chosen)].Genes.data();
    Slot.Fitness = Population[static_cast<std::size_t>(Chosen)].Fitness;
}

} // namespace

std::int32_t SpinWheel(std::span<const TChromosome> Population, std::int32_t Pick) {
    for (std::size_t J = 0; J < Population.size(); ++J) {
        const std::int32_t F = Population[J].Fitness;
        if (Pick < F && F > 0)
            return static_cast<std::int32_t>(J);
        Pick = WrapSub(Pick, F);
    }
    return -1;
}

void BreedPopulation(std::span<TChromosome> Population, std::int32_t NumGenes) {
    BreedPopulation(Population, NumGenes, CrossoverRate, MutationRate);
}

void BreedPopulation(std::span<TChromosome> Population, std::int32_t NumGenes, double Crossover,
                     double Mutation) {
    if (NumGenes < 0)
        throw EInvalidArgument("BreedPopulation: the gene count must not be negative, got " +
                               std::to_string(NumGenes));
    for (std::size_t J = 0; J < Population.size(); ++J)
        if (Population[J].NumGenes != NumGenes ||
            Population[J].Genes.size() != static_cast<std::size_t>(NumGenes))
            throw EInvalidArgument("BreedPopulation: member " + std::to_string(J) + " has " +
                                   std::to_string(Population[J].Genes.size()) +
                                   " genes, the gene count is " + std::to_string(NumGenes));
    if (Population.empty())
        return;

    const auto G = static_cast<std::size_t>(NumGenes);
    std::int32_t Total = 0;
    for (const TChromosome& Member : Population)
        if (Member.Fitness > 0)
            Total = WrapAdd(Total, Member.Fitness);

    // The slots point at the old generation, which stays unchanged until every child is made;
    // the children live in one block, child I at I * G.
    const std::vector<double> Zeros(G, 0.0);
    std::vector<double> Children(Population.size() * G);
    TParentSlot A{Zeros.data()};
    TParentSlot B{Zeros.data()};
    for (std::size_t I = 0; I < Population.size(); ++I) {
        PickParent(Population, Total, A);
        PickParent(Population, Total, B);
        double* Child = Children.data() + I * G;
        if (Random() <= Crossover) {
            const auto Point = static_cast<std::size_t>(
                Round(static_cast<long double>(Random()) * static_cast<long double>(G)));
            std::copy_n(A.Genes, Point, Child);
            std::copy(B.Genes + Point, B.Genes + G, Child + Point);
        } else {
            std::copy_n(A.Fitness > B.Fitness ? A.Genes : B.Genes, G, Child);
        }
        for (std::size_t K = 0; K < G; ++K)
            if (Random() <= Mutation)
                Child[K] = Random();
    }

    for (std::size_t I = 0; I < Population.size(); ++I) {
        std::copy_n(Children.data() + I * G, G, Population[I].Genes.begin());
        Population[I].Fitness = 0;
    }
}

} // namespace Quenlor
