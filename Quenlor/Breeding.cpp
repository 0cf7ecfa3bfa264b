#include <Quenlor/Breeding.h>

#include <Quenlor/Arithmetic.h>
#include <Quenlor/Errors.h>
#include <Quenlor/Random.h>

#include <algorithm>
#include <array>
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
void PickParent(std::span<const TChromosome> Population, std::int32_t Total, TRandom& Source,
                TParentSlot& Slot) {
    const auto Pick = static_cast<std::int32_t>(RoundDrawTimes(Source.Next(), Total));
    const std::int32_t Chosen = SpinWheel(Population, Pick);
    if (Chosen < 0)
        return;
    Slot.Genes = Population[static_cast<std::size_t>(Chosen)].Genes.data();
    Slot.Fitness = Population[static_cast<std::size_t>(Chosen)].Fitness;
}

// A real draw is Seed * 2^-32 exactly, so Draw <= Rate holds exactly when Seed <= Rate * 2^32,
// that is Seed <= floor(Rate * 2^32) (the scaling by 2^32 is exact). Comparing seeds spares a
// conversion per draw in the mutation loop.
constexpr std::uint32_t SeedLimit(double Rate) {
    return static_cast<std::uint32_t>(Rate * 0x1p32);
}
static_assert(CrossoverRate >= 0 && CrossoverRate < 1 && MutationRate >= 0 && MutationRate < 1);
constexpr std::uint32_t CrossoverSeedLimit = SeedLimit(CrossoverRate);
constexpr std::uint32_t MutationSeedLimit = SeedLimit(MutationRate);

// Populations up to this many genes in all (the window's 20 x 29 and more) breed in a buffer
// on the stack, so a generation allocates nothing.
constexpr std::size_t StackGenes = 2048;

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
    BreedPopulation(Population, NumGenes, DefaultRandom());
}

void BreedPopulation(std::span<TChromosome> Population, std::int32_t NumGenes, TRandom& Source) {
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

    // The slots point at the old generation, which stays unchanged until every child is made.
    // One block holds the children, child I at I * G, and after them G zeros for the slots'
    // starting genes.
    const std::size_t BlockSize = (Population.size() + 1) * G;
    std::array<double, StackGenes> OnStack;
    std::vector<double> OnHeap;
    double* Children = OnStack.data();
    if (BlockSize > StackGenes) {
        OnHeap.resize(BlockSize);
        Children = OnHeap.data();
    }
    double* Zeros = Children + Population.size() * G;
    std::fill_n(Zeros, G, 0.0);

    // A local copy of the source keeps the seed in a register through some 700 draws; it is
    // written back once at the end.
    TRandom Draw = Source;
    TParentSlot A{Zeros};
    TParentSlot B{Zeros};
    for (std::size_t I = 0; I < Population.size(); ++I) {
        PickParent(Population, Total, Draw, A);
        PickParent(Population, Total, Draw, B);
        double* Child = Children + I * G;
        if (Draw.Next() <= CrossoverSeedLimit) {
            const auto Point = static_cast<std::size_t>(RoundDrawTimes(Draw.Next(), NumGenes));
            std::copy_n(A.Genes, Point, Child);
            std::copy(B.Genes + Point, B.Genes + G, Child + Point);
        } else {
            std::copy_n(A.Fitness > B.Fitness ? A.Genes : B.Genes, G, Child);
        }
        for (std::size_t K = 0; K < G; ++K)
            if (Draw.Next() <= MutationSeedLimit)
                Child[K] = Draw.Random();
    }
    Source = Draw;

    for (std::size_t I = 0; I < Population.size(); ++I) {
        std::copy_n(Children + I * G, G, Population[I].Genes.begin());
        Population[I].Fitness = 0;
    }
}

} // namespace Quenlor
