#pragma once

#include "MainUnit/Colors.h"
#include "json/JsonReader.h"

#include <optional>
#include <string>

// Colours in JSON files: by their menu captions.
namespace Headless::Formats {

// Appends the four colours as a JSON array of their menu captions.
void AppendJsonColorNames(std::string& Out, const MainUnit::TColorQuad& Colors);

// The colour a JSON value names by its menu caption (any letter case), if it is such a string.
std::optional<MainUnit::TColor> JsonColorName(const Json::TJsonValue* Value);

// The four colours of a JSON array of four colour names, if it is one.
std::optional<MainUnit::TColorQuad> JsonColorNames(const Json::TJsonValue* Value);

} // namespace Headless::Formats
