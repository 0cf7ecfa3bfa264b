/*
 * Pins down how texts like "hidden=1,2" become a grid of run settings, and how plain numbers then
 * pick cells and units of work out of it. Good texts go through GridOf to a grid, whose cells are
 * checked by label and by the settings they write; bad ones must give one line of error text. The
 * last test leaves the grid aside and checks the numbering of seed and cell pairs, on which
 * splitting a sweep by seeds depends. Nothing is run here, so the settings are compared as values.
 */
#include "runs/Sweep.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Headless::Runs;
using namespace MainUnit;

namespace {

// A refused text fails the test with the parser's message, but the caller still gets an empty
// grid. The optional is thus not dereferenced when it holds nothing, and the test goes on to its
// own checks.
TSweepGrid GridOf(const std::vector<std::string>& Texts) {
    std::string Error;
    const auto Grid = ParseSweepGrid(Texts, Error);
    EXPECT_TRUE(Grid) << Error;
    return Grid.value_or(TSweepGrid{});
}

// "From,From+1,...,To".
// GCC 12 sees an overlap in std::string's operator+ that cannot happen (its bug 105651).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
std::string Wholes(int From, int To) {
    // The first number goes in before the loop, so commas stand only between values. Wholes(2,
    // 101) gives 100 values.
    std::string Text = std::to_string(From);
    for (int N = From + 1; N <= To; ++N)
        Text += "," + std::to_string(N);
    return Text;
}
#pragma GCC diagnostic pop

// "0.00,0.01,...,0.99": 100 rates.
std::string Hundredths() {
    std::string Text;
    // The extra "0" below ten matters: 7 must become 0.07, because 0.7 would equal the later 0.70
    // and the parser refuses equal values.
    for (int N = 0; N < 100; ++N)
        Text += (N > 0 ? ",0." : "0.") + std::string(N < 10 ? "0" : "") + std::to_string(N);
    return Text;
}

} // namespace

TEST(Sweep, CellsAreEveryCombinationWithTheFirstAxisSlowest) {
    const TSweepGrid Grid = GridOf({"mutation-rate=0.01,0.05,0.2", "hidden=1,2"});
    // Three rates times two hidden counts. This is an ASSERT because the loop below asks for cells
    // 0 to 5.
    ASSERT_EQ(Grid.CellCount(), 6u);
    const std::vector<std::string> Labels = {
        "mutation-rate=0.01 hidden=1", "mutation-rate=0.01 hidden=2", "mutation-rate=0.05 hidden=1",
        "mutation-rate=0.05 hidden=2", "mutation-rate=0.2 hidden=1",  "mutation-rate=0.2 hidden=2",
    };
    // The same six cells as numbers, in label order. Cell 3 is rate 3 / 2 = 1 and hidden 3 % 2 =
    // 1, counted from 0: 0.05 and 2.
    const std::vector<std::pair<double, std::int32_t>> Values = {{0.01, 1}, {0.01, 2}, {0.05, 1},
                                                                 {0.05, 2}, {0.2, 1},  {0.2, 2}};
    for (std::size_t C = 0; C < 6; ++C) {
        EXPECT_EQ(Grid.CellLabel(C), Labels[C]);
        TRunSettings Run;
        // 7 differs from the default of 20, so a cell that reset the whole settings instead of
        // writing its own axes would be noticed.
        Run.Cycle.Population = 7;
        Grid.ApplyCell(C, Run);
        EXPECT_EQ(Run.Cycle.MutationRate, Values[C].first) << C;
        EXPECT_EQ(Run.Cycle.Hidden, Values[C].second) << C;
        EXPECT_EQ(Run.Cycle.Population, 7); // not varied: left as it was
        EXPECT_EQ(Run.Cycle.CrossoverRate, 0.7);
    }

    // Three axes: the last varies fastest.
    const TSweepGrid Three = GridOf({"population=2,1000", "crossover-rate=0,1", "hidden=64,3,1"});
    // 2 x 2 x 3 cells. The hidden values are listed downwards to show that the order given is
    // kept, not sorted.
    ASSERT_EQ(Three.CellCount(), 12u);
    EXPECT_EQ(Three.CellLabel(0), "population=2 crossover-rate=0 hidden=64");
    EXPECT_EQ(Three.CellLabel(5), "population=2 crossover-rate=1 hidden=1");
    // 7 % 3 = 1 picks hidden 3, then 7 / 3 = 2 is left; 2 % 2 = 0 picks crossover 0, and 2 / 2 = 1
    // picks population 1000.
    EXPECT_EQ(Three.CellLabel(7), "population=1000 crossover-rate=0 hidden=3");
    EXPECT_EQ(Three.CellLabel(11), "population=1000 crossover-rate=1 hidden=1");

    // No axis: one cell, the settings as they are.
    const TSweepGrid None = GridOf({});
    // The product over no axes is 1, not 0, so a sweep without axes still has one run.
    EXPECT_EQ(None.CellCount(), 1u);
    EXPECT_EQ(None.CellLabel(0), "");
    TRunSettings Run;
    None.ApplyCell(0, Run);
    EXPECT_TRUE(Run.Cycle.IsDefault());
}

