/*
 * Turns JSON text into a tree of TJsonValue by recursive descent, and reads members and numbers
 * back out of that tree. One offset, Pos, moves forward through the text; ParseValue chooses a
 * parser by the first character, and arrays and objects call it again one level deeper. A failure
 * travels up as false, and Document joins its message with the offset reached. Numbers stay as
 * source text until AsDouble or AsInteger converts them, so a large integer loses no digits by
 * passing through a double.
 */
#include "JsonReader.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace MainUnit {

namespace {

// Views the text without copying it, so the text must outlive the parser. Pos is not reset between
// calls, so one parser reads one document. Each Parse method leaves Pos just past what it read
// when it returns true.
class TJsonParser {
  public:
    explicit TJsonParser(std::string_view Text) : Text(Text) {}

    std::optional<TJsonValue> Document(std::string& Error) {
        TJsonValue Value;
        // The comma expression skips the space after the value before testing for the end: "1 " is
        // accepted, while "1 2" fails with "trailing text" at offset 2.
        if (!ParseValue(Value, 0) || (SkipSpace(), Pos != Text.size() && Fail("trailing text"))) {
            Error = Message + " at offset " + std::to_string(Pos);
            return std::nullopt;
        }
        if (!Message.empty()) {
            Error = Message + " at offset " + std::to_string(Pos);
            return std::nullopt;
        }
        return Value;
    }

  private:
    std::string_view Text;
    std::size_t Pos = 0;
    std::string Message;

    // Keeps the first message only, so an outer level cannot cover the more exact reason from an
    // inner one. It returns false so that callers can fail in one statement.
    bool Fail(const char* What) {
        if (Message.empty())
            Message = What;
        return false;
    }
    void SkipSpace() {
        while (Pos < Text.size() &&
               (Text[Pos] == ' ' || Text[Pos] == '\t' || Text[Pos] == '\n' || Text[Pos] == '\r'))
            ++Pos;
    }
    bool Literal(std::string_view Word) {
        // substr cuts the piece short at the end of the text, so "tru" compares unequal to "true"
        // and nothing is read past the end.
        if (Text.substr(Pos, Word.size()) != Word)
            return Fail("unknown literal");
        Pos += Word.size();
        return true;
    }

    bool ParseValue(TJsonValue& Value, int Depth) {
        // Bounds the recursion, and with it the stack that deeply nested input can use. The
        // outermost value has depth 0, so 65 arrays inside one another parse and a 66th fails.
        if (Depth > 64)
            return Fail("nesting too deep");
        SkipSpace();
        if (Pos >= Text.size())
            return Fail("unexpected end");
        const char C = Text[Pos];
        if (C == '{')
            return ParseObject(Value, Depth);
        if (C == '[')
            return ParseArray(Value, Depth);
        if (C == '"') {
            Value.Kind = TJsonValue::TKind::String;
            return ParseString(Value.Text);
        }
        if (C == 't' || C == 'f') {
            Value.Kind = TJsonValue::TKind::Bool;
            Value.Bool = C == 't';
            return Literal(Value.Bool ? "true" : "false");
        }
        if (C == 'n') {
            Value.Kind = TJsonValue::TKind::Null;
            return Literal("null");
        }
        // Whatever is left must be a number; a stray letter ends up here too and is reported as
        // "unexpected character".
        return ParseNumber(Value);
    }

    bool ParseObject(TJsonValue& Value, int Depth) {
        Value.Kind = TJsonValue::TKind::Object;
        ++Pos;
        SkipSpace();
        if (Pos < Text.size() && Text[Pos] == '}') {
            ++Pos;
            return true;
        }
        // Each round reads one whole member. A comma leads back to the test for a name, so
        // {"a":1,} fails with "expected a member name".
        while (true) {
            SkipSpace();
            std::string Key;
            if (Pos >= Text.size() || Text[Pos] != '"')
                return Fail("expected a member name");
            if (!ParseString(Key))
                return false;
            // Compares with every earlier name, so the time grows with the square of the member
            // count. Refusing duplicates means Find has at most one match.
            for (const std::string& Existing : Value.Keys)
                if (Existing == Key)
                    return Fail("duplicate member name");
            SkipSpace();
            if (Pos >= Text.size() || Text[Pos] != ':')
                return Fail("expected ':'");
            ++Pos;
            TJsonValue Member;
            if (!ParseValue(Member, Depth + 1))
                return false;
            // Keys and Items grow together, so that Keys[I] names Items[I]; Find depends on this.
            // An array fills Items only.
            Value.Keys.push_back(std::move(Key));
            Value.Items.push_back(std::move(Member));
            SkipSpace();
            if (Pos < Text.size() && Text[Pos] == ',') {
                ++Pos;
                continue;
            }
            if (Pos < Text.size() && Text[Pos] == '}') {
                ++Pos;
                return true;
            }
            return Fail("expected ',' or '}'");
        }
    }

    bool ParseArray(TJsonValue& Value, int Depth) {
        Value.Kind = TJsonValue::TKind::Array;
        ++Pos;
        SkipSpace();
        if (Pos < Text.size() && Text[Pos] == ']') {
            ++Pos;
            return true;
        }
        // After a comma another item must follow: in "[1,]" ParseValue meets the bracket and
        // fails.
        while (true) {
            TJsonValue Item;
            if (!ParseValue(Item, Depth + 1))
                return false;
            Value.Items.push_back(std::move(Item));
            SkipSpace();
            if (Pos < Text.size() && Text[Pos] == ',') {
                ++Pos;
                continue;
            }
            if (Pos < Text.size() && Text[Pos] == ']') {
                ++Pos;
                return true;
            }
            return Fail("expected ',' or ']'");
        }
    }

