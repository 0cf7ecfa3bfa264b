#pragma once

#include "ExactMoments.h"

#include <Quenlor/Evolution.h>

#include <cstddef>
#include <cstdint>
#include <span>

// The steps of the evolution loop that are not the loop itself.
namespace Quenlor::Detail {

// Refuses settings that Evolve cannot run with, for this population (EvolutionSettings.cpp).
void CheckSettings(const TPopulation& Population, const TEvolutionSettings& Settings);

// The report of a scored generation, for the callback (History.cpp from here on).
TGenerationReport Report(std::int64_t Generation, std::span<const double> Scores,
                         const TMoments& Moments);

// The generation's line of the record, as TGenerationRecord defines its values; Evaluations
// and Seconds are the caller's.
TGenerationRecord RecordLine(std::int64_t Generation, std::span<const double> Scores,
                             const TMoments& Moments);

// Offers a scored generation's members to the hall of fame, best first, as TEvolutionSettings
// describes; Size is the hall's size (at least 1).
void EnterHallOfFame(TPopulation& Population, std::span<const double> Scores,
                     std::int64_t Generation, std::size_t Size);

// Adds a scored generation's line to the record; one scored again after its genes were
// replaced takes the place of its earlier line, and the members of the generations it replaces
// leave the hall of fame: an entry names its member by generation and index, which now belong
// to other genes.
void AddRecordLine(TPopulation& Population, TGenerationRecord Line);

} // namespace Quenlor::Detail
