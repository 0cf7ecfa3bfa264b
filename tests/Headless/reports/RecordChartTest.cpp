#include "reports/RecordChart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <regex>
#include <string>
#include <vector>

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