TEST(Sweep, ValuesKeepTheirTextAndAreReadExactly) {
    // The long third value is the double nearest to 0.1 written out further, so it must read back
    // as exactly that double.
    const TSweepGrid Grid = GridOf({"crossover-rate=0.70,1,0.1000000000000000055511151231257827"});
    const auto& Values = Grid.Axes()[0].Values;
    ASSERT_EQ(Values.size(), 3u);
    // The text is kept beside the number, so labels repeat what was typed: 0.70 does not turn into
    // 0.7.
    EXPECT_EQ(Values[0].Text, "0.70");
    EXPECT_EQ(Values[0].Number, 0.7); // the same double as the window's rate
    EXPECT_EQ(Values[1].Number, 1.0);
    EXPECT_EQ(Values[2].Number, 0.1);
    EXPECT_EQ(Grid.CellLabel(0), "crossover-rate=0.70");

    // One settings object serves all the calls below, so a refused call can be seen to leave its
    // field alone.
    TCycleSettings Cycle;
    std::string Error;
    // A leading zero does not mean octal, which would make this 10.
    EXPECT_TRUE(ApplySettingText("hidden", "012", Cycle, Error)) << Error;
    EXPECT_EQ(Cycle.Hidden, 12);
    EXPECT_TRUE(ApplySettingText("mutation-rate", "0", Cycle, Error)) << Error;
    EXPECT_EQ(Cycle.MutationRate, 0.0);
    EXPECT_FALSE(ApplySettingText("population", "1", Cycle, Error));
    // Still the default after the refused 1, so the range is checked before the field is written.
    EXPECT_EQ(Cycle.Population, 20);
    EXPECT_FALSE(ApplySettingText("rate", "1", Cycle, Error));
}

