#include "reports/RecordChart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

using namespace Headless::Reports;
using Quenlor::TGenerationRecord;

namespace {

// Each series' polylines, each as its list of "x,y" points.
std::map<std::string, std::vector<std::vector<std::string>>> Lines(const std::string& Svg) {
    static const std::regex Polyline("class=\"([a-z]+)\" points=\"([^\"]*)\"");
    std::map<std::string, std::vector<std::vector<std::string>>> Out;
    for (auto At = std::sregex_iterator(Svg.begin(), Svg.end(), Polyline);
         At != std::sregex_iterator(); ++At) {
        std::vector<std::string> Points;
        const std::string All = (*At)[2];
        for (std::size_t From = 0; From < All.size();) {
            const std::size_t Space = std::min(All.find(' ', From), All.size());
            Points.push_back(All.substr(From, Space - From));
            From = Space + 1;
        }
        Out[(*At)[1]].push_back(Points);
    }
    return Out;
}

} // namespace

// The points sit where the generation and the score put them: the plot is 460 by 310 from
// (70, 40), the first generation at its left edge, the highest score at its top.
TEST(RecordChart, PointsAreWhereTheRecordPutsThem) {
    const std::vector<TGenerationRecord> Record{
        {4, 1, 0, 0.5, -1, 10, 0.1}, {5, 3, 1, 1, -1, 20, 0.1}, {6, 2, 1, 0.5, 0, 30, 0.1}};
    const std::string Svg = RecordChartSvg(Record);
    const auto L = Lines(Svg);
    // x: 70 + 460 * (g - 4) / 2; y: 40 + 310 * (3 - v) / 4
    EXPECT_EQ(L.at("best"), (std::vector<std::vector<std::string>>{
                                {"70.00,195.00", "300.00,40.00", "530.00,117.50"}}));
    EXPECT_EQ(L.at("mean"), (std::vector<std::vector<std::string>>{
                                {"70.00,272.50", "300.00,195.00", "530.00,195.00"}}));
    EXPECT_EQ(L.at("worst"), (std::vector<std::vector<std::string>>{
                                 {"70.00,350.00", "300.00,350.00", "530.00,272.50"}}));
    EXPECT_NE(Svg.find("Scores by generation (4 to 6)"), std::string::npos);
    EXPECT_NE(Svg.find("<metadata>"), std::string::npos);
}

// A value that is not finite breaks its line and leaves the scale alone; a flat record and a
// single generation still get a scale; nothing recorded says so.
TEST(RecordChart, GapsFlatRecordsAndNothing) {
    const double Inf = std::numeric_limits<double>::infinity();
    const std::vector<TGenerationRecord> Gap{
        {1, 2, 1, 0, 0, 1, 0}, {2, 2, std::nan(""), 0, -Inf, 2, 0}, {3, 2, 1, 0, 0, 3, 0}};
    const auto L = Lines(RecordChartSvg(Gap));
    EXPECT_EQ(L.at("best").size(), 1u);
    EXPECT_EQ(L.at("mean").size(), 2u);
    EXPECT_EQ(L.at("worst").size(), 2u);
    // The scale is 0 to 2: the top of the plot is best's line.
    EXPECT_EQ(L.at("best")[0][1], "300.00,40.00");

    const std::vector<TGenerationRecord> One{{7, 5, 5, 0, 5, 9, 0}};
    const auto Flat = Lines(RecordChartSvg(One));
    EXPECT_EQ(Flat.at("best")[0], std::vector<std::string>{"300.00,195.00"}); // in the middle

    const std::string Empty = RecordChartSvg({});
    EXPECT_NE(Empty.find("no generation recorded"), std::string::npos);
    EXPECT_TRUE(Lines(Empty).empty());
}

// A long record is drawn from at most 1001 points a line, ending at its last generation.
TEST(RecordChart, ALongRecordKeepsThePictureSmall) {
    std::vector<TGenerationRecord> Long;
    for (std::int64_t G = 1; G <= 2500; ++G)
        Long.push_back({G, static_cast<double>(G), 0, 0, -1, G, 0});
    const auto L = Lines(RecordChartSvg(Long));
    for (const char* Name : {"best", "mean", "worst"}) {
        ASSERT_EQ(L.at(Name).size(), 1u) << Name;
        EXPECT_LE(L.at(Name)[0].size(), 1001u) << Name;
        EXPECT_EQ(L.at(Name)[0].back().substr(0, 7), "530.00,") << Name;
    }
    EXPECT_EQ(L.at("best")[0].back(), "530.00,40.00");
}

