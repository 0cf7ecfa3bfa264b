#pragma once
// The population and network files' reader of words: each word with its line, and the file's
// refusals named by that line. Private to the library.

#include <Quenlor/NetworkFile.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>

namespace Quenlor::Detail {

// Reads a text word by word, knowing the line of each word, and throws EFileError with the
// file's name and that line.
class TReader {
  public:
    TReader(std::string_view Text, const std::string& Name) : Text(Text), Name(Name) {}

    [[noreturn]] void Fail(const std::string& Problem) const {
        throw EFileError(Name + ": line " + std::to_string(Line) + ": " + Problem);
    }

    // The next word, or an empty view at the end of the text.
    std::string_view Word() {
        while (At < Text.size() && IsBlank(Text[At])) {
            if (Text[At] == '\n')
                ++Line;
            ++At;
        }
        const std::size_t Start = At;
        while (At < Text.size() && !IsBlank(Text[At]))
            ++At;
        return Text.substr(Start, At - Start);
    }

    void Expect(std::string_view Wanted) {
        const std::string_view Got = Word();
        if (Got.empty())
            Fail(std::string("the file is cut short: \"").append(Wanted).append("\" is missing"));
        if (Got != Wanted)
            Fail(
                std::string("\"").append(Wanted).append("\" expected, found ").append(Quoted(Got)));
    }

    std::int64_t Whole(std::string_view What, std::int64_t Min, std::int64_t Max) {
        const std::string_view W = Word();
        if (W.empty())
            Fail("the file is cut short: " + std::string(What) + " is missing");
        std::int64_t Value = 0;
        const auto [End, Error] = std::from_chars(W.data(), W.data() + W.size(), Value);
        if (Error != std::errc() || End != W.data() + W.size())
            Fail(std::string(What) + " is not a whole number: " + Quoted(W));
        if (Value < Min || Value > Max)
            Fail(std::string(What) + " must be from " + std::to_string(Min) + " to " +
                 std::to_string(Max) + ", got " + std::to_string(Value));
        return Value;
    }

    // A score: any double but not-a-number ("inf" and "-inf" included).
    double Score(const std::string& What) { return Number(What, false); }

    // A weight: a finite double.
    double Real(const std::string& What) { return Number(What, true); }

    // Real, with the value's name made by What() only when it is refused: a population's
    // millions of weights would otherwise each build a name.
    template <class TWhat> double RealNamed(const TWhat& What) {
        const std::string_view W = Word();
        double Value = 0.0;
        if (!W.empty()) {
            const auto [End, Error] = std::from_chars(W.data(), W.data() + W.size(), Value);
            if (Error == std::errc() && End == W.data() + W.size() && std::isfinite(Value))
                return Value;
            Fail(What() + " is not a finite number: " + Quoted(W));
        }
        Fail("the file is cut short: " + What() + " is missing");
    }

    // Any double, not-a-number ("nan") included.
    double AnyNumber(const std::string& What) { return Number(What, false, true); }

    double Number(const std::string& What, bool Finite, bool NaN = false) {
        const std::string_view W = Word();
        if (W.empty())
            Fail("the file is cut short: " + What + " is missing");
        double Value = 0.0;
        const auto [End, Error] = std::from_chars(W.data(), W.data() + W.size(), Value);
        if (Error != std::errc() || End != W.data() + W.size() || (!NaN && std::isnan(Value)) ||
            (Finite && std::isinf(Value)))
            Fail(What + (Finite ? " is not a finite number: " : " is not a number: ") + Quoted(W));
        return Value;
    }

    // Refuses a declared count of values that the rest of the text cannot hold: each takes at
    // least a character and a blank. This keeps what the reader allocates within the text's size.
    void RequireRoom(std::int64_t Values, std::string_view What) const {
        const auto Left = static_cast<std::int64_t>(Text.size() - At);
        if (Values > Left / 2 + 1)
            Fail("the file declares " + std::to_string(Values) + " " + std::string(What) +
                 " but holds only " + std::to_string(Left) + " more bytes");
    }

    void ExpectEnd() {
        Expect("end");
        const std::string_view Rest = Word();
        if (!Rest.empty())
            Fail("text after \"end\": " + Quoted(Rest));
    }

  private:
    static bool IsBlank(char C) { return C == ' ' || C == '\t' || C == '\n' || C == '\r'; }

    static std::string Quoted(std::string_view W) {
        std::string Out = "\"";
        for (const char C : W.substr(0, 40)) {
            const auto U = static_cast<unsigned char>(C);
            if (U < 0x20 || U >= 0x7f) {
                char Hex[5];
                std::snprintf(Hex, sizeof Hex, "\\x%02x", U);
                Out += Hex;
            } else {
                Out += C;
            }
        }
        return Out + (W.size() > 40 ? "...\"" : "\"");
    }

    std::string_view Text;
    const std::string& Name;
    std::size_t At = 0;
    std::int64_t Line = 1;
};

} // namespace Quenlor::Detail
