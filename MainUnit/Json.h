#pragma once

#include "Colors.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace MainUnit {

// Appends Text as a JSON string literal, quotes included.
void AppendJsonString(std::string& Out, std::string_view Text);

// Appends the shortest decimal form of Value that reads back as the same double.
void AppendJsonNumber(std::string& Out, double Value);

// Appends an integer in plain decimal.
void AppendJsonInteger(std::string& Out, std::int64_t Value);

} // namespace MainUnit

#include <optional>
#include <utility>
#include <vector>

namespace MainUnit {

// A parsed JSON value. Numbers keep their text so integers can be read exactly.
struct TJsonValue {
    enum class TKind { Null, Bool, Number, String, Array, Object };
    TKind Kind = TKind::Null;
    bool Bool = false;
    std::string Text;              // a string's contents, or a number's text
    std::vector<TJsonValue> Items; // an array's items, or an object's member values
    std::vector<std::string> Keys; // an object's member names, beside their values in Items

    // The member called Key of an object, or nullptr.
    const TJsonValue* Find(std::string_view Key) const;
    // The number as a double, when it is one and finite.
    std::optional<double> AsDouble() const;
    // The number as an integer from Min to Max, when it is a whole number in that range.
    std::optional<std::int64_t> AsInteger(std::int64_t Min, std::int64_t Max) const;
};

// Parses one JSON document (RFC 8259; nesting at most 64 deep). On failure gives nothing and
// sets Error to what is wrong and where.
std::optional<TJsonValue> ParseJson(std::string_view Text, std::string& Error);

// Appends the four colours as a JSON array of their menu captions.
void AppendJsonColorNames(std::string& Out, const TColorQuad& Colors);

// The colour a JSON value names by its menu caption (any letter case), if it is such a string.
std::optional<TColor> JsonColorName(const TJsonValue* Value);

// The four colours of a JSON array of four colour names, if it is one.
std::optional<TColorQuad> JsonColorNames(const TJsonValue* Value);

} // namespace MainUnit
