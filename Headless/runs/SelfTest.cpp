#include "runs/SelfTest.h"

#include "MainUnit/Colors.h"
#include "MainUnit/EvaluationCycle.h"
#include "formats/Fingerprint.h"
#include "runs/Run.h"

#include <Quenlor/Breeding.h>
#include <Quenlor/Chromosome.h>
#include <Quenlor/Evolution.h>
#include <Quenlor/FloatingPoint.h>
#include <Quenlor/NeuralNet.h>
#include <Quenlor/Operators.h>
#include <Quenlor/Population.h>
#include <Quenlor/Random.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

namespace Headless::Runs {

namespace {

using Quenlor::TRandom;

// The digest of one family. Every value goes in as its bits, least significant byte first, so
// that the byte order of the machine does not matter.
class TDigest {
  public:
    explicit TDigest(bool Flip) : FlipNext(Flip) {}
    void Word(std::uint64_t W) {
        for (int B = 0; B < 8; ++B) {
            Value ^= (W >> (8 * B)) & 0xFF;
            Value *= 1099511628211ull;
        }
    }
    void Real(double X) {
        std::uint64_t Bits = std::bit_cast<std::uint64_t>(X);
        if (FlipNext)
            Bits ^= 1;
        FlipNext = false;
        Word(Bits);
    }
    void Reals(std::span<const double> Xs) {
        for (const double X : Xs)
            Real(X);
    }
    void Whole(std::int64_t N) { Word(static_cast<std::uint64_t>(N)); }
    void Text(std::string_view S) {
        Whole(static_cast<std::int64_t>(S.size()));
        for (const char C : S) {
            Value ^= static_cast<unsigned char>(C);
            Value *= 1099511628211ull;
        }
    }
    std::uint64_t Value = Formats::EmptyHash;

