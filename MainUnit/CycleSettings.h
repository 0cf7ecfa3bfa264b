#pragma once

#include <Quenlor/Breeding.h>

#include <cstdint>
#include <string>

// The settings of the algorithm that a cycle runs with; the defaults are the window's.
namespace MainUnit {

inline constexpr std::int32_t PopulationSize = 20;
inline constexpr std::int32_t NumNetInputs = 4;
inline constexpr std::int32_t NumNetOutputs = 12;

// The ranges a cycle accepts. Two members at least, so that the wheel has a choice to make; at
// most 1000, and at most 64 hidden neurons, so that a run's networks (3 copies of population x
// weights, 17 x hidden + 12 each) stay within some 30 MB per worker and a checkpoint within
// some 20 MB.
inline constexpr std::int32_t MinPopulation = 2;
inline constexpr std::int32_t MaxPopulation = 1000;
inline constexpr std::int32_t MinHidden = 1;
inline constexpr std::int32_t MaxHidden = 64;

struct TCycleSettings {
    std::int32_t Population = PopulationSize; // networks per generation: a generation's ticks
    std::int32_t Hidden = 1;                  // neurons of the first layer: 4 -> Hidden -> 12
    double CrossoverRate = Quenlor::CrossoverRate;
    double MutationRate = Quenlor::MutationRate;

    bool operator==(const TCycleSettings&) const = default;
    // Whether these are the window's settings, with which every earlier result was had.
    bool IsDefault() const { return *this == TCycleSettings{}; }
    // The length of a network's weight vector: (4 + 1) x Hidden + (Hidden + 1) x 12.
    std::int32_t WeightCount() const {
        return (NumNetInputs + 1) * Hidden + (Hidden + 1) * NumNetOutputs;
    }
};

// What is wrong with Settings for a cycle, or an empty text when nothing is.
std::string CycleSettingsProblem(const TCycleSettings& Settings);

} // namespace MainUnit
