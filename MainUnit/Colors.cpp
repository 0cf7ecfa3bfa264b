/*
 * Turns network outputs into colour codes and text, and maps between colours and menu captions.
 * The text path runs through FormatGeneral, which GuessText applies to each output of a group. The
 * caption look-ups scan ColorTable from the header, while RandomizeColors goes through
 * ColorOfCode. No state is held here except the default random generator that one RandomizeColors
 * overload draws from.
 */
#include "MainUnit/Colors.h"

#include "Quenlor/Extended.h"
#include <Quenlor/Random.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace MainUnit {

std::int32_t GeneralGuessCode(double O0, double O1, double O2) {
    using Quenlor::Detail::TExtended;
    // Each output is converted before the arithmetic, so rounding to a whole number happens once,
    // on the TExtended sum. Outputs 0.5, 1 and 0 sum to 2.5, which rounds to the even code 2.
    const TExtended Sum =
        TExtended(O1) * TExtended(2.0) + TExtended(O0) + TExtended(O2) * TExtended(4.0);
    const std::int64_t Code = Quenlor::Detail::Round(Sum);
    // Codes beyond the 32-bit range are all black anyway; keep them in range.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        Code, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

std::string FormatGeneral(double Value, char DecimalSeparator) {
    if (std::isnan(Value))
        return "NAN";
    if (std::isinf(Value))
        return Value > 0 ? "INF" : "-INF";
    // Negative zero compares equal too, so it loses its sign.
    if (Value == 0.0)
        return "0";
    if (Value == 1.0) // the common case of a binary output, without formatting
        return "1";

    // 15 significant digits: d.dddddddddddddde[+-]x
    char Buffer[40];
    // Taking the absolute value keeps the offsets fixed: digit at 0, point at 1, 14 digits from 2,
    // 'e' at 16, signed exponent at 17. Rounding happens here, before the notation is chosen, so
    // 999999999999999.9 becomes "1E15".
    std::snprintf(Buffer, sizeof Buffer, "%.14e", std::fabs(Value));
    std::string Digits;
    Digits += Buffer[0];
    Digits.append(Buffer + 2, 14);
    const int Exponent = std::atoi(Buffer + 17);
    while (Digits.size() > 1 && Digits.back() == '0')
        Digits.pop_back();

    std::string Text = Value < 0 ? "-" : "";
    const bool Fixed = Exponent >= -5 && Exponent < 15;
    if (Fixed) {
        if (Exponent < 0) {
            Text += '0';
            Text += DecimalSeparator;
            Text.append(static_cast<std::size_t>(-Exponent - 1), '0');
            Text += Digits;
        } else {
            const auto IntegerDigits = static_cast<std::size_t>(Exponent) + 1;
            // 1500 leaves digits "15" and gets two zeros back; 12.5 leaves "125" and is split
            // after two digits.
            if (Digits.size() <= IntegerDigits) {
                Text += Digits;
                Text.append(IntegerDigits - Digits.size(), '0');
            } else {
                Text += Digits.substr(0, IntegerDigits);
                Text += DecimalSeparator;
                Text += Digits.substr(IntegerDigits);
            }
        }
    } else {
        Text += Digits[0];
        if (Digits.size() > 1) {
            Text += DecimalSeparator;
            Text += Digits.substr(1);
        }
        Text += 'E';
        Text += std::to_string(Exponent);
    }
    return Text;
}

// Nothing separates the three parts: 1, 0 and 0.5 give "100.5".
std::string GuessText(double O0, double O1, double O2, char DecimalSeparator) {
    return FormatGeneral(O0, DecimalSeparator) + FormatGeneral(O1, DecimalSeparator) +
           FormatGeneral(O2, DecimalSeparator);
}

std::string AverageFitnessText(std::int32_t TotalFitness, char DecimalSeparator) {
    // TotalFitness / 20 is an exact number of hundredths: TotalFitness * 5.
    const std::int64_t Hundredths = static_cast<std::int64_t>(TotalFitness) * 5;
    std::uint64_t Magnitude = static_cast<std::uint64_t>(Hundredths < 0 ? -Hundredths : Hundredths);
    // Keep two significant digits, halves away from zero: drop digits past the second one.
    std::uint64_t Unit = 1;
    while (Magnitude / Unit >= 100)
        Unit *= 10;
    // A total of 250 is 1250 hundredths, so Unit is 100 and the result 1300, shown as "13.00".
    // Rounding the magnitude makes negative halves move away from zero too.
    if (Unit > 1)
        Magnitude = (Magnitude + Unit / 2) / Unit * Unit;
    std::string Text = Hundredths < 0 ? "-" : "";
    Text += std::to_string(Magnitude / 100);
    Text += DecimalSeparator;
    const auto Cents = static_cast<unsigned>(Magnitude % 100);
    Text += static_cast<char>('0' + Cents / 10);
    Text += static_cast<char>('0' + Cents % 10);
    return Text;
}

void RandomizeColors(TColorQuad& Colors) {
    RandomizeColors(Colors, Quenlor::DefaultRandom());
}

// Positions are drawn independently, so colours can repeat. The draws advance Source, so changing
// their number or order changes what a seeded sequence gives afterwards.
void RandomizeColors(TColorQuad& Colors, Quenlor::TRandom& Source) {
    for (TColor& Color : Colors)
        Color = ColorOfCode(Source.Random(6) + 1);
}

// Lengths must match as well, so "Re" does not find "Red".
std::optional<TColor> ColorOfCaption(std::string_view Caption) {
    for (const TColorRow& Row : ColorTable)
        if (std::equal(Caption.begin(), Caption.end(), Row.Caption.begin(), Row.Caption.end(),
                       [](char A, char B) {
                           // The casts matter because tolower is undefined for negative char
                           // values other than EOF.
                           return std::tolower(static_cast<unsigned char>(A)) ==
                                  std::tolower(static_cast<unsigned char>(B));
                       }))
            return Row.Color;
    return std::nullopt;
}

std::string_view CaptionOfColor(TColor Color) {
    for (const TColorRow& Row : ColorTable)
        if (Row.Color == Color)
            return Row.Caption;
    return {};
}

} // namespace MainUnit
