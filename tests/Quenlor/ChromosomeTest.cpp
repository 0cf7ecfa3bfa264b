/*
 * Tests the passing of weights and Fitness between networks and chromosomes, in both directions,
 * and the errors raised when sizes disagree. The helpers build networks of 29 weights and
 * chromosomes of 29 genes, and Mark fills the networks with recognisable values. The tests then
 * copy with GetChromosomes or PutChromosomes and compare exactly, or provoke an error and check
 * that the targets kept their earlier values.
 */
#include <Quenlor/Chromosome.h>
#include <Quenlor/Errors.h>
#include <Quenlor/Random.h>

#include "Values.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Quenlor;

namespace {

// On four inputs these layers need (4 + 1) * 1 + (1 + 1) * 12 = 29 weights, one extra per neuron.
// The literal 29 in the helpers and tests depends on this shape, so change them together.
const std::int32_t WindowLayers[] = {1, 12};

std::vector<TNeuralNet> MakeNets(std::size_t Count) {
    std::vector<TNeuralNet> Nets;
    for (std::size_t I = 0; I < Count; ++I)
        Nets.emplace_back(4, WindowLayers, true);
    return Nets;
}

std::vector<TChromosome> MakeChromosomes(std::size_t Count, std::int32_t Genes = 29) {
    std::vector<TChromosome> Chromosomes;
    for (std::size_t I = 0; I < Count; ++I)
        Chromosomes.emplace_back(Genes);
    return Chromosomes;
}

// Gives every network distinct weights and a Fitness, so copies can be told apart.
void Mark(std::vector<TNeuralNet>& Nets) {
    for (std::size_t I = 0; I < Nets.size(); ++I) {
        std::vector<double> W(29);
        // K / 64 stays below 1 for K up to 28, so no two networks share a weight: network 2 holds
        // 2.0 to 2.4375. Sixty-fourths are exact in binary, which lets the tests compare with
        // equality.
        for (std::size_t K = 0; K < W.size(); ++K)
            W[K] = static_cast<double>(I) + static_cast<double>(K) / 64.0;
        Nets[I].PutWeights(W);
        Nets[I].Fitness = static_cast<std::int32_t>(I) - 3; // negative values travel too
    }
}

} // namespace

TEST(Chromosome, NewChromosomeIsZero) {
    // A known seed makes a draw from the global source visible as a changed RandSeed.
    SetRandSeed(3);
    TChromosome C(29);
    EXPECT_EQ(RandSeed(), 3u); // draws nothing
    EXPECT_EQ(C.NumGenes, 29);
    EXPECT_EQ(C.Genes, std::vector<double>(29, 0.0));
    EXPECT_EQ(C.Fitness, 0);
    EXPECT_THROW(TChromosome(-1), EInvalidArgument);
}

TEST(Chromosome, PutChromoCopiesOnlyAnArrayOfEqualLength) {
    TChromosome C(29);
    C.Fitness = 3;
    std::vector<double> Source(29);
    for (std::size_t I = 0; I < Source.size(); ++I)
        Source[I] = 0.5 * static_cast<double>(I);
    C.PutChromo(Source);
    EXPECT_EQ(C.Genes, Source);
    EXPECT_EQ(C.Fitness, 3);

    // One gene short, and 9.0 differs from Source[0], which is 0.0, so a copy begun before the
    // length check would show at the first gene.
    const std::vector<double> Short(28, 9.0);
    try {
        C.PutChromo(Short);
        FAIL() << "no size error";
    } catch (const ESizeMismatch& E) {
        EXPECT_STREQ(E.what(), "ERROR <TChromosome.PutChromo>: Non-Equal Array Sizes! tried<28> "
                               "actual<29>");
    }
    EXPECT_EQ(C.Genes, Source); // nothing copied

    // Zero genes is a valid length: an empty array matches it, and a longer one is still refused.
    TChromosome Empty(0);
    Empty.PutChromo({});
    EXPECT_TRUE(Empty.Genes.empty());
    EXPECT_THROW(Empty.PutChromo(Short), ESizeMismatch);
}

