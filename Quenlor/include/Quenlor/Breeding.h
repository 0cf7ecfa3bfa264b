#pragma once

#include <Quenlor/Chromosome.h>
#include <Quenlor/Random.h>

#include <cstdint>
#include <span>

namespace Quenlor {

/// A child is made by crossover when its crossover draw is at most this.
inline constexpr double CrossoverRate = 0.7;
/// A gene mutates when its mutation draw is at most this.
inline constexpr double MutationRate = 0.05;

/// The member that a pick of the roulette wheel chooses, or -1 for nobody. Members with a
/// Fitness of 0 or below take no room; passing a member takes its Fitness off the pick.
std::int32_t SpinWheel(std::span<const TChromosome> Population, std::int32_t Pick);

/// Breeds the next generation in place: per member, two parents by a roulette wheel weighted by
/// Fitness, one-point crossover, then per-gene mutation. Every member ends with Fitness 0.
/// Every member must have NumGenes genes; otherwise the call is refused before any draw.
/// The rates are CrossoverRate and MutationRate.
void BreedPopulation(std::span<TChromosome> Population, std::int32_t NumGenes);

/// The same, drawing from Source instead of the process-wide source.
void BreedPopulation(std::span<TChromosome> Population, std::int32_t NumGenes, TRandom& Source);

/// BreedPopulation with the rates given: a child is crossed when its crossover draw is at most
/// Crossover, a gene mutates when its mutation draw is at most Mutation. The draws follow the
/// same order as with the fixed rates; a rate of 1 always fires, below 0 never (0 only for a draw
/// of exactly 0).
void BreedPopulation(std::span<TChromosome> Population, std::int32_t NumGenes, double Crossover,
                     double Mutation);

/// The same, drawing from Source.
void BreedPopulation(std::span<TChromosome> Population, std::int32_t NumGenes, double Crossover,
                     double Mutation, TRandom& Source);

/// BreedPopulation from Parents into Children, leaving the parents as they were: child I is
/// the member I that the in-place call would make, drawn in the same order, with Fitness 0.
/// Children must be as many as Parents, hold NumGenes genes each and be other members than the
/// parents; otherwise the call is refused before any draw. A caller that keeps two populations
/// and swaps them spares copying the children back.
void BreedPopulation(std::span<const TChromosome> Parents, std::span<TChromosome> Children,
                     std::int32_t NumGenes, double Crossover, double Mutation, TRandom& Source);

/// BreedPopulation from Parents straight into networks: network I takes the weights of child I
/// (as PutWeights would) and Fitness 0, drawn in the same order as the other calls. Children
/// must be as many as Parents and have NumGenes weights each; otherwise the call is refused
/// before any draw. A caller that keeps networks and their chromosomes (GetChromosomes) spares a
/// second population and the copy back.
void BreedPopulation(std::span<const TChromosome> Parents, std::span<TNeuralNet> Children,
                     std::int32_t NumGenes, double Crossover, double Mutation, TRandom& Source);

} // namespace Quenlor