TEST(Sweep, BadInputIsRefusedInOneLineNamingTheProblem) {
    // Says is a piece the message must contain, not the whole message, so a row can check just the
    // part it is about.
    struct TCase {
        std::vector<std::string> Texts;
        std::string Says;
    };
    // Each row holds the axis texts of one grid. The 23-digit value fits no 64-bit integer and
    // must still be reported as out of range, not as malformed. Duplicates are found by value, so
    // 02 repeats 2. The last row asks for 100 x 100 x 2 = 20000 cells, twice the limit, while each
    // of its axes is valid alone.
    const std::vector<TCase> Cases = {
        {{"speed=1,2"}, "unknown setting \"speed\""},
        {{"Hidden=1"}, "unknown setting \"Hidden\""},
        // What would break the one line or not show is escaped.
        {{"hid\nden=1"}, "unknown setting \"hid\\x0Aden\""},
        {{"hidden=1\x1b[2J"}, "hidden: \"1\\x1B[2J\" is not a whole number"},
        {{"=1"}, "unknown setting \"\""},
        {{"hidden"}, "\"hidden\" is not NAME=V1,V2,..."},
        {{"hidden="}, "hidden: no values"},
        {{"hidden=1,,2"}, "hidden: an empty value in \"1,,2\""},
        {{"hidden=1,"}, "hidden: an empty value"},
        {{"hidden=,1"}, "hidden: an empty value"},
        {{"hidden=0"}, "hidden: 0 is out of range (1 to 64)"},
        {{"hidden=65"}, "hidden: 65 is out of range (1 to 64)"},
        {{"hidden=99999999999999999999999"}, "is out of range (1 to 64)"},
        {{"population=1"}, "population: 1 is out of range (2 to 1000)"},
        {{"population=1001"}, "population: 1001 is out of range (2 to 1000)"},
        {{"mutation-rate=1.5"}, "mutation-rate: 1.5 is out of range (0 to 1)"},
        {{"crossover-rate=1.0000000001"}, "out of range (0 to 1)"},
        {{"hidden=2.0"}, "hidden: \"2.0\" is not a whole number in plain decimal"},
        {{"hidden=-1"}, "not a whole number in plain decimal"},
        {{"hidden=+1"}, "not a whole number in plain decimal"},
        {{"hidden= 1"}, "not a whole number in plain decimal"},
        {{"mutation-rate=-0.1"}, "mutation-rate: \"-0.1\" is not a number in plain decimal"},
        {{"mutation-rate=1e-2"}, "not a number in plain decimal"},
        {{"mutation-rate=.5"}, "not a number in plain decimal"},
        {{"mutation-rate=5."}, "not a number in plain decimal"},
        {{"mutation-rate=nan"}, "not a number in plain decimal"},
        {{"mutation-rate=0x1"}, "not a number in plain decimal"},
        {{"hidden=2,02"}, "hidden: 02 is the same value as 2"},
        {{"mutation-rate=0.1,0.1"}, "mutation-rate: 0.1 is the same value as before"},
        {{"hidden=1", "population=2", "hidden=2"}, "hidden is varied twice"},
        {{"population=" + Wholes(2, 101), "crossover-rate=" + Hundredths(), "hidden=1,2"},
         "the grid of 100 x 100 x 2 values has more than 10000 cells"},
    };
    for (const TCase& C : Cases) {
        std::string Error;
        EXPECT_FALSE(ParseSweepGrid(C.Texts, Error)) << C.Texts.back();
        EXPECT_NE(Error.find(C.Says), std::string::npos) << C.Texts.back() << ": " << Error;
        // This check holds for each row, but it bites for the name with a newline in it, which
        // must come out escaped.
        EXPECT_EQ(Error.find('\n'), std::string::npos) << Error;
    }

    // 10,000 cells exactly are taken.
    std::string Error;
    // The populations start at 2, the smallest allowed, so 100 whole values times 100 rates meet
    // the limit without a range error.
    const auto Largest = ParseSweepGrid(
        std::vector<std::string>{"population=" + Wholes(2, 101), "crossover-rate=" + Hundredths()},
        Error);
    ASSERT_TRUE(Largest) << Error;
    EXPECT_EQ(Largest->CellCount(), 10000u);
    // 9999 = 99 x 100 + 99, the last value on both axes.
    EXPECT_EQ(Largest->CellLabel(9999), "population=101 crossover-rate=0.99");
}

TEST(Sweep, UnitsAreSeedMajorSoThatPiecesJoinIntoTheWhole) {
    // 4 seeds from 10 over 3 cells: seed 10 in cells 0, 1, 2, then seed 11 ...
    std::vector<std::pair<std::uint32_t, std::size_t>> Whole;
    ASSERT_EQ(SweepUnitCount(4, 3), 12u);
    for (std::uint64_t I = 0; I < 12; ++I) {
        // The pairs checked below fit seed = 10 + I / 3 and cell = I % 3; unit 7, for example, is
        // seed 12 in cell 1.
        const TSweepUnit U = SweepUnitAt(I, 10, 3);
        Whole.emplace_back(U.Seed, U.Cell);
    }
    EXPECT_EQ(Whole.front(), (std::pair<std::uint32_t, std::size_t>{10, 0}));
    EXPECT_EQ(Whole[2], (std::pair<std::uint32_t, std::size_t>{10, 2}));
    EXPECT_EQ(Whole[3], (std::pair<std::uint32_t, std::size_t>{11, 0}));
    EXPECT_EQ(Whole.back(), (std::pair<std::uint32_t, std::size_t>{13, 2}));

    // Split by seeds as --seed-from does: 10 and 11, then 12 and 13.
    std::vector<std::pair<std::uint32_t, std::size_t>> Joined;
    // Each piece numbers its 2 x 3 = 6 units from 0 again, and just the first seed tells the
    // pieces apart.
    for (const std::uint32_t From : {10u, 12u})
        for (std::uint64_t I = 0; I < SweepUnitCount(2, 3); ++I) {
            const TSweepUnit U = SweepUnitAt(I, From, 3);
            Joined.emplace_back(U.Seed, U.Cell);
        }
    // The order counts too. With cells as the slow part, the whole would begin with seeds 10, 11,
    // 12 in cell 0, and the joined pieces with 10, 11, then 10 again.
    EXPECT_EQ(Joined, Whole);
}
