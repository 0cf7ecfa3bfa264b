#include <Quenlor/Breeding.h>

#include <Quenlor/Arithmetic.h>
#include <Quenlor/Errors.h>
#include <Quenlor/Random.h>

#include "BreedingBlock.h"
#include "FloatSettings.h"

#include <algorithm>
#include <array>
#include <bit>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace Quenlor {

namespace {

// The scores of the members side by side, and when every score is at least 0 (as in every
// run of the game) their running sums, so that a pick is found without a branch per member.
struct TWheel {
    const std::int32_t* Fitness;
    const std::int32_t* Reached; // Reached[J]: the sum of the scores of members 0 to J
    bool Sorted;                 // Reached rises with J and stays within 32 bits
    // With a small total (the game's is at most 80), the member each pick 0 to Total chooses,
    // or the population size for nobody: a pick is then one look-up. Null otherwise.
    const std::uint16_t* Owners;
};

// How many of the Size rising sums Reached[0 .. Size - 1] are at most Pick. The range halves
// with a conditional move rather than a branch: which half a pick falls into is a coin toss.
inline std::size_t SumsAtMost(const std::int32_t* Reached, std::size_t Size, std::int32_t Pick) {
    const std::int32_t* First = Reached;
    std::size_t Length = Size;
    while (Length > 1) {
        const std::size_t Half = Length / 2;
        // When First[Half] is at most Pick, so is every sum before it.
        First = First[Half] <= Pick ? First + Half : First;
        Length -= Half;
    }
    return static_cast<std::size_t>(First - Reached) + (*First <= Pick ? 1 : 0);
}

// One draw for a pick of 0 to Total; a pick that chooses nobody leaves the slot as it was.
// Genes(J) is member J's first gene.
template <class TGenes>
void PickParent(std::size_t Size, const TGenes& Genes, const TWheel& Wheel, std::int32_t Total,
                TRandom& Source, Detail::TParentSlot<std::int32_t>& Slot) {
    auto Pick = static_cast<std::int32_t>(Detail::RoundDrawTimes(Source.Next(), Total));
    if (Wheel.Owners != nullptr) {
        const std::size_t Chosen = Wheel.Owners[Pick];
        if (Chosen < Size) {
            Slot.Genes = Genes(Chosen);
            Slot.Score = Wheel.Fitness[Chosen];
        }
        return;
    }
    if (Wheel.Sorted) {
        // The wheel chooses the first member whose running sum passes the pick (its score is
        // then above 0): the number of running sums that do not pass it. The sums rise with
        // the member, so that number is found by halving a range of them: a pick costs log2 of
        // the population instead of a count through it, which made a generation O(N^2).
        const std::size_t Chosen = SumsAtMost(Wheel.Reached, Size, Pick);
        if (Chosen < Size) {
            Slot.Genes = Genes(Chosen);
            Slot.Score = Wheel.Fitness[Chosen];
        }
        return;
    }
    for (std::size_t J = 0; J < Size; ++J) {
        const std::int32_t F = Wheel.Fitness[J];
        if (Pick < F && F > 0) {
            Slot.Genes = Genes(J);
            Slot.Score = F;
            return;
        }
        Pick = WrapSub(Pick, F);
    }
}

// 1 when Seed < Bound, else 0, from the sign of their difference: as a comparison, the tests
// of a block compile into branches, which mutations make hard to predict.
inline unsigned Below(std::uint32_t Seed, std::int64_t Bound) {
    return static_cast<unsigned>(static_cast<std::uint64_t>(Seed - Bound) >> 63);
}

// The mutation draws of one child: a gene mutates when its draw's seed is at most Limit, and
// then takes the next draw as its value. Mutations are rare, so the seeds of four genes are
// computed at once by jumping ahead (seed K steps on is Seed * A^K + C_K), which spares waiting
// on four multiplies in a row. In a block with a mutation in it, the first mutating gene is
// found from the four tests at once rather than by a branch per gene, and the scan goes on
// after it.
void Mutate(double* Child, std::size_t NumGenes, std::int64_t Limit, TRandom& Source) {
    constexpr std::uint32_t A = TRandom::Multiplier, C = TRandom::Increment;
    constexpr std::array<std::uint32_t, 4> Power = {A, A * A, A * A * A, A * A * A * A};
    constexpr std::array<std::uint32_t, 4> Step = {C, (A + 1u) * C, (A * A + A + 1u) * C,
                                                   (A * A * A + A * A + A + 1u) * C};
    const std::int64_t Bound = Limit + 1; // a seed mutates when below it
    std::uint32_t Seed = Source.Seed();
    std::size_t K = 0;
    while (K + 4 <= NumGenes) {
        const std::uint32_t S1 = Seed * Power[0] + Step[0], S2 = Seed * Power[1] + Step[1],
                            S3 = Seed * Power[2] + Step[2], S4 = Seed * Power[3] + Step[3];
        const unsigned Mutating = Below(S1, Bound) | Below(S2, Bound) << 1 | Below(S3, Bound) << 2 |
                                  Below(S4, Bound) << 3;
        if (Mutating == 0) {
            Seed = S4;
            K += 4;
            continue;
        }
        // Gene K + J is the first to mutate: its test drew the seed J + 1 steps on, and its
        // value is the draw after that.
        const auto J = static_cast<std::size_t>(std::countr_zero(Mutating));
        Seed = (Seed * Power[J] + Step[J]) * A + C;
        Child[K + J] = static_cast<double>(Seed) * 0x1p-32;
        K += J + 1;
    }
    for (; K < NumGenes; ++K) {
        Seed = Seed * A + C;
        if (Seed <= Limit) {
            Seed = Seed * A + C;
            Child[K] = static_cast<double>(Seed) * 0x1p-32;
        }
    }
    Source.SetSeed(Seed);
}

// Populations up to this many genes in all (the window's 20 x 29 and more) breed in a buffer
// on the stack, so a generation allocates nothing.
constexpr std::size_t StackGenes = 2048;
constexpr std::size_t StackMembers = 256;
// Members of up to this many genes start their parent slots from zeros kept in the program.
constexpr std::size_t KeptZeros = 256;
// The largest total whose picks are looked up in a table (on the stack).
constexpr std::int32_t TableTotal = 1023;

auto ChromosomeGenes(std::span<const TChromosome> Members) {
    return [Members](std::size_t J) { return Members[J].Genes.data(); };
}

auto ChromosomeFitness(std::span<const TChromosome> Members) {
    return [Members](std::size_t J) { return Members[J].Fitness; };
}

} // namespace

