#pragma once

#include <Quenlor/NeuralNet.h>
#include <Quenlor/Operators.h>
#include <Quenlor/Random.h>
#include <Quenlor/Record.h>

#include <cstdint>
#include <span>
#include <string>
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

namespace Detail {
struct TPopulationAccess;
}

/// A population of networks of one shape with its own random source: everything that the course
/// of an evolution depends on. The members' genes (each a network's flat weight vector, in the
/// order of TNeuralNet::GetWeights) lie one after the other in one block, member I's from
/// I * NumGenes(); a member's network is built from them when asked for (Network).
class TPopulation {
  public:
    /// Size networks of NumInputs inputs and the given layers, drawn one after the other from
    /// TRandom(Seed) as building those networks draws them: the same genes as the networks built
    /// from the process-wide source after SetRandSeed(Seed). Refuses (EInvalidArgument, before
    /// any draw) a Size below 1, an empty LayerSizes and counts below 1.
    /// Start other than the rule then draws every member's weights, member by member, from the
    /// same source.
    TPopulation(std::int32_t NumInputs, std::span<const std::int32_t> LayerSizes, bool BinaryOutput,
                std::int32_t Size, std::uint32_t Seed, const TStart& Start = {});

    /// A population of the shape whose member I has the genes Genes[I * G .. I * G + G - 1], G
    /// the shape's weight count, each member's Fitness 0, with the source TRandom(Seed); draws
    /// nothing and takes the block over without a copy. Refuses (EInvalidArgument) what the
    /// other constructor refuses, a block that is not a whole number of members (at least one),
    /// and values that are not finite.
    TPopulation(std::int32_t NumInputs, std::span<const std::int32_t> LayerSizes, bool BinaryOutput,
                std::vector<double> Genes, std::uint32_t Seed);

    /// A population of the weights and Fitness of Nets, member I from network I, with the source
    /// TRandom(Seed); draws nothing. Refuses (EInvalidArgument) no network, a count that the
    /// other constructors refuse, and networks of different shapes or modes.
    TPopulation(std::span<const TNeuralNet> Nets, std::uint32_t Seed);

    /// Sets every member's genes: Genes holds Size() * NumGenes() finite values, member I's from
    /// I * NumGenes(). Clears Scores (the generation is a new one). Throws EInvalidArgument,
    /// changing nothing, for another count or a value that is not finite.
    void PutGenes(std::span<const double> Genes);

    /// The members' count.
    std::int32_t Size() const {
        return static_cast<std::int32_t>(Block.size() / static_cast<std::size_t>(GeneCount));
    }
    /// The genes of each member, the weight count of a network.
    std::int32_t NumGenes() const { return GeneCount; }
    /// The inputs of each network.
    std::int32_t NumInputs() const { return Inputs; }
    /// The neuron count of each layer, from the input side.
    std::vector<std::int32_t> LayerSizes() const { return Layers; }
    /// True: threshold neurons; false: logistic.
    bool BinaryOutput() const { return Binary; }

    /// Every member's genes, member I's from I * NumGenes().
    std::span<const double> Genes() const { return Block; }
    /// Member I's genes; std::out_of_range unless 0 <= I < Size().
    std::span<const double> GenesOf(std::int32_t I) const;
    /// A network of member I's genes and Fitness, built with MakeNetwork (it draws nothing); a
    /// copy, which changes nothing in the population. std::out_of_range unless 0 <= I < Size().
    TNeuralNet Network(std::int32_t I) const;

    /// Each member's whole score as the last evaluation left it, member I at index I: its score
    /// with the roulette, 0 with the tournament, 0 once bred (and when built or loaded). An
    /// evolution sets it and refuses a population whose count of it is not Size().
    std::vector<std::int32_t> Fitness;
    /// The source of every breeding draw.
    TRandom Source;
    /// The generations bred so far: the members are generation Generation + 1.
    std::int64_t Generation = 0;
    /// The scores of the generation the members are, member I at index I, when an evolution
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

  private:
    // The evolution breeds into a block of its own and swaps it in.
    friend struct Detail::TPopulationAccess;
    // Checks the shape, refusing what the constructors refuse; sets the shape and GeneCount.
    void SetShape(std::int32_t NumInputs, std::span<const std::int32_t> LayerSizes,
                  bool BinaryOutput);
    std::int32_t Inputs = 0;
    std::vector<std::int32_t> Layers;
    bool Binary = true;
    std::int32_t GeneCount = 0;
    std::vector<double> Block;
};

/// Throws EInvalidArgument, its message Where followed by the problem, when P holds what a
/// population file cannot hold or an evolution cannot go on from: a Scores count other than the
/// members' (none is fine), a score that is not a number, a generation outside 0 .. the largest
/// std::int64_t less 1, a record whose generations do not increase within 1 .. Generation + 1,
/// whose evaluations do not increase (the largest count may repeat: the loop stops counting there),
/// whose scores are not worst <= mean <= best (a mean may be not-a-number), whose spread is below 0
/// or whose seconds are not a finite number of at least 0, and a hall of fame whose entries are out
/// of order (BeforeInHallOfFame), name a generation outside 1 .. Generation + 1 or a member outside
/// the population, hold a score that is not a number or genes not of the population's count or not
/// finite. SavePopulation refuses such a population, so that every file it writes can be read back.
void CheckPopulationState(const TPopulation& P, const std::string& Where);

} // namespace Quenlor
