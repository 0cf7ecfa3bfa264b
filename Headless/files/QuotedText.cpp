#include "files/QuotedText.h"

#include <cstdint>

namespace Headless::Files {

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

std::string QuotedText(std::string_view Text) {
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

} // namespace Headless::Files
