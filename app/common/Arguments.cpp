#include "common/Arguments.h"

#include <charconv>

namespace MainUnit {

std::optional<std::uint64_t> ParseWholeNumber(std::string_view Text, std::uint64_t Min,
                                              std::uint64_t Max) {
    // from_chars reads base 10 only, but takes a leading '-'; refuse every non-digit first.
    if (Text.empty() || Text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    std::uint64_t Value = 0;
    const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
    if (Error != std::errc() || End != Text.data() + Text.size() || Value < Min || Value > Max)
        return std::nullopt;
    return Value;
}

std::string WholeNumberRefusal(std::string_view Name, std::string_view Text, std::uint64_t Min,
                               std::uint64_t Max) {
    return std::string(Name) + ": " + QuotedArgument(Text) + " is not a whole number from " +
           std::to_string(Min) + " to " + std::to_string(Max);
}

std::string OptionLikeFileName(std::string_view Option, std::string_view Text) {
    if (Text.size() < 2 || Text.front() != '-')
        return {};
    return std::string(Option) + ": " + QuotedArgument(Text) +
           " looks like an option, not a file name (for a file of that name, write " +
           QuotedArgument("./" + std::string(Text)) + ")";
}

namespace {

// The length of the UTF-8 sequence at the start of Text and its code point; 0 when ill-formed.
std::size_t DecodeUtf8(std::string_view Text, char32_t& Code) {
    const auto Byte = [&Text](std::size_t I) { return static_cast<unsigned char>(Text[I]); };
    const unsigned char Lead = Byte(0);
    std::size_t Length = 0;
    char32_t Least = 0;
    if (Lead < 0x80) {
        Code = Lead;
        return 1;
    } else if (Lead >= 0xC2 && Lead <= 0xDF) {
        Length = 2, Code = Lead & 0x1F, Least = 0x80;
    } else if (Lead >= 0xE0 && Lead <= 0xEF) {
        Length = 3, Code = Lead & 0x0F, Least = 0x800;
    } else if (Lead >= 0xF0 && Lead <= 0xF4) {
        Length = 4, Code = Lead & 0x07, Least = 0x10000;
    } else {
        return 0;
    }
    if (Text.size() < Length)
        return 0;
    for (std::size_t I = 1; I < Length; ++I) {
        if ((Byte(I) & 0xC0) != 0x80)
            return 0;
        Code = (Code << 6) | (Byte(I) & 0x3F);
    }
    if (Code < Least || Code > 0x10FFFF || (Code >= 0xD800 && Code <= 0xDFFF))
        return 0;
    return Length;
}

// Characters that take no room or turn the text around: C1 controls, no-break and zero-width
// spaces, soft hyphen, direction marks and overrides, the word joiner family, the byte order mark.
bool Invisible(char32_t Code) {
    return (Code >= 0x80 && Code <= 0xA0) || Code == 0xAD || (Code >= 0x2000 && Code <= 0x200F) ||
           (Code >= 0x2028 && Code <= 0x202F) || (Code >= 0x205F && Code <= 0x206F) ||
           Code == 0x3000 || Code == 0xFEFF;
}

void AppendHex(std::string& Out, std::uint32_t Value, int Digits) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    for (int Shift = (Digits - 1) * 4; Shift >= 0; Shift -= 4)
        Out += Hex[(Value >> Shift) & 0xF];
}

} // namespace

std::string QuotedArgument(std::string_view Text) {
    std::string Out = "'";
    while (!Text.empty()) {
        char32_t Code = 0;
        const std::size_t Length = DecodeUtf8(Text, Code);
        if (Length == 0) { // not UTF-8: show the byte
            Out += "\\x";
            AppendHex(Out, static_cast<unsigned char>(Text.front()), 2);
            Text.remove_prefix(1);
            continue;
        }
        if (Code == '\n') {
            Out += "\\n";
        } else if (Code == '\t') {
            Out += "\\t";
        } else if (Code == '\r') {
            Out += "\\r";
        } else if (Code == '\\') {
            Out += "\\\\";
        } else if (Code < 0x20 || Code == 0x7F) {
            Out += "\\x";
            AppendHex(Out, Code, 2);
        } else if (Invisible(Code)) {
            Out += "\\u{";
            AppendHex(Out, Code, 4);
            Out += "}";
        } else {
            Out += Text.substr(0, Length);
        }
        Text.remove_prefix(Length);
    }
    return Out + "'";
}

// GCC 12 sees an overlap in std::string's operator+ that cannot happen (its bug 105651).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
std::string UsageEntry(std::string_view Left, std::string_view Text, std::size_t Column) {
    constexpr std::size_t Width = 79;
    std::string Out = "  " + std::string(Left);
    // Two spaces at least between the option and its text, which is how man-page makers tell
    // them apart.
    Out += Out.size() + 2 <= Column ? std::string(Column - Out.size(), ' ')
                                    : "\n" + std::string(Column, ' ');
    std::size_t At = Column;
    while (!Text.empty()) {
        const auto Space = Text.find(' ');
        const std::string_view Word = Text.substr(0, Space);
        Text.remove_prefix(Space == std::string_view::npos ? Text.size() : Space + 1);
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

} // namespace MainUnit