std::int32_t SpinWheel(std::span<const TChromosome> Population, std::int32_t Pick) {
    return Detail::SpinFitness(Population.size(), ChromosomeFitness(Population), Pick);
}

void BreedPopulation(std::span<TChromosome> Population, std::int32_t NumGenes) {
    BreedPopulation(Population, NumGenes, CrossoverRate, MutationRate, DefaultRandom());
}

void BreedPopulation(std::span<TChromosome> Population, std::int32_t NumGenes, TRandom& Source) {
    BreedPopulation(Population, NumGenes, CrossoverRate, MutationRate, Source);
}

void BreedPopulation(std::span<TChromosome> Population, std::int32_t NumGenes, double Crossover,
                     double Mutation) {
    BreedPopulation(Population, NumGenes, Crossover, Mutation, DefaultRandom());
}

namespace {

// Refuses, before any draw, Count children (What) for another number of parents.
void RequireOnePerParent(std::size_t Count, std::size_t Parents, const char* What) {
    if (Count != Parents)
        throw EInvalidArgument("BreedPopulation: " + std::to_string(Count) + " " + What + " for " +
                               std::to_string(Parents) + " parents");
}

// Room for Size genes: on the stack when they fit, else in OnHeap.
double* GeneBuffer(std::array<double, StackGenes>& OnStack, std::vector<double>& OnHeap,
                   std::size_t Size) {
    if (Size <= StackGenes)
        return OnStack.data();
    OnHeap.resize(Size);
    return OnHeap.data();
}

// Refuses, before any draw, members whose gene count is not NumGenes.
void RequireGenes(std::span<const TChromosome> Members, std::int32_t NumGenes, const char* What) {
    if (NumGenes < 0)
        throw EInvalidArgument("BreedPopulation: the gene count must not be negative, got " +
                               std::to_string(NumGenes));
    for (std::size_t J = 0; J < Members.size(); ++J)
        if (Members[J].NumGenes != NumGenes ||
            Members[J].Genes.size() != static_cast<std::size_t>(NumGenes))
            throw EInvalidArgument("BreedPopulation: " + std::string(What) + " " +
                                   std::to_string(J) + " has " +
                                   std::to_string(Members[J].Genes.size()) +
                                   " genes, the gene count is " + std::to_string(NumGenes));
}

// The draws of one generation of Size parents, parent J's genes from ParentGenes(J) and its
// score ParentFitness(J): child I is written to ChildGenes(I), which overlaps no parent. Once
// mutated, child I is handed to Made(I, Child).
template <class TParentGenes, class TParentFitness, class TChildGenes, class TMade>
void BreedInto(std::size_t Size, TParentGenes ParentGenes, TParentFitness ParentFitness,
               std::int32_t NumGenes, double Crossover, double Mutation, TRandom& Source,
               TChildGenes ChildGenes, TMade Made) {
    // The rates' conversions may be inexact: not a trap for a caller who unmasked that.
    const Detail::TFloatSettingsGuard Settings;
    const auto G = static_cast<std::size_t>(NumGenes);
    std::int32_t Total = 0;
    for (std::size_t J = 0; J < Size; ++J)
        if (ParentFitness(J) > 0)
            Total = WrapAdd(Total, ParentFitness(J));

    // The genes of a slot before its first copy.
    static constexpr std::array<double, KeptZeros> ZerosKept{};
    std::vector<double> ZerosOnHeap;
    const double* Zeros = ZerosKept.data();
    if (G > KeptZeros) {
        ZerosOnHeap.assign(G, 0.0);
        Zeros = ZerosOnHeap.data();
    }

    std::array<std::int32_t, 2 * StackMembers> ScoresOnStack;
    std::vector<std::int32_t> ScoresOnHeap;
    std::int32_t* Fitness = ScoresOnStack.data();
    if (Size > StackMembers) {
        ScoresOnHeap.resize(2 * Size);
        Fitness = ScoresOnHeap.data();
    }
    std::int32_t* Reached = Fitness + Size;
    bool Sorted = true;
    std::int64_t Sum = 0;
    for (std::size_t J = 0; J < Size; ++J) {
        Fitness[J] = ParentFitness(J);
        Sum += Fitness[J];
        Sorted = Sorted && Fitness[J] >= 0 && Sum <= std::numeric_limits<std::int32_t>::max();
        Reached[J] = static_cast<std::int32_t>(Sum);
    }
    std::array<std::uint16_t, TableTotal + 1> OwnersOnStack;
    const std::uint16_t* Owners = nullptr;
    if (Sorted && Total <= TableTotal && Size <= UINT16_MAX) {
        // Sorted means no score is below 0, so Total is the last running sum and every running
        // sum is 0 to Total. A pick P chooses member "how many running sums are at most P":
        // count each sum at its value, then add up, with no branch that depends on the scores.
        const auto Last = static_cast<std::size_t>(Total);
        std::fill_n(OwnersOnStack.begin(), Last + 1, std::uint16_t{0});
        for (std::size_t J = 0; J < Size; ++J)
            ++OwnersOnStack[static_cast<std::size_t>(Reached[J])];
        for (std::size_t P = 1; P <= Last; ++P)
            OwnersOnStack[P] = static_cast<std::uint16_t>(OwnersOnStack[P] + OwnersOnStack[P - 1]);
        Owners = OwnersOnStack.data();
    }
    const TWheel Wheel{Fitness, Reached, Sorted, Owners};

    // A local copy of the source keeps the seed in a register through some 700 draws; it is
    // written back once at the end.
    TRandom Draw = Source;
    const std::int64_t CrossoverLimit = Detail::SeedLimit(Crossover);
    const std::int64_t MutationLimit = Detail::SeedLimit(Mutation);
    Detail::TParentSlot<std::int32_t> A{Zeros};
    Detail::TParentSlot<std::int32_t> B{Zeros};
    for (std::size_t I = 0; I < Size; ++I) {
        PickParent(Size, ParentGenes, Wheel, Total, Draw, A);
        PickParent(Size, ParentGenes, Wheel, Total, Draw, B);
        double* Child = ChildGenes(I);
        if (Draw.Next() <= CrossoverLimit) {
            const auto Point =
                static_cast<std::size_t>(Detail::RoundDrawTimes(Draw.Next(), NumGenes));
            std::copy_n(A.Genes, Point, Child);
            std::copy(B.Genes + Point, B.Genes + G, Child + Point);
        } else {
            std::copy_n(A.Score > B.Score ? A.Genes : B.Genes, G, Child);
        }
        Mutate(Child, G, MutationLimit, Draw);
        Made(I, Child);
    }
    Source = Draw;
}

} // namespace

