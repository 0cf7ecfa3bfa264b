/*
 * Checks the conversions between a colour's code, caption, colour value and network input, and the
 * way back from three network outputs to a code, a colour and a text. It also covers how numbers
 * and the average fitness are written, and how random colours are drawn. The expected values are
 * mostly literal tables or worked out separately, so a rounding change shows as a difference. The
 * last test sets the process-wide random seed itself, so it does not depend on the tests before
 * it.
 */
#include "MainUnit/Colors.h"
#include <Quenlor/Random.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

using namespace MainUnit;

TEST(Colors, TableRowsAndInputs) {
    // Code, caption, 0x00BBGGRR, input: the input is the literal, equal to code / 10.
    const TColor Expected[] = {0x0000FF, 0x800080, 0xFF0000, 0x008000, 0x00FFFF, 0x008080};
    for (std::size_t I = 0; I < ColorTable.size(); ++I) {
        const TColorRow& Row = ColorTable[I];
        EXPECT_EQ(Row.Code, static_cast<std::int32_t>(I) + 1);
        EXPECT_EQ(Row.Color, Expected[I]);
        // Exact comparison is meant here: 3 / 10.0 rounds to the same double as the literal 0.3,
        // unlike the product checked below the loop.
        EXPECT_EQ(Row.Input, static_cast<double>(Row.Code) / 10.0);
        EXPECT_EQ(InputOfColor(Row.Color), Row.Input);
        EXPECT_EQ(ColorOfCode(Row.Code), Row.Color);
        EXPECT_EQ(ColorOfCaption(Row.Caption), Row.Color);
        EXPECT_EQ(CaptionOfColor(Row.Color), Row.Caption);
    }
    EXPECT_NE(0.3, 3 * 0.1); // why the inputs are literals, not code * 0.1
    // 0 and 7 are the nearest codes outside 1 to 6. GuessCode can yield both, so they need a
    // defined colour.
    for (const std::int32_t Code : {0, 7, -1, 1000})
        EXPECT_EQ(ColorOfCode(Code), clBlack) << Code;
    // Captions are matched without regard to case.
    EXPECT_EQ(ColorOfCaption("oLiVe"), clOlive);
    EXPECT_FALSE(ColorOfCaption("Pink").has_value());
    EXPECT_FALSE(ColorOfCaption("").has_value());
    EXPECT_EQ(CaptionOfColor(clBlack), "");
}

TEST(Colors, EncodingOfChosenColors) {
    EXPECT_EQ(InputsOfColors({clRed, clBlue, clOlive, clPurple}),
              (std::array<double, 4>{0.1, 0.3, 0.6, 0.2}));
    // A colour in no row gives 0.0 at its place only.
    EXPECT_EQ(InputsOfColors({clYellow, 0x123456, clGreen, clBlack}),
              (std::array<double, 4>{0.5, 0.0, 0.4, 0.0}));
}

TEST(Colors, DecodingOfOutputGroups) {
    // One group of three outputs, read with weights 1, 2 and 4: 0, 1, 1 gives 2 + 4 = 6, olive.
    struct Case {
        double O0, O1, O2;
        std::int32_t Code;
        TColor Color;
        const char* Text;
    };
    // The first eight rows are the eight possible bit patterns, so they also cover the short way
    // for binary outputs. The other rows are about rounding.
    const Case Cases[] = {
        {0, 0, 0, 0, clBlack, "000"},
        {1, 0, 0, 1, clRed, "100"},
        {0, 1, 0, 2, clPurple, "010"},
        {1, 1, 0, 3, clBlue, "110"},
        {0, 0, 1, 4, clGreen, "001"},
        {1, 0, 1, 5, clYellow, "101"},
        {0, 1, 1, 6, clOlive, "011"},
        {1, 1, 1, 7, clBlack, "111"},
        {0.5, 0.5, 0.25, 2, clPurple, "0.50.50.25"},     // 0.5*2 + 0.5 + 0.25*4 = 2.5 -> 2
        {0.5, 0.25, 0.5, 3, clBlue, "0.50.250.5"},       // 0.5 + 0.5 + 2 = 3
        {0.25, 0.125, 0.5, 2, clPurple, "0.250.1250.5"}, // 2.5 -> 2 (halves to even)
        {0.5, 0.5, 0.5, 4, clGreen, "0.50.50.5"},        // 3.5 -> 4
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(GuessCode(C.O0, C.O1, C.O2), C.Code) << C.Text;
        EXPECT_EQ(ColorOfCode(GuessCode(C.O0, C.O1, C.O2)), C.Color) << C.Text;
        EXPECT_EQ(GuessText(C.O0, C.O1, C.O2), C.Text);
        // Outputs of a binary network (all 0 or 1) have a short way to the same code and colour.
        const auto IsBit = [](double O) { return O == 0.0 || O == 1.0; };
        // The short way is checked for bits alone, since fractional outputs need the rounding of
        // GuessCode.
        if (IsBit(C.O0) && IsBit(C.O1) && IsBit(C.O2)) {
            EXPECT_EQ(BitGuessCode(C.O0, C.O1, C.O2), C.Code) << C.Text;
            EXPECT_EQ(ColorOfBitCode(C.Code), C.Color) << C.Text;
        }
    }
    // The separator replaces the decimal point inside each number and is not put between them:
    // "0,5", "1" and "0,25" run together.
    EXPECT_EQ(GuessText(0.5, 1, 0.25, ','), "0,510,25");
    EXPECT_EQ(GuessCode(std::nan(""), 0, 0), 0);
}

