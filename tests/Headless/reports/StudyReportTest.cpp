#include "StudyReport.h"

#include <gtest/gtest.h>

#include <Quenlor/Version.h>

#include <string>
#include <vector>

using namespace MainUnit;

namespace {

TRunCounts CountsOf(const std::map<std::int32_t, std::uint64_t>& SolvedAt, std::uint64_t Unsolved) {
    TRunCounts C;
    C.SolvedAt = SolvedAt;
    for (const auto& [G, N] : SolvedAt)
        C.Solved += N;
    C.Runs = C.Solved + Unsolved;
    return C;
}

} // namespace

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