namespace Detail {

void BreedBlock(std::span<const double> Parents, std::span<const std::int32_t> Fitness,
                std::span<double> Children, std::int32_t NumGenes, double Crossover,
                double Mutation, TRandom& Source) {
    const auto G = static_cast<std::size_t>(NumGenes);
    if (NumGenes < 0 || Parents.size() != Fitness.size() * G || Children.size() != Parents.size())
        throw EInvalidArgument("BreedPopulation: " + std::to_string(Fitness.size()) +
                               " members of " + std::to_string(NumGenes) + " genes in blocks of " +
                               std::to_string(Parents.size()) + " and " +
                               std::to_string(Children.size()) + " genes");
    if (Fitness.empty())
        return;
    const double* From = Parents.data();
    double* To = Children.data();
    BreedInto(
        Fitness.size(), [From, G](std::size_t J) { return From + J * G; },
        [Fitness](std::size_t J) { return Fitness[J]; }, NumGenes, Crossover, Mutation, Source,
        [To, G](std::size_t I) { return To + I * G; }, [](std::size_t, const double*) {});
}

} // namespace Detail

void BreedPopulation(std::span<TChromosome> Population, std::int32_t NumGenes, double Crossover,
                     double Mutation, TRandom& Source) {
    RequireGenes(Population, NumGenes, "member");
    if (Population.empty())
        return;
    // The parents stay unchanged until every child is made: the children go to one block,
    // child I at I * G, and are copied in at the end.
    const auto G = static_cast<std::size_t>(NumGenes);
    std::array<double, StackGenes> OnStack;
    std::vector<double> OnHeap;
    double* Children = GeneBuffer(OnStack, OnHeap, Population.size() * G);
    BreedInto(
        Population.size(), ChromosomeGenes(Population), ChromosomeFitness(Population), NumGenes,
        Crossover, Mutation, Source, [Children, G](std::size_t I) { return Children + I * G; },
        [](std::size_t, const double*) {});
    for (std::size_t I = 0; I < Population.size(); ++I) {
        std::copy_n(Children + I * G, G, Population[I].Genes.begin());
        Population[I].Fitness = 0;
    }
}

