#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Writing JSON text: every trace, checkpoint, session and summary line is built with these.
namespace Headless::Json {

// Appends Text as a JSON string literal, quotes included.
void AppendJsonString(std::string& Out, std::string_view Text);

// Appends the shortest decimal form of Value that reads back as the same double.
void AppendJsonNumber(std::string& Out, double Value);

// Appends an integer in plain decimal.
void AppendJsonInteger(std::string& Out, std::int64_t Value);

} // namespace Headless::Json
