#pragma once

#include "MainUnit/CycleSettings.h"
#include "json/JsonReader.h"
#include "json/JsonWriter.h"

#include <string>

// The cycle settings in the files of a run: a trace's header, a checkpoint, a session's header.
namespace Headless::Formats {

// Writes "population":N, "hidden":N, "crossoverRate":R and "mutationRate":R for the members that
// differ from the defaults only, so that the files of default runs stay as they always were.
void AppendCycleSettings(Json::TJsonMembers& Members, const MainUnit::TCycleSettings& Settings);

// Reads those members from a JSON object into Settings; a member that is absent takes its default,
// so files written before the settings existed read as default runs. False with Error set when a
// member is not a number in its range.
bool ReadCycleSettings(const Json::TJsonValue& Object, MainUnit::TCycleSettings& Settings,
                       std::string& Error);

} // namespace Headless::Formats
