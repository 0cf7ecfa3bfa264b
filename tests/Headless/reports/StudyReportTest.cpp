#include "reports/StudyReport.h"

#include <gtest/gtest.h>

#include <Quenlor/Version.h>

#include <regex>
#include <string>
#include <vector>

using namespace Headless::Reports;
using namespace Headless::Runs;

namespace {

TRunCounts CountsOf(const std::map<std::int32_t, std::uint64_t>& SolvedAt, std::uint64_t Unsolved) {
    TRunCounts C;
    C.SolvedAt = SolvedAt;
    for (const auto& [G, N] : SolvedAt)
        C.Solved += N;
    C.Runs = C.Solved + Unsolved;
    return C;
}

struct TBar {
    long long From, To;
    unsigned long long Runs;
};

std::vector<TBar> Bars(const std::string& Svg) {
    static const std::regex Title("<title>(-?[0-9]+) to (-?[0-9]+) generations: ([0-9]+) runs");
    std::vector<TBar> Out;
    for (auto At = std::sregex_iterator(Svg.begin(), Svg.end(), Title);
         At != std::sregex_iterator(); ++At)
        Out.push_back({std::stoll((*At)[1]), std::stoll((*At)[2]), std::stoull((*At)[3])});
    return Out;
}

} // namespace

// Every bar holds exactly the runs of the generations its title names, the bars follow each
// other without a gap and together hold every solved run.
TEST(StudyReport, HistogramBarsHoldTheRunsTheyName) {
    std::map<std::int32_t, std::uint64_t> LongTail; // p95 at 49; 50 runs from 50 to 99 beyond
    for (int G = 0; G < 50; ++G)
        LongTail[G] = 19;
    for (int G = 50; G < 100; ++G)
        LongTail[G] = 1;
    std::map<std::int32_t, std::uint64_t> Wide;
    for (int G = 3; G <= 10003; G += 7)
        Wide[G] = 1 + G % 3;
    const struct {
        const char* Name;
        std::map<std::int32_t, std::uint64_t> SolvedAt;
    } Cases[] = {
        {"long tail", LongTail},
        {"one bin per generation", {{2, 1}, {5, 4}, {9, 2}, {20, 1}}},
        {"one value", {{7, 12}}},
        {"wide", Wide},
        {"41 values",
         [] {
             std::map<std::int32_t, std::uint64_t> M;
             for (int G = 0; G <= 40; ++G)
                 M[G] = 3;
             return M;
         }()},
    };
    for (const auto& Case : Cases) {
        const TRunCounts Counts = CountsOf(Case.SolvedAt, 5);
        const std::string Svg = StudyHistogramSvg(Counts);
        const std::vector<TBar> B = Bars(Svg);
        ASSERT_FALSE(B.empty()) << Case.Name;
        EXPECT_LE(B.size(), 41u) << Case.Name;
        unsigned long long Sum = 0;
        for (std::size_t I = 0; I < B.size(); ++I) {
            unsigned long long InRange = 0;
            for (const auto& [G, N] : Case.SolvedAt)
                InRange += G >= B[I].From && G <= B[I].To ? N : 0;
            EXPECT_EQ(B[I].Runs, InRange)
                << Case.Name << ": bar " << B[I].From << " to " << B[I].To;
            if (I > 0) {
                EXPECT_EQ(B[I].From, B[I - 1].To + 1) << Case.Name;
            }
            Sum += B[I].Runs;
        }
        EXPECT_EQ(Sum, Counts.Solved) << Case.Name;
        EXPECT_EQ(B.front().From, Case.SolvedAt.begin()->first) << Case.Name;
        EXPECT_EQ(B.back().To, Case.SolvedAt.rbegin()->first) << Case.Name;
    }
}

// The axis ends where the regular bins end; the tail's own bar is labelled with what it holds.
TEST(StudyReport, HistogramAxisNamesWhereTheBinsEnd) {
    std::map<std::int32_t, std::uint64_t> SolvedAt;
    for (int G = 0; G < 50; ++G)
        SolvedAt[G] = 19;
    for (int G = 50; G < 100; ++G)
        SolvedAt[G] = 1;
    const std::string Svg = StudyHistogramSvg(CountsOf(SolvedAt, 0));
    const std::vector<TBar> B = Bars(Svg);
    // 50 generations to the 95th percentile in bins of 2: 25 bins, then the tail from 50 on.
    ASSERT_EQ(B.size(), 26u);
    EXPECT_EQ(B[24].To, 49);
    EXPECT_EQ(B[25].From, 50);
    EXPECT_NE(Svg.find("text-anchor=\"middle\">49</text>"), std::string::npos) << Svg;
    EXPECT_NE(Svg.find(">over 49: 50 runs</text>"), std::string::npos) << Svg;
}

TEST(StudyReport, PictureAndSummaryNameTheVersion) {
    const std::string Metadata =
        "<metadata>{\"quenlor\":\"" + std::string(Quenlor::Version) + "\"}</metadata>\n";
    EXPECT_NE(StudyHistogramSvg(CountsOf({{3, 1}}, 0)).find(Metadata), std::string::npos);
    EXPECT_NE(StudyHistogramSvg(CountsOf({}, 3)).find(Metadata), std::string::npos);
    EXPECT_EQ(StudySummaryJson(CountsOf({{3, 1}, {8, 1}}, 0), 4, -1),
              "{\"runs\":2,\"seedFrom\":4,\"solved\":2,\"generations\":{\"min\":3,\"median\":3,"
              "\"p90\":8,\"max\":8},\"meanTicks\":0.00,\"quenlor\":\"" +
                  std::string(Quenlor::Version) + "\"}");
}

// Without a solved run there are no generations to report: null, not 0 (which reads as an
// instant solution); an interrupted study says so and where to go on.
TEST(StudyReport, SummaryOfNoSolvedRunHasNullGenerations) {
    TRunCounts None = CountsOf({}, 4);
    None.TickSum = 4000;
    EXPECT_EQ(StudySummaryJson(None, 9, 12.5, 13),
              "{\"runs\":4,\"seedFrom\":9,\"solved\":0,\"generations\":{\"min\":null,"
              "\"median\":null,\"p90\":null,\"max\":null},\"meanTicks\":1000.00,"
              "\"interrupted\":true,\"nextSeed\":13,\"runsPerSecond\":12.5,\"quenlor\":\"" +
                  std::string(Quenlor::Version) + "\"}");
}
