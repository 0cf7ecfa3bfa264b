#pragma once

#include <Quenlor/Arithmetic.h>
#include <Quenlor/Operators.h>
#include <Quenlor/Population.h>
#include <Quenlor/Random.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Breeding of members whose genes lie in one block, member J's from J * NumGenes, as a
// population keeps them: the same draws, in the same order, as the calls on chromosomes.
namespace Quenlor::Detail {

// Round(Draw * N) for the real draw Draw = Seed * 2^-32, worked out in integers: Seed * N is
// exact in 64 bits and so is its rounding, halves to even. Breeding rounds such a product for
// every pick, and integers spare it the trip through the extended registers.
inline std::int64_t RoundDrawTimes(std::uint32_t Seed, std::int32_t N) {
    const std::int64_t Product = static_cast<std::int64_t>(Seed) * N; // |Product| < 2^63
    std::int64_t Whole = Product >> 32;                               // floor, also below 0
    const auto Fraction = static_cast<std::uint32_t>(Product);        // Product - Whole * 2^32
    // Added, not branched on: whether the fraction is above one half is a coin toss.
    Whole += static_cast<std::int64_t>((Fraction > 0x80000000u) |
                                       ((Fraction == 0x80000000u) & ((Whole & 1) != 0)));
    return Whole;
}

// A parent slot keeps the genes and the score (a whole Fitness or a real score) of the member
// last copied into it. Before the first copy its genes are all 0.0 and its score is 0, as for a
// freshly made chromosome.
template <class TScore> struct TParentSlot {
    const double* Genes;
    TScore Score = 0;
};

// A real draw is Seed * 2^-32 exactly, so Draw <= Rate holds exactly when Seed <= Rate * 2^32,
// that is Seed <= floor(Rate * 2^32) (the scaling by 2^32 is exact). Comparing seeds spares a
// conversion per draw. The limit is 64-bit so that a rate of 1 or more lets every seed through
// and one below 0 (or not a number) none.
constexpr std::int64_t SeedLimit(double Rate) {
    if (!(Rate >= 0))
        return -1;
    if (Rate >= 1)
        return std::int64_t{1} << 32;
    return static_cast<std::int64_t>(Rate * 0x1p32);
}

// The block of a population's genes, which the evolution breeds into a block of its own and
// swaps in.
struct TPopulationAccess {
    static std::vector<double>& Genes(TPopulation& Population) { return Population.Block; }
};

// The member of Size on whom the roulette's Pick falls, Fitness(J) giving member J's whole
// score (SpinWheel); -1 for none.
template <class TFitness>
std::int32_t SpinFitness(std::size_t Size, const TFitness& Fitness, std::int32_t Pick) {
    for (std::size_t J = 0; J < Size; ++J) {
        const std::int32_t F = Fitness(J);
        if (Pick < F && F > 0)
            return static_cast<std::int32_t>(J);
        Pick = WrapSub(Pick, F);
    }
    return -1;
}

// BreedPopulation from Parents (Fitness.size() members, parent J's score Fitness[J]) into
// Children, a block of the same size that overlaps no parent. Throws EInvalidArgument, before any
// draw, for blocks of other sizes.
void BreedBlock(std::span<const double> Parents, std::span<const std::int32_t> Fitness,
                std::span<double> Children, std::int32_t NumGenes, double Crossover,
                double Mutation, TRandom& Source);

// BreedGeneration from Parents (Scores.size() members) into Children, a block of the same size
// that overlaps no parent; refuses what BreedGeneration refuses, and blocks of other sizes.
void BreedGenerationBlock(std::span<const double> Parents, std::span<const double> Scores,
                          std::span<double> Children, std::int32_t NumGenes,
                          const TOperators& Operators, TRandom& Source);

} // namespace Quenlor::Detail