    static int Hex(char C) {
        if (C >= '0' && C <= '9')
            return C - '0';
        if (C >= 'a' && C <= 'f')
            return C - 'a' + 10;
        if (C >= 'A' && C <= 'F')
            return C - 'A' + 10;
        return -1;
    }

    // Starts with Pos on the opening quote and appends the decoded text to Out without clearing
    // it, so callers pass an empty string. Pos ends up past the closing quote.
    bool ParseString(std::string& Out) {
        ++Pos; // the opening quote
        while (Pos < Text.size()) {
            const char C = Text[Pos++];
            if (C == '"')
                return true;
            // Where char is signed, the bytes of UTF-8 text from 0x80 up are negative and would
            // count as control characters without the cast.
            if (static_cast<unsigned char>(C) < 0x20)
                return Fail("control character in a string");
            if (C != '\\') {
                Out += C;
                continue;
            }
            // This break leaves the while loop, so a backslash as the last character is reported
            // as an unterminated string.
            if (Pos >= Text.size())
                break;
            const char E = Text[Pos++];
            switch (E) {
            case '"':
            case '\\':
            case '/':
                Out += E;
                break;
            case 'b':
                Out += '\b';
                break;
            case 'f':
                Out += '\f';
                break;
            case 'n':
                Out += '\n';
                break;
            case 'r':
                Out += '\r';
                break;
            case 't':
                Out += '\t';
                break;
            case 'u': {
                // Checks for all four digits at once, so the loop below can index the text without
                // a test of its own.
                if (Pos + 4 > Text.size())
                    return Fail("short \\u escape");
                unsigned Code = 0;
                for (int I = 0; I < 4; ++I) {
                    const int D = Hex(Text[Pos++]);
                    if (D < 0)
                        return Fail("bad \\u escape");
                    Code = Code * 16 + static_cast<unsigned>(D);
                }
                // Only what this program writes is needed: keep other code points as UTF-8.
                if (Code < 0x80) {
                    Out += static_cast<char>(Code);
                } else if (Code < 0x800) {
                    Out += static_cast<char>(0xC0 | (Code >> 6));
                    Out += static_cast<char>(0x80 | (Code & 0x3F));
                } else {
                    Out += static_cast<char>(0xE0 | (Code >> 12));
                    Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
                    Out += static_cast<char>(0x80 | (Code & 0x3F));
                }
                break;
            }
            default:
                return Fail("bad escape");
            }
        }
        return Fail("unterminated string");
    }

    // Only checks the form of the number and keeps its characters; the range is tested on
    // conversion. A leading 0 ends the whole part, so "012" stops after the 0 and the caller fails
    // on the "12" that remains.
    bool ParseNumber(TJsonValue& Value) {
        const std::size_t Start = Pos;
        auto Digits = [this] {
            const std::size_t From = Pos;
            while (Pos < Text.size() && Text[Pos] >= '0' && Text[Pos] <= '9')
                ++Pos;
            // False when no digit was read, which is what refuses "-", "1." and "1e".
            return Pos > From;
        };
        if (Pos < Text.size() && Text[Pos] == '-')
            ++Pos;
        if (Pos < Text.size() && Text[Pos] == '0')
            ++Pos;
        else if (!Digits())
            return Fail("unexpected character");
        if (Pos < Text.size() && Text[Pos] == '.') {
            ++Pos;
            if (!Digits())
                return Fail("bad number");
        }
        if (Pos < Text.size() && (Text[Pos] == 'e' || Text[Pos] == 'E')) {
            ++Pos;
            if (Pos < Text.size() && (Text[Pos] == '+' || Text[Pos] == '-'))
                ++Pos;
            if (!Digits())
                return Fail("bad number");
        }
        Value.Kind = TJsonValue::TKind::Number;
        Value.Text = std::string(Text.substr(Start, Pos - Start));
        return true;
    }
};

} // namespace

// The pointer leads into this value's own Items, so it is good only while this value lives and is
// not changed. A value that is not an object gives null, like a missing name.
const TJsonValue* TJsonValue::Find(std::string_view Key) const {
    if (Kind != TKind::Object)
        return nullptr;
    for (std::size_t I = 0; I < Keys.size(); ++I)
        if (Keys[I] == Key)
            return &Items[I];
    return nullptr;
}

std::optional<double> TJsonValue::AsDouble() const {
    if (Kind != TKind::Number)
        return std::nullopt;
    double V = 0;
    const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), V);
    // The whole text must be used up and the result finite; a number too large for a double, such
    // as 1e999, gives nothing.
    if (Error != std::errc() || End != Text.data() + Text.size() || !std::isfinite(V))
        return std::nullopt;
    return V;
}

std::optional<std::int64_t> TJsonValue::AsInteger(std::int64_t Min, std::int64_t Max) const {
    if (Kind != TKind::Number)
        return std::nullopt;
    std::int64_t V = 0;
    const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), V);
    // Reading an integer stops at a point or an exponent, so the test of End refuses 1.5 and also
    // 1e3. Both Min and Max are allowed values.
    if (Error != std::errc() || End != Text.data() + Text.size() || V < Min || V > Max)
        return std::nullopt;
    return V;
}

std::optional<TJsonValue> ParseJson(std::string_view Text, std::string& Error) {
    return TJsonParser(Text).Document(Error);
}

} // namespace MainUnit
