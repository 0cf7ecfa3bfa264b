/*
 * Appends JSON text straight to the caller's string, with no tree in between. The member methods
 * all go through Key, which places the comma and the name, then append their value to the string
 * it returns. Repeated names are not noticed.
 */
#include "json/JsonWriter.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace Headless::Json {

void AppendJsonString(std::string& Out, std::string_view Text) {
    Out += '"';
    for (const char C : Text) {
        switch (C) {
        case '"':
            Out += "\\\"";
            break;
        case '\\':
            Out += "\\\\";
            break;
        case '\n':
            Out += "\\n";
            break;
        case '\r':
            Out += "\\r";
            break;
        case '\t':
            Out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(C) < 0x20) {
                char Escape[8];
                std::snprintf(Escape, sizeof Escape, "\\u%04x", static_cast<unsigned>(C));
                Out += Escape;
            } else {
                Out += C;
            }
        }
    }
    Out += '"';
}

void AppendJsonNumber(std::string& Out, double Value) {
    if (!std::isfinite(Value)) { // JSON has no such numbers
        Out += "null";
        return;
    }
    // The shortest form takes at most 24 characters, as -2.2250738585072014e-308 does, so the
    // result needs no error check.
    char Buffer[32];
    const auto Result = std::to_chars(Buffer, Buffer + sizeof Buffer, Value);
    Out.append(Buffer, Result.ptr);
}

void AppendJsonInteger(std::string& Out, std::int64_t Value) {
    // The longest value, -9223372036854775808, takes 20 characters.
    char Buffer[24];
    const auto Result = std::to_chars(Buffer, Buffer + sizeof Buffer, Value);
    Out.append(Buffer, Result.ptr);
}

std::string& TJsonMembers::Key(std::string_view Key) {
    if (Comma)
        *Out += ',';
    Comma = true;
    *Out += '"';
    *Out += Key;
    *Out += "\":";
    // The caller must append exactly one value before the next member, since the comma is already
    // due.
    return *Out;
}

TJsonMembers& TJsonMembers::Integer(std::string_view Name, std::int64_t Value) {
    AppendJsonInteger(Key(Name), Value);
    return *this;
}

TJsonMembers& TJsonMembers::Number(std::string_view Name, double Value) {
    AppendJsonNumber(Key(Name), Value);
    return *this;
}

TJsonMembers& TJsonMembers::String(std::string_view Name, std::string_view Value) {
    AppendJsonString(Key(Name), Value);
    return *this;
}

TJsonMembers& TJsonMembers::Bool(std::string_view Name, bool Value) {
    Key(Name) += Value ? "true" : "false";
    return *this;
}

TJsonMembers& TJsonMembers::OptionalInteger(std::string_view Name,
                                            std::optional<std::int64_t> Value) {
    if (Value)
        return Integer(Name, *Value);
    Key(Name) += "null";
    return *this;
}

} // namespace Headless::Json
