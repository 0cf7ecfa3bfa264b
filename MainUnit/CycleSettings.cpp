/*
 * Checks a cycle's settings field by field and gives the text of the first fault it meets,
 * population first and the two rates last, so one problem shows at a time.
 */
#include "MainUnit/CycleSettings.h"

namespace MainUnit {

std::string CycleSettingsProblem(const TCycleSettings& S) {
    // Both bounds are accepted: 2 and 1000 pass, 1 and 1001 do not.
    if (S.Population < MinPopulation || S.Population > MaxPopulation)
        return "the population must be from " + std::to_string(MinPopulation) + " to " +
               std::to_string(MaxPopulation) + ", not " + std::to_string(S.Population);
    if (S.Hidden < MinHidden || S.Hidden > MaxHidden)
        return "the hidden neuron count must be from " + std::to_string(MinHidden) + " to " +
               std::to_string(MaxHidden) + ", not " + std::to_string(S.Hidden);
    // Written so that NaN fails too.
    if (!(S.CrossoverRate >= 0.0 && S.CrossoverRate <= 1.0))
        return "the crossover rate must be from 0 to 1";
    if (!(S.MutationRate >= 0.0 && S.MutationRate <= 1.0))
        return "the mutation rate must be from 0 to 1";
    return {};
}

} // namespace MainUnit
