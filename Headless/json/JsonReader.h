#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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

// Parses one JSON document (RFC 8259, through nlohmann's SAX parser). Refuses trailing text, a
// byte order mark, ill-formed UTF-8 and lone surrogates, numbers too large for a double, a
// member name given twice in one object (in linear time) and nesting deeper than 64 arrays and
// objects. On failure gives nothing and sets Error to what is wrong and at which byte offset.
std::optional<TJsonValue> ParseJson(std::string_view Text, std::string& Error);

} // namespace MainUnit
