#pragma once

#include <Quenlor/Operators.h>
#include <Quenlor/Population.h>
#include <Quenlor/Random.h>

#include <cstdint>
#include <span>
#include <vector>

// Breeding of members whose genes lie in one block, member J's from J * NumGenes, as a
// population keeps them: the same draws, in the same order, as the calls on chromosomes.
namespace Quenlor::Detail {

// The block of a population's genes, which the evolution breeds into a block of its own and
// swaps in.
struct TPopulationAccess {
    static std::vector<double>& Genes(TPopulation& Population) { return Population.Block; }
};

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
