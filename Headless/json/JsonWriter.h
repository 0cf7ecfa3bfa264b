#pragma once

#include <cstdint>
#include <optional>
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

// Writes an object's members in order, each as "key":value, with a comma before every one but
// the first. The braces are the caller's, so that an object can be written in pieces: a writer
// made with After set continues members already written (a comma before its first one too).
// Keys are the program's own plain names and are written as they are.
class TJsonMembers {
  public:
    explicit TJsonMembers(std::string& Out, bool After = false) : Out(&Out), Comma(After) {}

    TJsonMembers& Integer(std::string_view Key, std::int64_t Value);
    // Null for a value that is not finite (JSON has no such numbers).
    TJsonMembers& Number(std::string_view Key, double Value);
    TJsonMembers& String(std::string_view Key, std::string_view Value);
    TJsonMembers& Bool(std::string_view Key, bool Value);
    // The value, or null when there is none.
    TJsonMembers& OptionalInteger(std::string_view Key, std::optional<std::int64_t> Value);
    // Writes the key and its colon and gives the text to append the value to (an array, an
    // object, text made elsewhere).
    std::string& Key(std::string_view Key);

  private:
    std::string* Out;
    bool Comma;
};

} // namespace Headless::Json
