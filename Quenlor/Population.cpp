#include <Quenlor/Population.h>

#include <Quenlor/Errors.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace Quenlor {

namespace {

void RequirePositive(std::int64_t Count, const std::string& What) {
    if (Count < 1)
        throw EInvalidArgument(What + " must be at least 1, got " + std::to_string(Count));
}

} // namespace

void CheckStart(const TStart& Start) {
    switch (Start.Kind) {
    case TStart::TKind::Rule:
        return;
    case TStart::TKind::Uniform:
        if (!(std::isfinite(Start.Low) && std::isfinite(Start.High) && Start.Low < Start.High))
            throw EInvalidArgument("A uniform start needs finite ends, the lower below the upper, "
                                   "got [" +
                                   std::to_string(Start.Low) + ", " + std::to_string(Start.High) +
                                   ")");
        return;
    case TStart::TKind::Gaussian:
        if (!(std::isfinite(Start.Deviation) && Start.Deviation >= 0.0))
            throw EInvalidArgument("A Gaussian start needs a finite deviation of at least 0, got " +
                                   std::to_string(Start.Deviation));
        return;
    }
    throw EInvalidArgument("Unknown start");
}

void DrawStartWeights(TNeuralNet& Net, const TStart& Start, TRandom& Source) {
    CheckStart(Start);
    if (Start.Kind == TStart::TKind::Rule)
        return;
    std::vector<double> Weights(static_cast<std::size_t>(Net.GetNumberOfWeights()));
    for (double& W : Weights)
        W = Start.Kind == TStart::TKind::Uniform ? UniformDraw(Start.Low, Start.High, Source)
                                                 : GaussianDraw(Start.Deviation, Source);
    Net.PutWeights(Weights);
}

TPopulation::TPopulation(std::int32_t NumInputs, std::span<const std::int32_t> LayerSizes,
                         bool BinaryOutput, std::int32_t Size, std::uint32_t Seed,
                         const TStart& Start)
    : Source(Seed) {
    CheckStart(Start);
    RequirePositive(Size, "A population's size");
    RequirePositive(NumInputs, "A network's input count");
    if (LayerSizes.empty())
        throw EInvalidArgument("A network needs at least one layer");
    for (std::size_t K = 0; K < LayerSizes.size(); ++K)
        RequirePositive(LayerSizes[K], "The size of layer " + std::to_string(K));
    Nets.reserve(static_cast<std::size_t>(Size));
    for (std::int32_t I = 0; I < Size; ++I)
        Nets.emplace_back(NumInputs, LayerSizes, BinaryOutput, Source);
    for (TNeuralNet& Net : Nets)
        DrawStartWeights(Net, Start, Source);
    Chromosomes.reserve(static_cast<std::size_t>(Size));
    for (std::int32_t I = 0; I < Size; ++I)
        Chromosomes.emplace_back(Nets.front().GetNumberOfWeights());
}

TPopulation::TPopulation(std::vector<TNeuralNet> Nets, std::uint32_t Seed) : Source(Seed) {
    if (Nets.empty())
        throw EInvalidArgument("A population's size must be at least 1, got 0");
    const TNeuralNet& First = Nets.front();
    RequirePositive(First.NumInputs, "A network's input count");
    for (std::size_t K = 0; K < First.Layers.size(); ++K)
        RequirePositive(First.Layers[K].NumNeurons, "The size of layer " + std::to_string(K));
    for (std::size_t I = 1; I < Nets.size(); ++I) {
        const TNeuralNet& Net = Nets[I];
        bool Same = Net.NumInputs == First.NumInputs && Net.BinaryOutput == First.BinaryOutput &&
                    Net.Layers.size() == First.Layers.size();
        for (std::size_t K = 0; Same && K < Net.Layers.size(); ++K)
            Same = Net.Layers[K].NumNeurons == First.Layers[K].NumNeurons;
        if (!Same)
            throw EInvalidArgument("Network " + std::to_string(I) +
                                   " differs in shape or mode from network 0");
    }
    this->Nets = std::move(Nets);
    Chromosomes.reserve(this->Nets.size());
    for (std::size_t I = 0; I < this->Nets.size(); ++I)
        Chromosomes.emplace_back(NumGenes());
}

void TPopulation::PutGenes(std::span<const double> Genes) {
    const auto Row = static_cast<std::size_t>(NumGenes());
    if (Genes.size() != Nets.size() * Row)
        throw EInvalidArgument("PutGenes: " + std::to_string(Nets.size()) + " members of " +
                               std::to_string(Row) + " genes need " +
                               std::to_string(Nets.size() * Row) + " values, got " +
                               std::to_string(Genes.size()));
    for (std::size_t K = 0; K < Genes.size(); ++K)
        if (!std::isfinite(Genes[K]))
            throw EInvalidArgument("PutGenes: gene " + std::to_string(K % Row) + " of member " +
                                   std::to_string(K / Row) + " is not a finite number");
    for (std::size_t I = 0; I < Nets.size(); ++I)
        Nets[I].PutWeights(Genes.subspan(I * Row, Row));
    Scores.clear();
}

std::vector<std::int32_t> TPopulation::LayerSizes() const {
    std::vector<std::int32_t> Sizes;
    for (const TNeuronLayer& Layer : Nets.front().Layers)
        Sizes.push_back(Layer.NumNeurons);
    return Sizes;
}

} // namespace Quenlor
