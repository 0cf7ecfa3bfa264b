#pragma once

#include <Quenlor/Chromosome.h>
#include <Quenlor/NeuralNet.h>
#include <Quenlor/Random.h>

#include <cstdint>
#include <span>
#include <vector>

namespace Quenlor {

/// A population of networks of one shape with the chromosomes that breed them and its own
/// random source: everything that the course of an evolution depends on.
class TPopulation {
  public:
    /// Size networks of NumInputs inputs and the given layers, built one after the other from
    /// TRandom(Seed), as the same networks built from the process-wide source after
    /// SetRandSeed(Seed). Refuses (EInvalidArgument, before any draw) a Size below 1, an empty
    /// LayerSizes and counts below 1.
    TPopulation(std::int32_t NumInputs, std::span<const std::int32_t> LayerSizes, bool BinaryOutput,
                std::int32_t Size, std::uint32_t Seed);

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
};

} // namespace Quenlor