  private:
    bool FlipNext;
};

// A double with every bit of its significand drawn (two draws), in [-Scale, Scale) for Scale a
// power of two: the library's own source, so every machine draws the same.
double FullDraw(TRandom& Source, double Scale = 1.0) {
    const std::uint64_t High = Source.Next() >> 5;
    const std::uint64_t Low = Source.Next() >> 6;
    const double Unit = static_cast<double>(High << 26 | Low) * 0x1p-53; // [0, 1), exact
    return (2.0 * Unit - 1.0) * Scale;
}

std::vector<double> FullDraws(TRandom& Source, std::size_t Count, double Scale = 1.0) {
    std::vector<double> Out(Count);
    for (double& X : Out)
        X = FullDraw(Source, Scale);
    return Out;
}

// The logistic of each activation, through a neuron of one input whose weight is the
// activation: the sum 1 x A is exact, and the threshold 0 leaves it as it is.
void Logistics(TDigest& D, std::span<const double> Activations) {
    TRandom Unused;
    Quenlor::TNeuron Neuron(1, false, Unused);
    Neuron.Weights[0] = 0.0;
    const double One[] = {1.0};
    for (const double A : Activations) {
        Neuron.Weights[1] = A;
        D.Real(Neuron.Evaluate(One));
    }
}

// Where the logistic is hard: around 0, where results round to 1, the end of the quick path
// (700), subnormal results and 0 (-708 to -746), powers beyond the extended range (-11356), and
// activations whose rounding is close (a midpoint within a few units, or where a power of the
// extended library was a unit off); each with three neighbours either way and both signs.
void LogisticEdges(TDigest& D) {
    const double Max = std::numeric_limits<double>::max();
    std::vector<double> Points = {
        0.0, std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::min(), 1e-20,
        0.5, 1, 2, 3, 4, 37.5, 699.999, 744.4, 744.5, 745, 746, 1000, 11355.5, 11356.5, 12000, Max,
        std::numeric_limits<double>::infinity(),
        // close roundings
        0x1.0dd38ac65754dp+4, 0x1.04d1ceb7412dep+4, 0x1.28c65b6311c6fp+5, 0x1.e341a6c490f74p+4,
        0x1.03529f8f36e2ep+5, 0x1.67caea7241368p+4, 0x1.3e43aee0ba6fp+5, 0x1.72f17f1cb434p+4,
        0x1.eaf072b2d5a9p+2, 0x1.60662ab0a4a38p+2, 0x1.14a87ad207f8cp+3, 0x1.11afc4b9abb94p+5,
        0x1.19a67a5b551d6p+4, 0x1.0450a57f08cap+5, 0x1.4656a203aca08p+4};
    for (double A = 36.0; A <= 45.0; A += 0.5)
        Points.push_back(A);
    for (double A = 700.0; A <= 710.0; A += 0.25)
        Points.push_back(A);
    for (double A = 11355.0; A <= 11357.0; A += 0.125)
        Points.push_back(A);
    // The neighbours in the library's settings: stepping past the largest double overflows and
    // among subnormals underflows, which must not trap in a caller's settings, and a caller's
    // flush to zero must not move them. The logistics themselves run in the caller's.
    std::vector<double> Activations;
    Quenlor::InLibraryFloatSettings([&] {
        for (const double P : Points)
            for (const double Signed : {P, -P}) {
                Activations.push_back(Signed);
                double Up = Signed, Down = Signed;
                for (int Step = 0; Step < 3; ++Step) {
                    Up = std::nextafter(Up, std::numeric_limits<double>::infinity());
                    Down = std::nextafter(Down, -std::numeric_limits<double>::infinity());
                    Activations.push_back(Up);
                    Activations.push_back(Down);
                }
            }
    });
    Logistics(D, Activations);
}

// Activations drawn where networks put their sums, and on to where results are subnormal or 0.
void LogisticSweep(TDigest& D) {
    TRandom Source(20261217);
    std::vector<double> Activations;
    for (const double Scale : {1.0, 64.0, 1024.0, 16384.0}) {
        const std::vector<double> Drawn = FullDraws(Source, 100000, Scale);
        Activations.insert(Activations.end(), Drawn.begin(), Drawn.end());
    }
    Logistics(D, Activations);
}

// A network of the given shape with full-precision weights in [-Scale, Scale), evaluated on
// Count input vectors drawn in [-1, 1) (and for a binary network as many of 0s and 1s): its
// weights and every output.
void Network(TDigest& D, std::uint32_t Seed, std::int32_t Inputs, std::vector<std::int32_t> Layers,
             bool Binary, double Scale, int Count) {
    TRandom Source(Seed);
    Quenlor::TNeuralNet Net(Inputs, Layers, Binary, Source);
    const std::vector<double> Weights =
        FullDraws(Source, static_cast<std::size_t>(Net.GetNumberOfWeights()), Scale);
    Net.PutWeights(Weights);
    std::vector<double> Back(Weights.size());
    Net.GetWeights(Back);
    D.Reals(Back);
    std::vector<double> Out(static_cast<std::size_t>(Net.NumOutputs));
    for (int K = 0; K < Count; ++K) {
        std::vector<double> In = FullDraws(Source, static_cast<std::size_t>(Inputs));
        Net.Evaluate(In, Out);
        D.Reals(Out);
        if (!Binary)
            continue;
        for (double& X : In)
            X = Source.Random(2);
        Net.Evaluate(In, Out);
        D.Reals(Out);
    }
}

// Binary neurons whose sums sit where a step rounded once to a double, or a product rounded to
// a double before its sum, gives another bit than the extended step rounded to a double: the
// threshold is the sum the rules give, or just past it, so a machine that rounds otherwise fires
// otherwise. Drawn weights cannot tell such a machine: their sums seldom land this close to a
// threshold. The second layer reads 16 binary inputs, where only the weights of 1s are added up.
void BinaryCloseSums(TDigest& D) {
    const double Tail = 0x1p-70; // lost in a 64-bit sum near 1, kept by a product alone
    std::vector<double> Weights = {
        // first layer, 2 inputs: 1 - (1 - 2^-60) is 2^-60, or 0 from a product rounded first
        0x1p-61,  1.0,  -(1.0 + 0x1p-30), // fires by the rules
        -0x1p-61, -1.0, 1.0 + 0x1p-30,    // fires by the other rounding
    };
    for (int N = 2; N < 16; ++N) // fire (or not, the last two) whatever the inputs
        Weights.insert(Weights.end(), {N < 14 ? -1.0 : 1.0, 0.0, 0.0});
    const auto Second = [&Weights](double Threshold, std::vector<std::pair<int, double>> Ones) {
        std::vector<double> W(17, 0.0);
        W[0] = Threshold;
        for (const auto& [Input, Weight] : Ones)
            W[static_cast<std::size_t>(Input) + 1] = Weight;
        Weights.insert(Weights.end(), W.begin(), W.end());
    };
    // 1 + 2^-53 + Tail: a tie once the tail is gone, so 1 by the rules, 1 + 2^-52 rounded once
    Second(1.0 + 0x1p-52, {{2, 1.0}, {3, 0x1p-53 + Tail}});
    // 1 - 2^-54 - Tail: a tie to 1 by the rules, 1 - 2^-53 rounded once
    Second(1.0, {{2, 1.0}, {3, -(0x1p-54 + Tail)}});
    // which of the first two fired
    Second(1.5, {{0, 1.0}, {1, 2.0}});
    Second(3.0, {{2, 0.5}, {4, 0.5}, {6, 0.5}, {8, 0.5}, {10, 0.5}, {12, 0.5}, {14, 4.0}});
    const std::int32_t Layers[] = {16, 4};
    Quenlor::TNeuralNet Net = Quenlor::MakeNetwork(2, Layers, true, Weights);
    double Out[4];
    for (const double X0 : {1.0, 0.5, 0.0}) {
        const double In[] = {X0, 1.0 - 0x1p-30};
        Net.Evaluate(In, Out);
        D.Reals(Out);
    }
}

// Size chromosomes of NumGenes full-precision genes.
std::vector<Quenlor::TChromosome> Chromosomes(TRandom& Source, std::int32_t Size,
                                              std::int32_t NumGenes) {
    std::vector<Quenlor::TChromosome> Out;
    for (std::int32_t I = 0; I < Size; ++I) {
        Out.emplace_back(NumGenes);
        Out.back().PutChromo(FullDraws(Source, static_cast<std::size_t>(NumGenes)));
    }
    return Out;
}

void Members(TDigest& D, std::span<const Quenlor::TChromosome> Population) {
    for (const Quenlor::TChromosome& C : Population) {
        D.Reals(C.Genes);
        D.Whole(C.Fitness);
    }
}

constexpr std::int32_t BreedSize = 16;
constexpr std::int32_t BreedGenes = 29;
constexpr int BreedGenerations = 6;

// Generations of BreedPopulation, in place, with whole scores drawn each time.
void BreedPlain(TDigest& D, double Crossover, double Mutation) {
    TRandom Source(4242);
    auto Population = Chromosomes(Source, BreedSize, BreedGenes);
    for (int G = 0; G < BreedGenerations; ++G) {
        for (Quenlor::TChromosome& C : Population)
            C.Fitness = Source.Random(10);
        if (Crossover == Quenlor::CrossoverRate && Mutation == Quenlor::MutationRate)
            Quenlor::BreedPopulation(Population, BreedGenes, Source);
        else
            Quenlor::BreedPopulation(Population, BreedGenes, Crossover, Mutation, Source);
        Members(D, Population);
    }
    D.Whole(Source.Seed());
}

// Breeding straight into networks of the game's shape.
void BreedIntoNetworks(TDigest& D) {
    TRandom Source(777);
    const std::int32_t Layers[] = {3, 12};
    std::vector<Quenlor::TNeuralNet> Nets;
    for (int I = 0; I < BreedSize; ++I)
        Nets.emplace_back(4, Layers, false, Source);
    const std::int32_t NumGenes = Nets.front().GetNumberOfWeights();
    auto Parents = Chromosomes(Source, BreedSize, NumGenes);
    std::vector<double> Weights(static_cast<std::size_t>(NumGenes));
    for (int G = 0; G < BreedGenerations; ++G) {
        for (Quenlor::TChromosome& C : Parents)
            C.Fitness = Source.Random(7);
        Quenlor::BreedPopulation(Parents, Nets, NumGenes, 0.8, 0.1, Source);
        for (std::size_t I = 0; I < Nets.size(); ++I) {
            Nets[I].GetWeights(Weights);
            D.Reals(Weights);
            D.Whole(Nets[I].Fitness);
            Parents[I].PutChromo(Weights);
        }
    }
    D.Whole(Source.Seed());
}

// Generations of BreedGeneration with Operators, from real scores (whole for the roulette).
void Breed(TDigest& D, std::uint32_t Seed, const Quenlor::TOperators& Operators) {
    TRandom Source(Seed);
    auto Population = Chromosomes(Source, BreedSize, BreedGenes);
    std::vector<double> Scores(BreedSize);
    for (int G = 0; G < BreedGenerations; ++G) {
        for (double& S : Scores)
            S = Operators.Selection == Quenlor::TSelection::Roulette ? Source.Random(20)
                                                                     : FullDraw(Source, 8.0);
        Quenlor::BreedGeneration(Population, Scores, BreedGenes, Operators, Source);
        Members(D, Population);
    }
    D.Whole(Source.Seed());
}

Quenlor::TOperators With(auto Change) {
    Quenlor::TOperators O;
    O.MutationRate = 0.2; // more mutations, each kind's arithmetic more often
    Change(O);
    return O;
}

void Report(TDigest& D, const Quenlor::TGenerationReport& R) {
    D.Whole(R.Generation);
    D.Real(R.BestScore);
    D.Whole(R.BestMember);
    D.Real(R.MeanScore);
    D.Reals(R.Scores);
}

void Evolved(TDigest& D, const Quenlor::TPopulation& Population,
             const Quenlor::TEvolutionResult& Result) {
    D.Whole(static_cast<std::int64_t>(Result.Stop));
    Report(D, Result.Last);
    // Each member as the last breeding left it, its score cleared (these runs breed after every
    // generation but the last, which is scored only), then as the last scoring left it.
    for (std::int32_t I = 0; I < Population.Size(); ++I) {
        D.Reals(Population.GenesOf(I));
        D.Whole(0);
    }
    for (std::int32_t I = 0; I < Population.Size(); ++I) {
        D.Reals(Population.GenesOf(I));
        D.Whole(Population.Fitness[static_cast<std::size_t>(I)]);
    }
    D.Whole(Population.Source.Seed());
    D.Whole(Population.Generation);
}

// The whole part of X * 2^24 for X in [0, 1], read from X's bits: a conversion would raise the
// inexact exception, which a caller may have unmasked.
std::int64_t StepsOf(double X) {
    const auto Bits = std::bit_cast<std::uint64_t>(X);
    const int Exponent = static_cast<int>((Bits >> 52) & 0x7ff) - 1023;
    if (Exponent < -24)
        return 0;
    const std::uint64_t Significand = (Bits & ((std::uint64_t{1} << 52) - 1)) | std::uint64_t{1}
                                                                                    << 52;
    // X * 2^24 = Significand * 2^(Exponent - 28), Exponent from -24 to 0.
    return static_cast<std::int64_t>(Significand >> (28 - Exponent));
}

// A logistic network learning XOR with real scores (less the distances of the outputs from the
// answers, in steps of 2^-24): tournament, elitism and Gaussian steps. The score is the caller's
// code, computed in the caller's floating-point settings, so it takes only exact steps (scaling
// by powers of two, truncation, whole numbers): a difference is then the library's alone.
void EvolveLogistic(TDigest& D) {
    const std::int32_t Layers[] = {3, 1};
    Quenlor::TPopulation Population(2, Layers, false, 24, 31337);
    Quenlor::TEvolutionSettings Settings;
    Settings.Operators.Selection = Quenlor::TSelection::Tournament;
    Settings.Operators.TournamentSize = 3;
    Settings.Operators.Elitism = 2;
    Settings.Operators.Crossover = Quenlor::TCrossover::Uniform;
    Settings.Operators.Mutation = Quenlor::TMutation::AddGaussian;
    Settings.Operators.MutationRate = 0.15;
    Settings.Operators.MutationStep = 0.5;
    Settings.MaxGenerations = 60;
    const auto Fitness = [](Quenlor::TNeuralNet& Net) {
        std::int64_t Error = 0;
        for (int Case = 0; Case < 4; ++Case) {
            const double In[] = {static_cast<double>(Case & 1), static_cast<double>(Case >> 1)};
            double Out[1];
            Net.Evaluate(In, Out);
            const std::int64_t Steps = StepsOf(Out[0]);
            Error += ((Case & 1) ^ (Case >> 1)) != 0 ? (1 << 24) - Steps : Steps;
        }
        return -static_cast<double>(Error) * 0x1p-24;
    };
    const auto Result = Quenlor::Evolve(Population, Quenlor::TFitnessFunction(Fitness), Settings,
                                        [&D](const Quenlor::TGenerationReport& R) {
                                            Report(D, R);
                                            return true;
                                        });
    Evolved(D, Population, Result);
}

// Binary networks of the game's shape scored in whole numbers (outputs that match a pattern),
// the whole population at once: the roulette with its default operators.
void EvolveBinary(TDigest& D) {
    const std::int32_t Layers[] = {2, 12};
    Quenlor::TPopulation Population(4, Layers, true, 20, 2718);
    Quenlor::TEvolutionSettings Settings;
    Settings.MaxGenerations = 60;
    TRandom Patterns(99);
    std::array<double, 4 * 8> Inputs{};
    for (double& X : Inputs)
        X = FullDraw(Patterns);
    // A network of the shape, loaded with each member's genes in turn.
    Quenlor::TNeuralNet Net(4, Layers, true, Patterns);
    const auto Fitness = [&Net, &Inputs](std::span<const double> Genes, std::int32_t NumGenes,
                                         std::span<double> Scores) {
        for (std::size_t M = 0; M < Scores.size(); ++M) {
            Net.PutWeights(Genes.subspan(M * static_cast<std::size_t>(NumGenes),
                                         static_cast<std::size_t>(NumGenes)));
            double Score = 0.0;
            for (std::size_t C = 0; C < 8; ++C) {
                double Out[12];
                Net.Evaluate(std::span(Inputs).subspan(C * 4, 4), Out);
                for (std::size_t K = 0; K < 12; ++K)
                    Score += Out[K] == static_cast<double>((C + K) % 2);
            }
            Scores[M] = Score;
        }
    };
    const auto Result = Quenlor::Evolve(Population, Quenlor::TPopulationFitness(Fitness), Settings,
                                        [&D](const Quenlor::TGenerationReport& R) {
                                            Report(D, R);
                                            return true;
                                        });
    Evolved(D, Population, Result);
}

// A run of the colour game: its result and the fingerprint of the cycle at the end.
void Game(TDigest& D, std::uint32_t Seed, const MainUnit::TColorQuad& Colors,
          const MainUnit::TCycleSettings& Cycle, std::optional<std::int32_t> RandomizeEvery,
          std::uint64_t Ticks) {
    // Only a generation of perfect networks stops it, so that it goes on for thousands of ticks.
    TRunSettings Settings;
    Settings.Seed = Seed;
    Settings.Colors = Colors;
    Settings.Cycle = Cycle;
    Settings.RandomizeEvery = RandomizeEvery;
    Settings.Ticks = Ticks;
    Settings.PerfectOnly = true;
    TRandom Source;
    MainUnit::TEvaluationCycle State(Seed, Cycle, &Source);
    State.ChosenColors = Colors;
    const TRunResult Result = RunTicks(State, Settings, Ticks, nullptr);
    // The first double: the cycle's first network's first weight, so that a planted fault has
    // something to flip.
    std::vector<double> Genes(static_cast<std::size_t>(State.Nets.front().GetNumberOfWeights()));
    State.Nets.front().GetWeights(Genes);
    D.Real(Genes.front());
    D.Whole(Result.Seed);
    D.Whole(static_cast<std::int64_t>(Result.Ticks));
    D.Whole(Result.Generations);
    D.Whole(Result.TotalFitness);
    D.Text(Result.StopMessage.value_or(""));
    D.Text(Result.LimitError.value_or(""));
    D.Word(Formats::Fingerprint(State));
}

struct TFamily {
    std::string_view Name;
    void (*Compute)(TDigest& D);
};

// The families, in the order of the recorded table. A new family goes at the end.
constexpr TFamily Families[] = {
    {"logistic-edges", LogisticEdges},
    {"logistic-sweep", LogisticSweep},
    {"net-1-1-logistic", [](TDigest& D) { Network(D, 1, 1, {1}, false, 4.0, 200); }},
    {"net-2-3-1-binary",
     [](TDigest& D) {
         Network(D, 2, 2, {3, 1}, true, 1.0, 100);
     }},
    {"net-3-5-4-2-logistic",
     [](TDigest& D) {
         Network(D, 3, 3, {5, 4, 2}, false, 2.0, 100);
     }},
    {"net-8-8-8-logistic-steep",
     [](TDigest& D) {
         Network(D, 4, 8, {8, 8}, false, 256.0, 100);
     }},
    {"net-20-17-16-3-binary",
     [](TDigest& D) {
         Network(D, 5, 20, {17, 16, 3}, true, 1.0, 60);
     }},
    {"net-4-1-12-binary",
     [](TDigest& D) {
         Network(D, 6, 4, {1, 12}, true, 1.0, 100);
     }},
    {"net-4-1-12-logistic",
     [](TDigest& D) {
         Network(D, 7, 4, {1, 12}, false, 1.0, 100);
     }},
    {"net-64-256-256-16-logistic",
     [](TDigest& D) {
         Network(D, 8, 64, {256, 256, 16}, false, 0.25, 32);
     }},
    {"net-64-256-256-16-binary",
     [](TDigest& D) {
         Network(D, 9, 64, {256, 256, 16}, true, 1.0, 16);
     }},
    {"net-binary-close-sums", BinaryCloseSums},
    {"breed-population",
     [](TDigest& D) { BreedPlain(D, Quenlor::CrossoverRate, Quenlor::MutationRate); }},
    {"breed-population-rates", [](TDigest& D) { BreedPlain(D, 0.9, 0.3); }},
    {"breed-into-networks", BreedIntoNetworks},
    {"breed-roulette-replace", [](TDigest& D) { Breed(D, 11, With([](auto&) {})); }},
    {"breed-roulette-elitism-uniform",
     [](TDigest& D) {
         Breed(D, 12, With([](Quenlor::TOperators& O) {
                   O.Elitism = 3;
                   O.Crossover = Quenlor::TCrossover::Uniform;
               }));
     }},
    {"breed-tournament-replace-range",
     [](TDigest& D) {
         Breed(D, 13, With([](Quenlor::TOperators& O) {
                   O.Selection = Quenlor::TSelection::Tournament;
                   O.TournamentSize = 4;
                   O.Mutation = Quenlor::TMutation::ReplaceRange;
                   O.MutationLow = -0.3;
                   O.MutationHigh = 0.7;
               }));
     }},
    {"breed-tournament-add-uniform",
     [](TDigest& D) {
         Breed(D, 14, With([](Quenlor::TOperators& O) {
                   O.Selection = Quenlor::TSelection::Tournament;
                   O.Elitism = 1;
                   O.Mutation = Quenlor::TMutation::AddUniform;
                   O.MutationStep = 0.3;
               }));
     }},
    {"breed-tournament-add-gaussian",
     [](TDigest& D) {
         Breed(D, 15, With([](Quenlor::TOperators& O) {
                   O.Selection = Quenlor::TSelection::Tournament;
                   O.TournamentSize = 2;
                   O.Crossover = Quenlor::TCrossover::Uniform;
                   O.Mutation = Quenlor::TMutation::AddGaussian;
                   O.MutationStep = 0.7;
               }));
     }},
    {"evolve-logistic-tournament", EvolveLogistic},
    {"evolve-binary-roulette", EvolveBinary},
    {"game-default",
     [](TDigest& D) {
         Game(D, 12345,
              {MainUnit::clBlue, MainUnit::clGreen, MainUnit::clOlive, MainUnit::clYellow},
              MainUnit::TCycleSettings{}, std::nullopt, 20000);
     }},
    {"game-randomize-hidden",
     [](TDigest& D) {
         MainUnit::TCycleSettings Cycle;
         Cycle.Population = 10;
         Cycle.Hidden = 4;
         Cycle.CrossoverRate = 0.6;
         Cycle.MutationRate = 0.1;
         Game(D, 7, {MainUnit::clRed, MainUnit::clRed, MainUnit::clRed, MainUnit::clRed}, Cycle, 3,
              10000);
     }},
};

// Recorded on x86-64 with this build. A family's digest changes only when its results change:
// once that is meant, record the table again with `quenlor-run --print-digests` and paste its
// lines here.
// clang-format off
constexpr TSelfTestDigest Recorded[] = {
    {"logistic-edges", 0xedce844e93da6436},
    {"logistic-sweep", 0x4228bf60a574f69e},
    {"net-1-1-logistic", 0x4e3eb23a3468a366},
    {"net-2-3-1-binary", 0x52b2491167e9294a},
    {"net-3-5-4-2-logistic", 0x7e90fd798151ba7f},
    {"net-8-8-8-logistic-steep", 0x49c77b6fde601c01},
    {"net-20-17-16-3-binary", 0xb3cffb62c15c0256},
    {"net-4-1-12-binary", 0xcd0a09262539def7},
    {"net-4-1-12-logistic", 0x7f32c096045bbdfa},
    {"net-64-256-256-16-logistic", 0xa0296358d0831a97},
    {"net-64-256-256-16-binary", 0x25f9a97fbb7c81fe},
    {"net-binary-close-sums", 0x8501ed499a1f6ee5},
    {"breed-population", 0x6c5d4126e6d5ccab},
    {"breed-population-rates", 0x85e71c9e471fb92a},
    {"breed-into-networks", 0xa00cc2d4bfd351ad},
    {"breed-roulette-replace", 0x23840d5c9505098c},
    {"breed-roulette-elitism-uniform", 0x0ad06cc5afd4bca0},
    {"breed-tournament-replace-range", 0x8edfb85a060a6005},
    {"breed-tournament-add-uniform", 0x9d9ee92a9b4bc51d},
    {"breed-tournament-add-gaussian", 0x26b56ecd837de209},
    {"evolve-logistic-tournament", 0x1ba974d04fa9972b},
    {"evolve-binary-roulette", 0xca07a748e7742733},
    {"game-default", 0x6fa1096c866df5a4},
    {"game-randomize-hidden", 0x5ed081e758393121},
};
// clang-format on

std::uint64_t Compute(const TFamily& Family, const TSelfTestFault& Fault) {
    TDigest D(Family.Name == Fault.Family);
    Family.Compute(D);
    return D.Value;
}

} // namespace

std::span<const TSelfTestDigest> RecordedSelfTestDigests() {
    return Recorded;
}

std::vector<TSelfTestDigest> SelfTestDigests(const TSelfTestFault& Fault) {
    std::vector<TSelfTestDigest> Out;
    for (const TFamily& Family : Families)
        Out.push_back({Family.Name, Compute(Family, Fault)});
    return Out;
}

std::uint64_t SelfTestDigest(std::string_view Family, const TSelfTestFault& Fault) {
    for (const TFamily& F : Families)
        if (F.Name == Family)
            return Compute(F, Fault);
    throw std::invalid_argument("no self-test family is named " + std::string(Family));
}

std::vector<TSelfTestDifference> SelfTestDifferences(const TSelfTestFault& Fault) {
    const std::vector<TSelfTestDigest> Got = SelfTestDigests(Fault);
    std::vector<TSelfTestDifference> Out;
    // A family missing from either side counts as differing: a table that no longer fits the
    // families must not pass.
    for (const TSelfTestDigest& G : Got) {
        const auto* R = std::ranges::find(Recorded, G.Family, &TSelfTestDigest::Family);
        const std::uint64_t Expected = R == std::end(Recorded) ? 0 : R->Digest;
        if (R == std::end(Recorded) || Expected != G.Digest)
            Out.push_back({G.Family, Expected, G.Digest});
    }
    for (const TSelfTestDigest& R : Recorded)
        if (std::ranges::find(Got, R.Family, &TSelfTestDigest::Family) == Got.end())
            Out.push_back({R.Family, R.Digest, 0});
    return Out;
}

std::string SelfTestKernelLine() {
    const Quenlor::TEvaluationKernel Kernel = Quenlor::EvaluationKernel();
    return "kernel: " + Kernel.Name + (Kernel.Refusal.empty() ? "" : " (" + Kernel.Refusal + ")") +
           "\n";
}

std::string SelfTestReport(std::span<const TSelfTestDifference> Differences) {
    std::string Out = SelfTestKernelLine();
    if (Differences.empty())
        return Out + "this machine gives Quenlor's results\n";
    for (const TSelfTestDifference& D : Differences)
        Out += std::string(D.Family) + ": expected " + Formats::FingerprintText(D.Expected) +
               ", got " + Formats::FingerprintText(D.Got) + "\n";
    Out += "this machine does not give Quenlor's results: " + std::to_string(Differences.size()) +
           " of " + std::to_string(std::size(Families)) + " families differ\n";
    return Out;
}

std::string SelfTestDigestTable(std::span<const TSelfTestDigest> Digests) {
    std::string Out;
    for (const TSelfTestDigest& D : Digests)
        Out += "    {\"" + std::string(D.Family) + "\", 0x" + Formats::FingerprintText(D.Digest) +
               "},\n";
    return Out;
}

} // namespace Headless::Runs
