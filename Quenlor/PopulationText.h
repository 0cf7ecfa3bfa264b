#pragma once

#include <Quenlor/Population.h>

#include <string>

namespace Quenlor::Detail {

// The population's text as PopulationToText writes it, without the check of its state that
// PopulationToText makes: for the tests that show the reader refusing what the check refuses.
std::string PopulationTextUnchecked(const TPopulation& Population);

} // namespace Quenlor::Detail
