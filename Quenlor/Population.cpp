#include <Quenlor/Population.h>

#include <Quenlor/Errors.h>

#include "Evaluation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>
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
        // Its draws reach 6 deviations, which must be finite weights.
        if (Start.Deviation > MaxDeviation) {
            char Text[80];
            std::snprintf(Text, sizeof Text, "at most %.17g, got %.17g", MaxDeviation,
                          Start.Deviation);
            throw EInvalidArgument(std::string("A Gaussian start's deviation must be ") + Text);
        }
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

void TPopulation::SetShape(std::int32_t NumInputs, std::span<const std::int32_t> LayerSizes,
                           bool BinaryOutput) {
    RequirePositive(NumInputs, "A network's input count");
    if (LayerSizes.empty())
        throw EInvalidArgument("A network needs at least one layer");
    for (std::size_t K = 0; K < LayerSizes.size(); ++K)
        RequirePositive(LayerSizes[K], "The size of layer " + std::to_string(K));
    GeneCount = Detail::ShapeWeightCount(NumInputs, LayerSizes);
    Inputs = NumInputs;
    Layers.assign(LayerSizes.begin(), LayerSizes.end());
    Binary = BinaryOutput;
}

TPopulation::TPopulation(std::int32_t NumInputs, std::span<const std::int32_t> LayerSizes,
                         bool BinaryOutput, std::int32_t Size, std::uint32_t Seed,
                         const TStart& Start)
    : Source(Seed) {
    CheckStart(Start);
    RequirePositive(Size, "A population's size");
    SetShape(NumInputs, LayerSizes, BinaryOutput);
    const auto Row = static_cast<std::size_t>(GeneCount);
    Block.resize(static_cast<std::size_t>(Size) * Row);
    // Building a network draws its weights neuron by neuron in flat order; members follow one
    // another, and so do their genes here.
    for (double& W : Block)
        W = Detail::RuleWeight(Source);
    if (Start.Kind != TStart::TKind::Rule)
        for (double& W : Block)
            W = Start.Kind == TStart::TKind::Uniform ? UniformDraw(Start.Low, Start.High, Source)
                                                     : GaussianDraw(Start.Deviation, Source);
    Fitness.assign(static_cast<std::size_t>(Size), 0);
}

