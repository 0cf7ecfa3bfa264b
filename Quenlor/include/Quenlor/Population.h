#pragma once

#include <Quenlor/Chromosome.h>
#include <Quenlor/NeuralNet.h>
#include <Quenlor/Operators.h>
#include <Quenlor/Random.h>
#include <Quenlor/Record.h>

#include <cstdint>
#include <span>
#include <vector>

namespace Quenlor {

/// How networks get their first weights. Rule, the default, keeps the weights that building a
/// network draws (each -1.0 or 0.0, as the colour game needs them); Uniform and Gaussian then
/// replace every weight, network by network in flat order, by a draw from the same source:
/// UniformDraw(Low, High) or GaussianDraw(Deviation) (<Quenlor/Operators.h>), exact on every
/// machine.
struct TStart {
    /// Which of the three.
    enum class TKind { Rule, Uniform, Gaussian };
    /// The kind of start.
    TKind Kind = TKind::Rule;
    /// Uniform's interval [Low, High): finite, Low below High.
    double Low = -1.0;
    /// See Low.
    double High = 1.0;
    /// Gaussian's deviation: finite and at least 0.
    double Deviation = 1.0;

    /// The weights that building draws.
    static TStart Rule() { return {}; }
    /// Weights from [Low, High).
    static TStart Uniform(double Low, double High) { return {TKind::Uniform, Low, High, 1.0}; }
    /// Weights about 0 with this deviation.
    static TStart Gaussian(double Deviation) { return {TKind::Gaussian, -1.0, 1.0, Deviation}; }
};

/// Throws EInvalidArgument, naming the setting, for a start whose numbers do not fit its kind.
void CheckStart(const TStart& Start);

/// Gives Net its first weights as Start says, drawing from Source (Rule: leaves them).
void DrawStartWeights(TNeuralNet& Net, const TStart& Start, TRandom& Source);

/// A population of networks of one shape with the chromosomes that breed them and its own
/// random source: everything that the course of an evolution depends on.
class TPopulation {
  public:
    /// Size networks of NumInputs inputs and the given layers, built one after the other from
    /// TRandom(Seed), as the same networks built from the process-wide source after
    /// SetRandSeed(Seed). Refuses (EInvalidArgument, before any draw) a Size below 1, an empty
    /// LayerSizes and counts below 1.
    /// Start other than the rule then draws every member's weights, member by member, from the
    /// same source.
    TPopulation(std::int32_t NumInputs, std::span<const std::int32_t> LayerSizes, bool BinaryOutput,
                std::int32_t Size, std::uint32_t Seed, const TStart& Start = {});

    /// A population of Nets, member I at index I, with the source TRandom(Seed); draws nothing
    /// (MakeNetwork builds networks of given weights). Refuses (EInvalidArgument) no network, a
    /// count that the other constructor refuses, and networks of different shapes or modes.
    TPopulation(std::vector<TNeuralNet> Nets, std::uint32_t Seed);

    /// Sets every member's genes: Genes holds Size() * NumGenes() finite values, member I's from
    /// I * NumGenes(). Clears Scores (the generation is a new one). Throws EInvalidArgument,
    /// changing nothing, for another count or a value that is not finite.
    void PutGenes(std::span<const double> Genes);

    /// The members' count.
    std::int32_t Size() const { return static_cast<std::int32_t>(Nets.size()); }
    /// The genes of each member, the weight count of a network.
    std::int32_t NumGenes() const { return Nets.front().GetNumberOfWeights(); }
    /// The neuron count of each layer, from the input side.
    std::vector<std::int32_t> LayerSizes() const;

    /// The networks, member I at index I.
    std::vector<TNeuralNet> Nets;
    /// The chromosomes paired with the networks by index; breeding works on them.
    std::vector<TChromosome> Chromosomes;
    /// The source of every breeding draw.
    TRandom Source;
    /// The generations bred so far: the networks hold generation Generation + 1.
    std::int64_t Generation = 0;
    /// The scores of the generation the networks hold, member I at index I, when an evolution
    /// stopped after scoring it; empty while that generation is unscored. A later evolution
    /// breeds from them, as one that had never stopped would, instead of scoring the
    /// generation again; population files keep them.
    std::vector<double> Scores;
    /// One line per generation that evolutions scored, oldest first, generations increasing;
    /// population files keep it, so that a run that goes on continues its record.
    std::vector<TGenerationRecord> Record;
    /// The best members that evolutions asked for one have seen, best first
    /// (BeforeInHallOfFame); population files keep it.
    std::vector<TFameEntry> HallOfFame;
};

} // namespace Quenlor
