#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Headless::Json {

// A parsed JSON value. Numbers keep their text so integers can be read exactly.
struct TJsonValue {
    enum class TKind { Null, Bool, Number, String, Array, Object };
    TKind Kind = TKind::Null;
    bool Bool = false;
    std::string Text;              // a string's contents, or a number's text
    std::vector<TJsonValue> Items; // an array's items, or an object's member values
    std::vector<std::string> Keys; // an object's member names, beside their values in Items
    // With TJsonLimits::PackNumbers, an array's items while they are all numbers, as doubles
    // (Items then empty): 8 bytes a number rather than a value each.
    std::vector<double> Numbers;

    // The member called Key of an object, or nullptr.
    const TJsonValue* Find(std::string_view Key) const;
    TJsonValue* Find(std::string_view Key);
    // The number as a double, when it is one and finite.
    std::optional<double> AsDouble() const;
    // The number as an integer from Min to Max, when it is a whole number in that range.
    std::optional<std::int64_t> AsInteger(std::int64_t Min, std::int64_t Max) const;
};

// How much of a document a reader is ready to hold, so that a file of the wrong shape is refused
// while it is read rather than after it has filled the memory.
struct TJsonLimits {
    // Refuse a document of more values than this (every number, string, literal, array and
    // object counts one).
    std::size_t MostValues = SIZE_MAX;
    // Keep the root's members only: a member that is an array or an object is kept empty, its
    // contents read for syntax and counted but not stored.
    bool TopLevelOnly = false;
    // Refuse an object of more members than this.
    std::size_t MostMembers = SIZE_MAX;
    // Keep an array of numbers only in its Numbers. An array whose numbers are followed by
    // something else keeps them in Items, each as its shortest text.
    bool PackNumbers = false;
};

// Parses one JSON document (RFC 8259, through nlohmann's SAX parser). Refuses trailing text, a
// byte order mark, ill-formed UTF-8 and lone surrogates, numbers too large for a double, a
// member name given twice in one object (in linear time), nesting deeper than 64 arrays and
// objects, and what Limits refuse. On failure gives nothing and sets Error to what is wrong and
// at which byte offset. Values, when given, gets the number of values read.
std::optional<TJsonValue> ParseJson(std::string_view Text, std::string& Error,
                                    const TJsonLimits& Limits = {}, std::size_t* Values = nullptr);

} // namespace Headless::Json