void BreedPopulation(std::span<const TChromosome> Parents, std::span<TChromosome> Children,
                     std::int32_t NumGenes, double Crossover, double Mutation, TRandom& Source) {
    RequireGenes(Parents, NumGenes, "member");
    RequireOnePerParent(Children.size(), Parents.size(), "children");
    RequireGenes(Children, NumGenes, "child");
    // Two spans of members share a member only when their address ranges overlap.
    const std::less<const TChromosome*> Before;
    if (!Parents.empty() && Before(Children.data(), Parents.data() + Parents.size()) &&
        Before(Parents.data(), Children.data() + Children.size()))
        throw EInvalidArgument("BreedPopulation: the children must not be the parents");
    if (Parents.empty())
        return;
    BreedInto(
        Parents.size(), ChromosomeGenes(Parents), ChromosomeFitness(Parents), NumGenes, Crossover,
        Mutation, Source, [Children](std::size_t I) { return Children[I].Genes.data(); },
        [](std::size_t, const double*) {});
    for (TChromosome& Child : Children)
        Child.Fitness = 0;
}

void BreedPopulation(std::span<const TChromosome> Parents, std::span<TNeuralNet> Children,
                     std::int32_t NumGenes, double Crossover, double Mutation, TRandom& Source) {
    RequireGenes(Parents, NumGenes, "member");
    RequireOnePerParent(Children.size(), Parents.size(), "networks");
    for (std::size_t J = 0; J < Children.size(); ++J)
        if (Children[J].GetNumberOfWeights() != NumGenes)
            throw EInvalidArgument("BreedPopulation: network " + std::to_string(J) + " has " +
                                   std::to_string(Children[J].GetNumberOfWeights()) +
                                   " weights, the gene count is " + std::to_string(NumGenes));
    if (Parents.empty())
        return;
    // One child at a time goes through a small buffer straight into its network: no second
    // population passes through the cache.
    const auto G = static_cast<std::size_t>(NumGenes);
    std::array<double, StackGenes> OnStack;
    std::vector<double> OnHeap;
    double* Child = GeneBuffer(OnStack, OnHeap, G);
    BreedInto(
        Parents.size(), ChromosomeGenes(Parents), ChromosomeFitness(Parents), NumGenes, Crossover,
        Mutation, Source, [Child](std::size_t) { return Child; },
        [Children, G](std::size_t I, const double* Genes) {
            Children[I].PutWeights(std::span<const double>(Genes, G));
            Children[I].Fitness = 0;
        });
}

} // namespace Quenlor
