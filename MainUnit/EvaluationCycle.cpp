#include "MainUnit/EvaluationCycle.h"

#include <Quenlor/Arithmetic.h>
#include <Quenlor/Breeding.h>
#include <Quenlor/Random.h>

#include <stdexcept>

namespace MainUnit {

namespace {

// Compared every tick: four words at once, without a library call.
bool SameColors(const TColorQuad& A, const TColorQuad& B) {
    return ((A[0] ^ B[0]) | (A[1] ^ B[1]) | (A[2] ^ B[2]) | (A[3] ^ B[3])) == 0;
}

} // namespace

TEvaluationCycle::TEvaluationCycle(std::optional<std::uint32_t> Seed,
                                   const TCycleSettings& Settings, Quenlor::TRandom* Source)
    : Settings(Settings), LayerSizes{Settings.Hidden, NumNetOutputs},
      FSource(Source != nullptr ? Source : &Quenlor::DefaultRandom()) {
    if (const std::string Problem = CycleSettingsProblem(Settings); !Problem.empty())
        throw std::invalid_argument(Problem);
    if (Seed) {
        FSource->SetSeed(*Seed);
        InitialSeed = *Seed;
    } else {
        InitialSeed = FSource->Randomize();
    }
    Nets.reserve(static_cast<std::size_t>(Settings.Population));
    Chromosomes.reserve(static_cast<std::size_t>(Settings.Population));
    for (std::int32_t I = 0; I < Settings.Population; ++I) {
        Nets.emplace_back(NumNetInputs, LayerSizes, true, *FSource);
        NumWeights = Nets.back().GetNumberOfWeights();
        Chromosomes.emplace_back(NumWeights);
    }
}

std::string TEvaluationCycle::SolutionMessage(std::int32_t Index, std::int32_t Generations) {
    return "Chromosome" + std::to_string(static_cast<std::int64_t>(Index) + 1) +
           " found a Solution in " + std::to_string(Generations) + " generations!";
}

std::string TEvaluationCycle::AllSolvedMessage(std::int32_t Generations) {
    return "ALL Chromosomes found a Solution in " + std::to_string(Generations) + " generations!";
}

TTickReport TEvaluationCycle::Tick(const ICycleOptions& Options) {
    // Checked before anything changes, so the state at the limit can still be saved and read.
    if (GenerationCount == MostGenerations && Tag >= Settings.Population - 1)
        throw ECycleLimit("the run has reached the most generations a run can have (" +
                          std::to_string(MostGenerations) + ") at tick " +
                          std::to_string(TickCount) + " and cannot go on");
    TTickReport Report;
    ++TickCount;
    Tag = Quenlor::WrapAdd(Tag, 1);
    Report.ShownIndex = Tag;

    if (Tag >= Settings.Population) {
        Report.TurnedOver = true;
        GenerationCount = Quenlor::WrapAdd(GenerationCount, 1);
        Tag = 0;
        if (Options.RandomizeColorsChecked()) {
            // An interval of 0 means "never": there is no multiple of 0 to wait for. A negative
            // interval acts as its magnitude, as the remainder's sign follows GenerationCount.
            const std::int64_t Interval = Options.RandomizeColorsInterval();
            if (Interval != 0 && GenerationCount % Interval == 0) {
                RandomizeColors(ChosenColors, *FSource);
                Report.ColorsRandomized = true;
            }
        }
        TotalFitness = 0;
        for (const Quenlor::TNeuralNet& Net : Nets)
            TotalFitness = Quenlor::WrapAdd(TotalFitness, Net.Fitness);
        Quenlor::GetChromosomes(Nets, Chromosomes, NumWeights);
        if (Chromosomes.size() == Nets.size()) {
            Quenlor::BreedPopulation(Chromosomes, Nets, NumWeights, Settings.CrossoverRate,
                                     Settings.MutationRate, *FSource);
        } else {
            // Chromosomes replaced from outside: breed them as they stand.
            Quenlor::BreedPopulation(Chromosomes, NumWeights, Settings.CrossoverRate,
                                     Settings.MutationRate, *FSource);
            Quenlor::PutChromosomes(Nets, Chromosomes);
        }
    } else if (Tag < 0) {
        // Only a corrupted index gets here; start the generation over rather than read
        // outside the population.
        Tag = 0;
    }
    Report.Index = Tag;

    // The colours change seldom, and only between ticks: look their inputs up only then.
    if (!SameColors(ChosenColors, InputColors)) {
        Inputs = InputsOfColors(ChosenColors);
        InputColors = ChosenColors;
    }
    std::array<double, NumNetOutputs> Outputs{};
    Quenlor::TNeuralNet& Net = Nets[static_cast<std::size_t>(Tag)];
    Net.Evaluate(Inputs, Outputs);

    // A binary network's outputs are each exactly 0.0 or 1.0, so their codes need no rounding.
    const bool Bits = Net.BinaryOutput;
    for (std::size_t K = 0; K < 4; ++K) {
        TGuess& Guess = Guesses[K];
        Guess.Outputs = {Outputs[3 * K], Outputs[3 * K + 1], Outputs[3 * K + 2]};
        if (Bits) {
            Guess.Code = BitGuessCode(Guess.Outputs[0], Guess.Outputs[1], Guess.Outputs[2]);
            Guess.Color = ColorOfBitCode(Guess.Code);
        } else {
            Guess.Code = GuessCode(Guess.Outputs[0], Guess.Outputs[1], Guess.Outputs[2]);
            Guess.Color = ColorOfCode(Guess.Code);
        }
    }
    // Counted, not branched on: whether a guess is right is as good as a coin toss.
    std::int32_t Right = 0;
    for (std::size_t K = 0; K < 4; ++K)
        Right += static_cast<std::int32_t>(ChosenColors[K] == Guesses[K].Color);
    Net.Fitness = Quenlor::WrapAdd(Net.Fitness, Right);

    if (Net.Fitness == 4) {
        if (!Options.PerfectScoreChecked()) {
            Report.Stop = TStop::OneSolved;
            Report.Message = SolutionMessage(Tag, GenerationCount);
        } else if (TotalFitness == Settings.Population * 4) {
            Report.Stop = TStop::AllSolved;
            Report.Message = AllSolvedMessage(GenerationCount);
        }
    }
    return Report;
}

} // namespace MainUnit
