/*
 * Reads whole numbers from command-line text and builds the messages and usage entries shown to
 * the user. ParseWholeNumber gives only a value or nothing, so its caller words the failure with
 * WholeNumberRefusal, passing the same bounds. The functions return their strings and print
 * nothing, and they share no state.
 */
#include "common/Arguments.h"

#include <charconv>

namespace App {

std::optional<std::uint64_t> ParseWholeNumber(std::string_view Text, std::uint64_t Min,
                                              std::uint64_t Max) {
    // from_chars reads base 10 only, but takes a leading '-'; refuse every non-digit first.
    if (Text.empty() || Text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    std::uint64_t Value = 0;
    const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
    // A number past 2^64 - 1, such as 18446744073709551616, comes back as an error and does not
    // wrap round into the range. Min and Max themselves are accepted.
    if (Error != std::errc() || End != Text.data() + Text.size() || Value < Min || Value > Max)
        return std::nullopt;
    return Value;
}

std::string WholeNumberRefusal(std::string_view Name, std::string_view Text, std::uint64_t Min,
                               std::uint64_t Max) {
    return std::string(Name) + ": " + Headless::Files::QuotedText(Text) +
           " is not a whole number from " + std::to_string(Min) + " to " + std::to_string(Max);
}

std::string OptionLikeFileName(std::string_view Option, std::string_view Text) {
    if (Text.size() < 2 || Text.front() != '-')
        return {};
    return std::string(Option) + ": " + Headless::Files::QuotedText(Text) +
           " looks like an option, not a file name (for a file of that name, write " +
           Headless::Files::QuotedText("./" + std::string(Text)) + ")";
}

// GCC 12 sees an overlap in std::string's operator+ that cannot happen (its bug 105651).
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
std::string UsageEntry(std::string_view Left, std::string_view Text, std::size_t Column) {
    constexpr std::size_t Width = 79;
    std::string Out = "  " + std::string(Left);
    // Two spaces at least between the option and its text, which is how man-page makers tell
    // them apart.
    Out += Out.size() + 2 <= Column ? std::string(Column - Out.size(), ' ')
                                    : "\n" + std::string(Column, ' ');
    // At is the column the next character goes to; At equal to Column means that the line has no
    // word yet, so no space is due.
    std::size_t At = Column;
    while (!Text.empty()) {
        const auto Space = Text.find(' ');
        const std::string_view Word = Text.substr(0, Space);
        Text.remove_prefix(Space == std::string_view::npos ? Text.size() : Space + 1);
        // The 1 is the space before the word: at column 70 a word of 8 still fits, one of 9 wraps.
        // A word too long for any line is not split but runs past the width.
        if (At > Column && At + 1 + Word.size() > Width) {
            Out += "\n" + std::string(Column, ' ');
            At = Column;
        } else if (At > Column) {
            Out += ' ';
            ++At;
        }
        Out += Word;
        At += Word.size();
    }
    return Out + "\n";
}
#pragma GCC diagnostic pop

} // namespace App