TPopulation::TPopulation(std::int32_t NumInputs, std::span<const std::int32_t> LayerSizes,
                         bool BinaryOutput, std::vector<double> Genes, std::uint32_t Seed)
    : Source(Seed) {
    SetShape(NumInputs, LayerSizes, BinaryOutput);
    const auto Row = static_cast<std::size_t>(GeneCount);
    if (Genes.empty() || Genes.size() % Row != 0)
        throw EInvalidArgument("A population of " + std::to_string(Row) +
                               " genes a member needs a whole number of members, at least one, "
                               "got " +
                               std::to_string(Genes.size()) + " values");
    if (Genes.size() / Row > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw EInvalidArgument("A population's size is too large: " +
                               std::to_string(Genes.size() / Row));
    for (std::size_t K = 0; K < Genes.size(); ++K)
        if (!std::isfinite(Genes[K]))
            throw EInvalidArgument("Gene " + std::to_string(K % Row) + " of member " +
                                   std::to_string(K / Row) + " is not a finite number");
    Block = std::move(Genes);
    Fitness.assign(Block.size() / Row, 0);
}

TPopulation::TPopulation(std::span<const TNeuralNet> Nets, std::uint32_t Seed) : Source(Seed) {
    if (Nets.empty())
        throw EInvalidArgument("A population's size must be at least 1, got 0");
    const TNeuralNet& First = Nets.front();
    std::vector<std::int32_t> Sizes;
    for (const TNeuronLayer& Layer : First.Layers)
        Sizes.push_back(Layer.NumNeurons);
    SetShape(First.NumInputs, Sizes, First.BinaryOutput);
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
    const auto Row = static_cast<std::size_t>(GeneCount);
    Block.resize(Nets.size() * Row);
    Fitness.resize(Nets.size());
    for (std::size_t I = 0; I < Nets.size(); ++I) {
        Nets[I].GetWeights(std::span<double>(Block).subspan(I * Row, Row));
        Fitness[I] = Nets[I].Fitness;
    }
}

void TPopulation::PutGenes(std::span<const double> Genes) {
    const auto Row = static_cast<std::size_t>(NumGenes());
    if (Genes.size() != Block.size())
        throw EInvalidArgument("PutGenes: " + std::to_string(Size()) + " members of " +
                               std::to_string(Row) + " genes need " + std::to_string(Block.size()) +
                               " values, got " + std::to_string(Genes.size()));
    for (std::size_t K = 0; K < Genes.size(); ++K)
        if (!std::isfinite(Genes[K]))
            throw EInvalidArgument("PutGenes: gene " + std::to_string(K % Row) + " of member " +
                                   std::to_string(K / Row) + " is not a finite number");
    std::copy(Genes.begin(), Genes.end(), Block.begin());
    Scores.clear();
}

std::span<const double> TPopulation::GenesOf(std::int32_t I) const {
    if (I < 0 || I >= Size())
        throw std::out_of_range("Member " + std::to_string(I) + " of a population of " +
                                std::to_string(Size()));
    const auto Row = static_cast<std::size_t>(GeneCount);
    return std::span<const double>(Block).subspan(static_cast<std::size_t>(I) * Row, Row);
}

TNeuralNet TPopulation::Network(std::int32_t I) const {
    TNeuralNet Net = MakeNetwork(Inputs, Layers, Binary, GenesOf(I));
    Net.Fitness = Fitness.at(static_cast<std::size_t>(I));
    return Net;
}

void CheckPopulationState(const TPopulation& P, const std::string& Where) {
    const auto Fail = [&](const std::string& Problem) { throw EInvalidArgument(Where + Problem); };
    const auto Members = static_cast<std::size_t>(P.Size());
    if (!P.Scores.empty() && P.Scores.size() != Members)
        Fail("the population holds " + std::to_string(P.Scores.size()) + " scores for " +
             std::to_string(Members) + " members");
    for (std::size_t I = 0; I < P.Scores.size(); ++I)
        if (std::isnan(P.Scores[I]))
            Fail("member " + std::to_string(I) + "'s score is not a number");
    constexpr std::int64_t Largest = std::numeric_limits<std::int64_t>::max();
    if (P.Generation < 0 || P.Generation == Largest)
        Fail("the generation must be from 0 to " + std::to_string(Largest - 1) + ", got " +
             std::to_string(P.Generation));
    const std::int64_t Held = P.Generation + 1;
    for (std::size_t K = 0; K < P.Record.size(); ++K) {
        const TGenerationRecord& R = P.Record[K];
        const std::string Which = "record line " + std::to_string(K);
        const std::int64_t Previous = K == 0 ? 0 : P.Record[K - 1].Generation;
        if (R.Generation < 1 || R.Generation > Held)
            Fail(Which + "'s generation must be from 1 to " + std::to_string(Held) + ", got " +
                 std::to_string(R.Generation));
        if (R.Generation <= Previous)
            Fail(Which + "'s generation, " + std::to_string(R.Generation) +
                 ", does not follow the line before, " + std::to_string(Previous));
        if (std::isnan(R.Best) || std::isnan(R.Worst))
            Fail(Which + "'s best or worst score is not a number");
        if (R.Worst > R.Best || (!std::isnan(R.Mean) && (R.Mean < R.Worst || R.Mean > R.Best)))
            Fail(Which + ": the scores must be worst <= mean <= best");
        if (R.Spread < 0)
            Fail(Which + ": the spread must be at least 0");
        const std::int64_t Counted = K == 0 ? 0 : P.Record[K - 1].Evaluations;
        if (R.Evaluations < 1 || (R.Evaluations <= Counted && R.Evaluations != Largest))
            Fail(Which + "'s evaluations, " + std::to_string(R.Evaluations) +
                 ", must be more than the line before's, " + std::to_string(Counted));
        if (!(std::isfinite(R.Seconds) && R.Seconds >= 0))
            Fail(Which + ": the seconds must be a finite number of at least 0");
    }
    const auto Genes = static_cast<std::size_t>(P.NumGenes());
    for (std::size_t K = 0; K < P.HallOfFame.size(); ++K) {
        const TFameEntry& E = P.HallOfFame[K];
        const std::string Which = "hall of fame entry " + std::to_string(K);
        if (E.Generation < 1 || E.Generation > Held)
            Fail(Which + "'s generation must be from 1 to " + std::to_string(Held) + ", got " +
                 std::to_string(E.Generation));
        if (E.Member < 0 || static_cast<std::size_t>(E.Member) >= Members)
            Fail(Which + "'s member must be from 0 to " + std::to_string(Members - 1) + ", got " +
                 std::to_string(E.Member));
        if (std::isnan(E.Score))
            Fail(Which + "'s score is not a number");
        if (E.Genes.size() != Genes)
            Fail(Which + " holds " + std::to_string(E.Genes.size()) + " genes, not " +
                 std::to_string(Genes));
        for (std::size_t G = 0; G < Genes; ++G)
            if (!std::isfinite(E.Genes[G]))
                Fail(Which + "'s weight " + std::to_string(G) + " is not a finite number");
        if (K > 0 && !BeforeInHallOfFame(P.HallOfFame[K - 1], E))
            Fail(Which + " is out of order: the hall of fame goes by score (highest first), "
                         "then generation, then member");
    }
}

} // namespace Quenlor