namespace {

// The y-axis labels: each text drawn right-aligned left of the plot, with its x and its text.
std::vector<std::pair<int, std::string>> AxisLabels(const std::string& Svg) {
    static const std::regex Label(
        "<text x=\"(-?[0-9]+)\" y=\"-?[0-9]+\" text-anchor=\"end\">([^<]*)"
        "</text>");
    std::vector<std::pair<int, std::string>> Out;
    for (auto At = std::sregex_iterator(Svg.begin(), Svg.end(), Label);
         At != std::sregex_iterator(); ++At)
        if (std::stoi((*At)[1]) < 500) // not the last generation's, under the plot's right end
            Out.emplace_back(std::stoi((*At)[1]), (*At)[2]);
    return Out;
}

std::vector<TGenerationRecord> Rising(double From, double Step, double Worst) {
    std::vector<TGenerationRecord> Record;
    for (std::int64_t G = 1; G <= 20; ++G) {
        const double Best = From + Step * static_cast<double>(G);
        Record.push_back({G, Best, Best - Step, 0, Worst, G * 10, 0});
    }
    return Record;
}

} // namespace

// Every y-axis label fits whole between the picture's left edge and the plot, however long:
// 0.65 em (7.8 px at 12 px) is more than any digit, sign, point or exponent letter is wide in a
// common sans-serif face, and the rotated axis title keeps the 24 px at the left edge.
TEST(RecordChart, AxisLabelsAreWholeAndMoreThanTwo) {
    const std::vector<std::vector<TGenerationRecord>> Records{
        {{1, -0.0506848, -0.07, 0, -0.09, 10, 0}, {2, -0.0506848, -0.06, 0, -0.08, 20, 0}},
        Rising(-1.234567e-300, 1e-301, -2e-300),
        Rising(123456789.5, 0.25, 123456780),
        {{1, 1e308, 0, 0, -1e308, 10, 0}, {2, 1.7e308, 1e307, 0, -1.7e308, 20, 0}},
        {{1, -4.9e-324, -4.9e-324, 0, -4.9e-324, 10, 0}}};
    for (const auto& Record : Records) {
        const std::string Svg = RecordChartSvg(Record);
        const auto Labels = AxisLabels(Svg);
        EXPECT_GT(Labels.size(), 2u) << Svg;
        for (const auto& [X, Text] : Labels)
            EXPECT_GE(X - 7.8 * static_cast<double>(Text.size()), 24.0) << Text << " at " << X;
    }
    // The top label of the first record is its best score, with its sign.
    const auto First = AxisLabels(RecordChartSvg(Records[0]));
    EXPECT_TRUE(std::ranges::any_of(First, [](const auto& L) { return L.second == "-0.0506848"; }));
}

// A worst score far below the rest would flatten best and mean into a line at the top: the
// axis keeps best and mean on at least half its height, and the worst line is cut at the
// bottom edge and said to be.
TEST(RecordChart, AFarWorstScoreIsClippedNotSquashingTheBest) {
    const std::string Svg = RecordChartSvg(Rising(0, 1, -1e9));
    const auto L = Lines(Svg);
    // Best runs from 1 to 20 and mean from 0 to 19: the axis runs from -20 to 20.
    EXPECT_EQ(L.at("best")[0].front(), "70.00,187.25");
    EXPECT_EQ(L.at("best")[0].back(), "530.00,40.00");
    for (const std::string& Point : L.at("worst")[0])
        EXPECT_EQ(Point.substr(Point.find(',')), ",350.00");
    EXPECT_NE(Svg.find("worst clipped"), std::string::npos);
    // A worst that fits (within one span of best and mean) is drawn as it is, unmarked.
    const std::string Near = RecordChartSvg(Rising(0, 1, -5));
    EXPECT_EQ(Near.find("clipped"), std::string::npos);
    EXPECT_EQ(Lines(Near).at("worst")[0].front(), "70.00,350.00");
}

