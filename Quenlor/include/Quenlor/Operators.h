#pragma once

#include <Quenlor/Breeding.h>
#include <Quenlor/Chromosome.h>
#include <Quenlor/Random.h>

#include <cstdint>
#include <span>

namespace Quenlor {

/// How the parents of a child are chosen.
enum class TSelection {
    /// A wheel weighted by score; needs whole scores (see TOperators).
    Roulette,
    /// The best of TournamentSize members drawn at random; any real scores.
    Tournament,
};

/// How two parents' genes are combined.
enum class TCrossover {
    /// Genes before a crossing point come from parent A, the rest from parent B.
    OnePoint,
    /// Each gene comes from parent A or parent B by a draw of its own.
    Uniform,
};

/// What a mutating gene becomes.
enum class TMutation {
    /// A draw from [0, 1) replaces the gene.
    Replace,
    /// A value from [MutationLow, MutationHigh) replaces the gene.
    ReplaceRange,
    /// A value from [-MutationStep, MutationStep) is added to the gene.
    AddUniform,
    /// An approximately normal value of deviation MutationStep is added to the gene.
    AddGaussian,
};

/// The genetic operators of one generation. Every default is the breeding that
/// BreedPopulation does, so a default TOperators breeds exactly as BreedPopulation.
///
/// Scores: higher is better. Roulette reads each score as a 32-bit whole number (its wheel is
/// the integer wheel of BreedPopulation); the other choices only compare scores and take any
/// real that is not a number. Ties between equal scores go to the member of lower index.
///
/// Draws, all from the one source handed in, in this order for each child in turn:
/// 1. parent A: roulette one draw; tournament TournamentSize integer draws Random(n), the
///    members drawn, the best of them chosen (equal scores: the lower index);
/// 2. parent B: the same;
/// 3. the crossover draw; when it is at most CrossoverRate, one-point takes one more draw (the
///    crossing point, as BreedPopulation), uniform one draw per gene in gene order (below 1/2:
///    parent A's gene, else parent B's). Without crossover the child copies parent A when A's
///    score is above B's, else parent B;
/// 4. per gene in order its mutation draw; when it is at most MutationRate, Replace,
///    ReplaceRange and AddUniform take one more draw u, AddGaussian twelve: u1 .. u12.
///
/// Values: Replace gives u; ReplaceRange gives Low + u * (High - Low), each step rounded to a
/// double, and the largest double below High when that rounds up to High; AddUniform adds
/// MutationStep * (2u - 1); AddGaussian adds MutationStep * (u1 + ... + u12 - 6), whose
/// deviation is exactly 1 times MutationStep (a sum of twelve uniform draws; it never leaves
/// [-6, 6] deviations); a gene that either addition would carry past the largest double becomes
/// that double, of its sign. Only +, -, * and comparisons are used, each product rounded before
/// it is added, so each result is the same on every machine and with any compiler's contraction.
///
/// Elitism: the Elitism best members (by score, ties to the lower index) go on unchanged to
/// members 0 .. Elitism - 1 of the next generation, best first, and take no draws; children
/// are bred for the members from Elitism on, each drawn as above.
///
/// Two habits of the roulette that a user should know: a pick that chooses nobody (it can
/// happen when the draw times the total rounds up to the total) keeps the parent that the slot
/// held before, and when no score is above 0 every pick chooses nobody, so the children come
/// from all-zero genes but for their mutations.
struct TOperators {
    /// How parents are chosen.
    TSelection Selection = TSelection::Roulette;
    /// The members drawn for each tournament: 1 to the population size.
    std::int32_t TournamentSize = 2;
    /// How many of the best members go on unchanged: 0 to the population size less 1.
    std::int32_t Elitism = 0;
    /// How parents' genes are combined.
    TCrossover Crossover = TCrossover::OnePoint;
    /// A child is crossed when its crossover draw is at most this: 0 to 1.
    double CrossoverRate = Quenlor::CrossoverRate;
    /// What a mutating gene becomes.
    TMutation Mutation = TMutation::Replace;
    /// A gene mutates when its mutation draw is at most this: 0 to 1.
    double MutationRate = Quenlor::MutationRate;
    /// The lower end of ReplaceRange's interval.
    double MutationLow = 0.0;
    /// The upper end of ReplaceRange's interval, above MutationLow.
    double MutationHigh = 1.0;
    /// The scale of AddUniform and AddGaussian: a finite number of at least 0.
    double MutationStep = 0.1;
};

/// The colour game's operators, every default above: they breed exactly as BreedPopulation and
/// so reproduce every run of the game and of earlier versions.
TOperators GameOperators();

/// A start for problems of real weights and real scores: tournaments of 3, the 2 best kept,
/// one-point crossover at 0.7, and an added Gaussian step of 0.5 to a gene at rate 0.2, which
/// lets weights change sign and scores be any real.
TOperators RealValuedOperators();

/// Low + u * (High - Low) for one draw u of Source, each step rounded to a double, and the
/// largest double below High when that rounds up to High: a value from [Low, High). When
/// High - Low is wider than the largest double, (Low + s) + s with s = u * (High / 2 - Low / 2).
double UniformDraw(double Low, double High, TRandom& Source);

/// Deviation * (u1 + ... + u12 - 6) for twelve draws of Source: approximately normal, of
/// deviation exactly Deviation, never beyond 6 deviations; exact on every machine.
double GaussianDraw(double Deviation, TRandom& Source);

/// The largest deviation whose Gaussian draws (up to 6 deviations) are all finite: a start or
/// an add_gaussian step above it is refused.
inline constexpr double MaxDeviation = 0x1.5555555555554p+1021;

/// Throws EInvalidArgument, naming the setting, when Operators do not fit a population of
/// PopulationSize members: a rate outside [0, 1], a tournament size below 1 or above the
/// population, elitism not below the population, an empty or non-finite interval, a negative or
/// non-finite step.
void CheckOperators(const TOperators& Operators, std::int32_t PopulationSize);

/// True when Operators breed exactly as BreedPopulation with their rates: roulette, one-point
/// crossover, replacement from [0, 1) and no elitism.
bool IsPlainBreeding(const TOperators& Operators);

/// The score of member I as the roulette reads it: Score when it is a whole number from
/// -2147483648 to 2147483647; otherwise throws EInvalidArgument naming member I.
std::int32_t WholeScore(double Score, std::size_t I);

/// Breeds the next generation of Population in place with Operators, from Scores (one per
/// member, none of them not a number; whole for the roulette). Every member ends with Fitness
/// 0. Refuses (EInvalidArgument, before any draw) operators that do not fit, scores of another
/// count or that are not numbers, and members whose gene count is not NumGenes.
void BreedGeneration(std::span<TChromosome> Population, std::span<const double> Scores,
                     std::int32_t NumGenes, const TOperators& Operators, TRandom& Source);

} // namespace Quenlor
