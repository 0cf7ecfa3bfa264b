#pragma once

#include "MainUnit/Colors.h"
#include "MainUnit/CycleSettings.h"
#include <Quenlor/Chromosome.h>
#include <Quenlor/NeuralNet.h>
#include <Quenlor/Random.h>

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace MainUnit {

// The most generations a run can have: the count is 32-bit and must never wrap.
inline constexpr std::int32_t MostGenerations = 2147483647;
// The most ticks a run can have: every 20th tick turns a generation over.
inline constexpr std::uint64_t MostTicks =
    static_cast<std::uint64_t>(MostGenerations) * PopulationSize + (PopulationSize - 1);

// Thrown by a tick that would pass MostGenerations; the cycle is left as it was.
class ECycleLimit : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The options a tick reads, asked at the moment the tick uses them, never copied: the window
// answers from its controls, the runner from its command line.
class ICycleOptions {
  public:
    // "Randomize colors every" is checked.
    virtual bool RandomizeColorsChecked() const = 0;
    // The interval of generations between random colours; read only while checked.
    virtual std::int32_t RandomizeColorsInterval() const = 0;
    // "Stop when all Chromosomes get perfect ONLY!" is checked.
    virtual bool PerfectScoreChecked() const = 0;

  protected:
    ~ICycleOptions() = default;
};

// Fixed options, for the runner and the tests.
struct TFixedOptions final : ICycleOptions {
    bool Randomize = false;
    std::int32_t Interval = 10;
    bool PerfectOnly = false;
    bool RandomizeColorsChecked() const override { return Randomize; }
    std::int32_t RandomizeColorsInterval() const override { return Interval; }
    bool PerfectScoreChecked() const override { return PerfectOnly; }
};

// One guessed colour: the three outputs of its group, its code and its font colour.
struct TGuess {
    std::array<double, 3> Outputs{};
    std::int32_t Code = 0;
    TColor Color = clBlack;
    // The text shown for the guess.
    std::string Text(char DecimalSeparator = '.') const {
        return GuessText(Outputs[0], Outputs[1], Outputs[2], DecimalSeparator);
    }
};

enum class TStop { None, OneSolved, AllSolved };

// What one tick did, for the window or the runner to show.
struct TTickReport {
    std::int32_t ShownIndex = 0;   // the current index as shown: 1 to N (N on a turnover)
    std::int32_t Index = 0;        // the network evaluated: 0 to N - 1, N the population
    bool TurnedOver = false;       // the generation turned over on this tick
    bool ColorsRandomized = false; // the turnover chose new colours
    TStop Stop = TStop::None;      // the run ends on this tick
    std::string Message;           // the stop message, empty without a stop
};

// The population of networks and chromosomes (20 in the window) and one evaluation step at a
// time.
class TEvaluationCycle {
  public:
    // Builds the population. The random source is seeded from the clock, or with Seed when
    // one is given, just before the first network draws its weights. Every draw of the cycle
    // comes from Source (the process-wide source when none is given), which must outlive it.
    // Settings that CycleSettingsProblem refuses throw std::invalid_argument before the seeding.
    TEvaluationCycle(std::optional<std::uint32_t> Seed, const TCycleSettings& Settings,
                     Quenlor::TRandom* Source = nullptr);

    // The same with the window's settings.
    explicit TEvaluationCycle(std::optional<std::uint32_t> Seed = std::nullopt,
                              Quenlor::TRandom* Source = nullptr)
        : TEvaluationCycle(Seed, TCycleSettings{}, Source) {}

    // The random source the cycle draws from.
    Quenlor::TRandom& RandomSource() const { return *FSource; }

    // One timer tick: raise the index, turn the generation over on the Nth (N the population),
    // evaluate one network against the chosen colours, score it and test for the end of the
    // run. Throws ECycleLimit, changing nothing, when the turnover would pass MostGenerations.
    TTickReport Tick(const ICycleOptions& Options);

    // The stop message for network Index solving in Generations generations.
    static std::string SolutionMessage(std::int32_t Index, std::int32_t Generations);
    // The stop message for the whole population solving in Generations generations.
    static std::string AllSolvedMessage(std::int32_t Generations);

    TCycleSettings Settings;
    std::array<std::int32_t, 2> LayerSizes{1, NumNetOutputs};
    std::vector<Quenlor::TNeuralNet> Nets;
    // The parents: the networks' genes and scores as the last turnover read them. Their children
    // are bred straight into Nets.
    std::vector<Quenlor::TChromosome> Chromosomes;
    std::int32_t NumWeights = 0;
    std::int32_t GenerationCount = 0;
    std::int32_t TotalFitness = 0;
    // The current index; between ticks 0 to Settings.Population - 1.
    std::int32_t Tag = 0;
    // Ticks begun since creation; raised first thing in a tick.
    std::uint64_t TickCount = 0;
    // The four chosen colours, all red at the start.
    TColorQuad ChosenColors{clRed, clRed, clRed, clRed};
    // The last shown guesses.
    std::array<TGuess, 4> Guesses{};
    // The seed the random source started from.
    std::uint32_t InitialSeed = 0;

  private:
    Quenlor::TRandom* FSource;
    // The network inputs of InputColors, kept while the chosen colours stay the same.
    TColorQuad InputColors{};
    std::array<double, NumNetInputs> Inputs{};
};

} // namespace MainUnit
