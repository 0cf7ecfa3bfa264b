#include <Quenlor/Population.h>

#include <Quenlor/Errors.h>

#include <string>

namespace Quenlor {

namespace {

void RequirePositive(std::int64_t Count, const std::string& What) {
    if (Count < 1)
        throw EInvalidArgument(What + " must be at least 1, got " + std::to_string(Count));
}

} // namespace

TPopulation::TPopulation(std::int32_t NumInputs, std::span<const std::int32_t> LayerSizes,
                         bool BinaryOutput, std::int32_t Size, std::uint32_t Seed)
    : Source(Seed) {
    RequirePositive(Size, "A population's size");
    RequirePositive(NumInputs, "A network's input count");
    if (LayerSizes.empty())
        throw EInvalidArgument("A network needs at least one layer");
    for (std::size_t K = 0; K < LayerSizes.size(); ++K)
        RequirePositive(LayerSizes[K], "The size of layer " + std::to_string(K));
    Nets.reserve(static_cast<std::size_t>(Size));
    for (std::int32_t I = 0; I < Size; ++I)
        Nets.emplace_back(NumInputs, LayerSizes, BinaryOutput, Source);
    Chromosomes.reserve(static_cast<std::size_t>(Size));
    for (std::int32_t I = 0; I < Size; ++I)
        Chromosomes.emplace_back(Nets.front().GetNumberOfWeights());
}

std::vector<std::int32_t> TPopulation::LayerSizes() const {
    std::vector<std::int32_t> Sizes;
    for (const TNeuronLayer& Layer : Nets.front().Layers)
        Sizes.push_back(Layer.NumNeurons);
    return Sizes;
}

} // namespace Quenlor