TEST(Colors, GeneralRealFormat) {
    struct Case {
        double Value;
        const char* Text;
    };
    // The rows sit on both sides of each change of form: 0.00001 is plain but 0.000001 has an
    // exponent, and 15 digits before the point are plain but 16 are not. Negative zero loses its
    // sign.
    const Case Cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {1.0, "1"},
        {-1.0, "-1"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.333333333333333"},
        {2.0 / 3.0, "0.666666666666667"},
        {0.30000000000000004, "0.3"}, // 15 significant digits
        {123456.5, "123456.5"},
        {0.00001, "0.00001"},
        {0.000001, "1E-6"},
        {1.5e-7, "1.5E-7"},
        {1e15, "1E15"},
        {123456789012345.0, "123456789012345"},
        {0.99999999999999999, "1"},
        {0.9999999999999999, "1"}, // rounds up to 15 digits
    };
    for (const Case& C : Cases)
        EXPECT_EQ(FormatGeneral(C.Value), C.Text) << C.Value;
    EXPECT_EQ(FormatGeneral(0.25, ','), "0,25");
    EXPECT_EQ(FormatGeneral(std::nan("")), "NAN");
    EXPECT_EQ(FormatGeneral(-INFINITY), "-INF");
}

TEST(Colors, AverageFitnessTextForEveryTotal) {
    // The average total / 20 rounded to 2 significant digits, halves away from zero. Worked
    // out here in hundredths: below 1.00 exact, from 1.00 up to the nearest tenth, halves up.
    for (std::int32_t Total = 0; Total <= 80; ++Total) {
        // Total / 20 equals Total * 5 / 100, so integers hold the average exactly and no binary
        // rounding enters the expected text.
        int Hundredths = Total * 5;
        if (Hundredths >= 100)
            Hundredths = (Hundredths + 5) / 10 * 10;
        char Expected[16];
        std::snprintf(Expected, sizeof Expected, "%d.%02d", Hundredths / 100, Hundredths % 100);
        EXPECT_EQ(AverageFitnessText(Total), Expected) << Total;
    }
    // Fixed texts guard against a mistake in the arithmetic above. Total 25 tells the rounding
    // rules apart: 1.25 becomes 1.30, where halves to even would give 1.20.
    const std::pair<std::int32_t, const char*> Table[] = {
        {0, "0.00"},  {1, "0.05"},  {19, "0.95"}, {20, "1.00"}, {21, "1.10"},
        {23, "1.20"}, {25, "1.30"}, {49, "2.50"}, {79, "4.00"}, {80, "4.00"},
    };
    for (const auto& [Total, Text] : Table)
        EXPECT_EQ(AverageFitnessText(Total), Text) << Total;
    EXPECT_EQ(AverageFitnessText(21, ','), "1,10");
}

TEST(Colors, RandomizeColorsMakesFourIntegerDraws) {
    Quenlor::SetRandSeed(4321);
    TColorQuad Colors{clBlack, clBlack, clBlack, clBlack};
    RandomizeColors(Colors);
    const std::uint32_t After = Quenlor::RandSeed();

    // Replaying the draws from the same seed checks their order, and the equal seed at the end
    // shows that no further draw was made.
    Quenlor::SetRandSeed(4321);
    for (std::size_t K = 0; K < 4; ++K)
        EXPECT_EQ(Colors[K], ColorOfCode(Quenlor::Random(6) + 1)) << K;
    EXPECT_EQ(Quenlor::RandSeed(), After);

    // Every code turns up at every position.
    Quenlor::SetRandSeed(1);
    // Indexed by code, so slot 0 of each position stays unused.
    int Seen[4][7] = {};
    for (int Round = 0; Round < 600; ++Round) {
        RandomizeColors(Colors);
        for (std::size_t K = 0; K < 4; ++K) {
            // A colour outside the table has input 0.0. Stopping here keeps it from being counted
            // as a code.
            ASSERT_GT(InputOfColor(Colors[K]), 0.0);
            // Adding 0.5 before the cast rounds to the nearest code, so an input times 10 that
            // falls just short of a whole number still counts right.
            ++Seen[K][static_cast<int>(InputOfColor(Colors[K]) * 10 + 0.5)];
        }
    }
    for (auto& Position : Seen)
        for (int Code = 1; Code <= 6; ++Code)
            EXPECT_GT(Position[Code], 50);
}