TEST(Chromosome, GetChromosomesCopiesFitnessAndWeights) {
    auto Nets = MakeNets(20);
    Mark(Nets);
    auto Chromosomes = MakeChromosomes(25);
    // A nonzero mark on a chromosome beyond the 20 networks; with the default 0, a reset of the
    // surplus ones would go unnoticed.
    Chromosomes[22].Fitness = 11;
    GetChromosomes(Nets, Chromosomes, 29);
    for (std::size_t I = 0; I < 20; ++I) {
        EXPECT_EQ(Chromosomes[I].Fitness, Nets[I].Fitness);
        EXPECT_EQ(Chromosomes[I].Genes, WeightsOf(Nets[I]));
    }
    for (std::size_t I = 20; I < 25; ++I)
        EXPECT_EQ(Chromosomes[I].Genes, std::vector<double>(29, 0.0)) << I;
    EXPECT_EQ(Chromosomes[22].Fitness, 11);

    auto Untouched = MakeChromosomes(2);
    Untouched[0].Fitness = 5;
    GetChromosomes({}, Untouched, 29);
    EXPECT_EQ(Untouched[0].Fitness, 5);
}

TEST(Chromosome, RoundTripLeavesNetworksAsTheyWere) {
    auto Nets = MakeNets(20);
    Mark(Nets);
    std::vector<std::vector<double>> Before;
    for (const auto& N : Nets)
        Before.push_back(WeightsOf(N));
    auto Chromosomes = MakeChromosomes(20);
    GetChromosomes(Nets, Chromosomes, 29);
    // Wipe both weights and Fitness, so that only PutChromosomes can bring them back; 100 lies
    // outside the marked range of -3 to 16.
    for (auto& N : Nets) {
        N.PutWeights(std::vector<double>(29, 0.0));
        N.Fitness = 100;
    }
    PutChromosomes(Nets, Chromosomes);
    for (std::size_t I = 0; I < 20; ++I) {
        EXPECT_EQ(WeightsOf(Nets[I]), Before[I]);
        EXPECT_EQ(Nets[I].Fitness, static_cast<std::int32_t>(I) - 3);
    }
}

TEST(Chromosome, PutChromosomesSizeRules) {
    auto Chromosomes = MakeChromosomes(3);
    std::vector<TNeuralNet> None;
    PutChromosomes(None, Chromosomes); // nothing to do, nothing to report

    auto Nets = MakeNets(20);
    Mark(Nets);
    // One chromosome too few for the 20 networks, whereas a surplus was accepted above when there
    // were no networks.
    auto Nineteen = MakeChromosomes(19);
    try {
        PutChromosomes(Nets, Nineteen);
        FAIL() << "no size error";
    } catch (const ESizeMismatch& E) {
        EXPECT_STREQ(E.what(), "ERROR <PutChromosomes()>: Non-Equal Array Sizes!");
    }
    EXPECT_EQ(Nets[0].Fitness, -3); // no network changed
    EXPECT_EQ(WeightsOf(Nets[0])[1], 1.0 / 64.0);
}

TEST(Chromosome, MismatchedCountsAreRefusedBeforeCopying) {
    auto Nets = MakeNets(3);
    Mark(Nets);
    auto Two = MakeChromosomes(2);
    EXPECT_THROW(GetChromosomes(Nets, Two, 29), EInvalidArgument);
    auto Three = MakeChromosomes(3);
    EXPECT_THROW(GetChromosomes(Nets, Three, 28), EInvalidArgument);
    // Network 0 is marked -3, so a Fitness still at 0 shows that nothing was copied before the
    // refusal.
    EXPECT_EQ(Three[0].Fitness, 0);

    // A chromosome of the wrong length meets PutChromo's size error.
    std::vector<TChromosome> Mixed;
    Mixed.emplace_back(29);
    // The odd length sits in the middle, so looking at the first chromosome alone would not find
    // it.
    Mixed.emplace_back(30);
    Mixed.emplace_back(29);
    EXPECT_THROW(GetChromosomes(Nets, Mixed, 29), ESizeMismatch);

    // Loading it back is refused before any network changes.
    EXPECT_THROW(PutChromosomes(Nets, Mixed), EInvalidArgument);
    EXPECT_EQ(Nets[0].Fitness, -3);
}
