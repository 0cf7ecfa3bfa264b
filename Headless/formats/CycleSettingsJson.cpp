/*
 * Writes and reads the four settings of a cycle as members of a larger JSON object. Both
 * directions start from a default-constructed TCycleSettings: writing leaves out what equals it,
 * and reading keeps its value for what is absent.
 */
#include "formats/CycleSettingsJson.h"

#include "json/JsonWriter.h"

namespace Headless::Formats {

void AppendCycleSettings(Json::TJsonMembers& Members, const MainUnit::TCycleSettings& Settings) {
    // Files do not record the defaults they relied on, so changing one changes what existing files
    // mean.
    const MainUnit::TCycleSettings Defaults;
    if (Settings.Population != Defaults.Population)
        Members.Integer("population", Settings.Population);
    if (Settings.Hidden != Defaults.Hidden)
        Members.Integer("hidden", Settings.Hidden);
    if (Settings.CrossoverRate != Defaults.CrossoverRate)
        Members.Number("crossoverRate", Settings.CrossoverRate);
    if (Settings.MutationRate != Defaults.MutationRate)
        Members.Number("mutationRate", Settings.MutationRate);
}

namespace {

// An absent key counts as success and leaves Value alone, so the caller must fill in the default
// beforehand.
bool ReadWhole(const Json::TJsonValue& Object, const char* Key, std::int32_t Min, std::int32_t Max,
               std::int32_t& Value, std::string& Error) {
    const Json::TJsonValue* V = Object.Find(Key);
    if (V == nullptr)
        return true;
    const auto N = V->AsInteger(Min, Max);
    if (!N) {
        Error = std::string("\"") + Key + "\" is not a whole number from " + std::to_string(Min) +
                " to " + std::to_string(Max);
        return false;
    }
    Value = static_cast<std::int32_t>(*N);
    return true;
}

bool ReadRate(const Json::TJsonValue& Object, const char* Key, double& Value, std::string& Error) {
    const Json::TJsonValue* V = Object.Find(Key);
    if (V == nullptr)
        return true;
    const auto R = V->AsDouble();
    // Both ends are allowed: 0 and 1 are valid rates.
    if (!R || *R < 0.0 || *R > 1.0) {
        Error = std::string("\"") + Key + "\" is not a number from 0 to 1";
        return false;
    }
    Value = *R;
    return true;
}

} // namespace

bool ReadCycleSettings(const Json::TJsonValue& Object, MainUnit::TCycleSettings& Settings,
                       std::string& Error) {
    // Filled in a local copy, so that a fault in a later member leaves Settings as it was, not
    // half replaced.
    MainUnit::TCycleSettings Read;
    if (!ReadWhole(Object, "population", MainUnit::MinPopulation, MainUnit::MaxPopulation,
                   Read.Population, Error) ||
        !ReadWhole(Object, "hidden", MainUnit::MinHidden, MainUnit::MaxHidden, Read.Hidden,
                   Error) ||
        !ReadRate(Object, "crossoverRate", Read.CrossoverRate, Error) ||
        !ReadRate(Object, "mutationRate", Read.MutationRate, Error))
        return false;
    Settings = Read;
    return true;
}

} // namespace Headless::Formats