// Scores at the ends of the doubles draw every line, with no point that is not a number.
TEST(RecordChart, ExtremeFiniteScoresDrawEveryLine) {
    const double Max = std::numeric_limits<double>::max();
    const std::vector<std::vector<TGenerationRecord>> Records{
        {{1, 1e308, 0, 0, -1e308, 10, 0}, {2, 1e308, 1e308, 0, -1e308, 20, 0}},
        {{1, Max, Max, 0, -Max, 10, 0}, {2, Max, -Max, 0, -Max, 20, 0}},
        {{1, -1e308, -1e308, 0, -1e308, 10, 0}},
        {{1, Max, Max, 0, Max, 10, 0}, {2, Max, Max, 0, Max, 20, 0}}};
    for (const auto& Record : Records) {
        const std::string Svg = RecordChartSvg(Record);
        EXPECT_EQ(Svg.find("nan"), std::string::npos) << Svg;
        EXPECT_EQ(Svg.find("inf"), std::string::npos) << Svg;
        const auto L = Lines(Svg);
        for (const char* Name : {"best", "mean", "worst"}) {
            ASSERT_EQ(L.count(Name), 1u) << Name << "\n" << Svg;
            EXPECT_EQ(L.at(Name).size(), 1u) << Name;
            EXPECT_EQ(L.at(Name)[0].size(), Record.size()) << Name;
        }
    }
    // Best at the top, worst at the bottom, mean halfway on the first record's first line.
    const auto L = Lines(RecordChartSvg(Records[0]));
    const auto Height = [](const std::string& Point) { return Point.substr(Point.find(',')); };
    EXPECT_EQ(Height(L.at("best")[0][0]), ",40.00");
    EXPECT_EQ(Height(L.at("mean")[0][0]), ",195.00");
    EXPECT_EQ(Height(L.at("worst")[0][0]), ",350.00");
}

namespace {

// Records whose drawing meets every case of the arithmetic: halves, thirds and tenths that
// round, subnormal scores, gaps, and the ends of the doubles.
std::vector<std::vector<TGenerationRecord>> AwkwardRecords() {
    const double Max = std::numeric_limits<double>::max();
    std::vector<std::vector<TGenerationRecord>> Records{
        Rising(-0.0506848, 1.0 / 3.0, -7.1),
        Rising(0.1, 0.7, -1e9),
        {{1, 4.9e-324, 0, 0, -1e-310, 10, 0}, {3, 1e-320, 2.5e-321, 0, -4.9e-324, 20, 0}},
        {{1, 1e308, 0, 0, -1e308, 10, 0}, {2, Max, 1e308, 0, -Max, 20, 0}},
        {{-9223372036854775807LL, 2, std::nan(""), 0, 1, 10, 0},
         {9223372036854775807LL, 3, 2, 0, 1, 20, 0}}};
    Records.push_back({});
    for (std::int64_t G = 1; G <= 1500; ++G)
        Records.back().push_back({G, 87.69 + 0.01 * static_cast<double>(G) / 3.0,
                                  0.1 * static_cast<double>(G), 0, -1.0 / static_cast<double>(G),
                                  G * 100, 0});
    return Records;
}

std::vector<std::string> Charts() {
    std::vector<std::string> Out;
    for (const auto& Record : AwkwardRecords())
        Out.push_back(RecordChartSvg(Record));
    return Out;
}

} // namespace

// The chart is the same bytes whatever rounding the caller chose, also with subnormal numbers
// flushed to zero, and leaves the caller's settings as they were.
TEST(RecordChart, TheCallersFloatSettingsChangeNoByte) {
    const std::vector<std::string> Expected = Charts();
    for (const int Mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        ASSERT_EQ(std::fesetround(Mode), 0);
        const std::vector<std::string> Got = Charts();
        EXPECT_EQ(std::fegetround(), Mode);
        std::fesetround(FE_TONEAREST);
        for (std::size_t I = 0; I < Expected.size(); ++I)
            EXPECT_EQ(Got[I], Expected[I]) << "rounding mode " << Mode << ", record " << I;
    }
#if defined(__x86_64__) || defined(__i386__)
    const unsigned Csr = _mm_getcsr();
    _mm_setcsr(Csr | 0x8040); // flush to zero, denormals are zero
    const std::vector<std::string> Flushed = Charts();
    EXPECT_EQ(_mm_getcsr(), Csr | 0x8040);
    _mm_setcsr(Csr);
    EXPECT_EQ(Flushed, Expected);
#endif
}

// With the caller's overflow, invalid and division traps unmasked, drawing traps nothing.
TEST(RecordChartDeathTest, UnmaskedExceptionsTrapNothing) {
    EXPECT_EXIT(
        {
            std::feclearexcept(FE_ALL_EXCEPT);
            feenableexcept(FE_OVERFLOW | FE_INVALID | FE_DIVBYZERO | FE_UNDERFLOW);
            const std::size_t Drawn = Charts().size();
            std::exit(Drawn == AwkwardRecords().size() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
