#pragma once

#include <Quenlor/Random.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace MainUnit {

// A colour reference of the window system, 0x00BBGGRR: red in the low byte.
using TColor = std::uint32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clMaroon = 0x000080;

// One row of the colour table.
struct TColorRow {
    std::int32_t Code;
    std::string_view Caption; // the caption of its colour-menu entry
    TColor Color;             // the font colour that stands for it
    double Input;             // the number a network is fed for it
};

// The six colours in code order.
inline constexpr std::array<TColorRow, 6> ColorTable = {{
    {1, "Red", clRed, 0.1},
    {2, "Violet", clPurple, 0.2},
    {3, "Blue", clBlue, 0.3},
    {4, "Green", clGreen, 0.4},
    {5, "Yellow", clYellow, 0.5},
    {6, "Olive", clOlive, 0.6},
}};

// The four chosen colours (or the four guessed ones), position 1 at index 0.
using TColorQuad = std::array<TColor, 4>;

// The colour table's look-ups and the guess code are inline: every tick uses them a dozen times.

// The network input of a colour; 0.0 for a colour in no row.
inline double InputOfColor(TColor Color) {
    for (const TColorRow& Row : ColorTable)
        if (Row.Color == Color)
            return Row.Input;
    return 0.0;
}

// The four network inputs for the four chosen colours, in order.
inline std::array<double, 4> InputsOfColors(const TColorQuad& Colors) {
    return {InputOfColor(Colors[0]), InputOfColor(Colors[1]), InputOfColor(Colors[2]),
            InputOfColor(Colors[3])};
}

// The font colour of a code: the row's colour for 1 to 6, black for every other value.
inline TColor ColorOfCode(std::int32_t Code) {
    return Code >= 1 && Code <= 6 ? ColorTable[static_cast<std::size_t>(Code - 1)].Color : clBlack;
}

// ColorOfCode for the codes 0 to 7 of three bits, by table: a tick looks up four codes as good
// as random, which a branch would often mispredict.
inline TColor ColorOfBitCode(std::int32_t Code) {
    constexpr std::array<TColor, 8> Colors = {clBlack,
                                              ColorTable[0].Color,
                                              ColorTable[1].Color,
                                              ColorTable[2].Color,
                                              ColorTable[3].Color,
                                              ColorTable[4].Color,
                                              ColorTable[5].Color,
                                              clBlack};
    return Colors[static_cast<std::size_t>(Code & 7)];
}

// Whether three outputs are each exactly 0 or 1 (-0 counts as 0), as a binary network's are.
// The tests are joined without short cuts: one branch instead of six hard to predict.
inline bool AreBits(double O0, double O1, double O2) {
    const auto IsBit = [](double O) { return (O == 0.0) | (O == 1.0); };
    return IsBit(O0) & IsBit(O1) & IsBit(O2);
}

// The code of outputs that are not all 0 or 1; see GuessCode.
std::int32_t GeneralGuessCode(double O0, double O1, double O2);

// GuessCode for outputs known to be exactly 0.0 or 1.0 (a binary network's): the sum is then a
// whole number below 8.
inline std::int32_t BitGuessCode(double O0, double O1, double O2) {
    return static_cast<std::int32_t>(O0) + 2 * static_cast<std::int32_t>(O1) +
           4 * static_cast<std::int32_t>(O2);
}

// The code of a group of three outputs: o1 * 2 + o0 + o2 * 4, rounded halves to even.
inline std::int32_t GuessCode(double O0, double O1, double O2) {
    return AreBits(O0, O1, O2) ? BitGuessCode(O0, O1, O2) : GeneralGuessCode(O0, O1, O2);
}

// The text of a group of three outputs: each in the general real format, joined.
std::string GuessText(double O0, double O1, double O2, char DecimalSeparator = '.');

// A real in the general format: 15 significant digits, no trailing zeros, fixed notation for
// values from 0.00001 up to 15 integer digits, otherwise scientific ("1E-6").
std::string FormatGeneral(double Value, char DecimalSeparator = '.');

// The average-fitness text of a total over 20 networks: the average rounded to 2 significant
// digits, halves away from zero, with exactly 2 decimals ("1.10" for 21).
std::string AverageFitnessText(std::int32_t TotalFitness, char DecimalSeparator = '.');

// Sets the four colours at random: per position one draw Random(6) + 1, in order.
void RandomizeColors(TColorQuad& Colors);

// The same, drawing from Source.
void RandomizeColors(TColorQuad& Colors, Quenlor::TRandom& Source);

// The colour whose menu caption this is, in any letter case.
std::optional<TColor> ColorOfCaption(std::string_view Caption);

// The menu caption of a colour of the table, or "" for a colour in no row.
std::string_view CaptionOfColor(TColor Color);

} // namespace MainUnit
