/*
 * Checks how run results are tallied and summarised, against expectations worked out by hand.
 * Results built by two small helpers go through TRunCounts::Add, and the tallies are then compared
 * directly, merged, or read back through SummarizeCounts and GenerationPercentile. The percentile
 * table fills its tallies by hand instead, so rank lookup is tested apart from Add.
 */
#include "runs/RunCounts.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Headless::Runs;

namespace {

TRunResult Solved(std::int32_t Generations, std::uint64_t Ticks) {
    TRunResult R;
    R.Generations = Generations;
    R.Ticks = Ticks;
    R.StopMessage = "found";
    return R;
}

// StopMessage stays as TRunResult makes it, but Generations does not stay zero: 1000 ticks give
// 50, which would show as a Max above 40 if an unsolved run slipped into SolvedAt.
TRunResult Unsolved(std::uint64_t Ticks) {
    TRunResult R;
    R.Generations = static_cast<std::int32_t>(Ticks / 20);
    R.Ticks = Ticks;
    return R;
}

} // namespace

TEST(RunCounts, SummaryIsNearestRankOverTheSolvedRuns) {
    // Solved at 40, 5, 3, 9, 5 generations, sorted 3 5 5 9 40; two runs ran out.
    // Ranks of 5 runs: 10% -> ceil(0.5) = 1st, 50% -> ceil(2.5) = 3rd, 90% -> ceil(4.5) = 5th.
    const std::vector<TRunResult> Runs = {Solved(40, 801), Unsolved(1000), Solved(5, 101),
                                          Solved(3, 61),   Solved(9, 181), Unsolved(1000),
                                          Solved(5, 110)};
    TRunCounts Counts;
    for (const TRunResult& R : Runs)
        Counts.Add(R);
    EXPECT_EQ(Counts.SolvedAt,
              (std::map<std::int32_t, std::uint64_t>{{3, 1}, {5, 2}, {9, 1}, {40, 1}}));
    const TCountsSummary S = SummarizeCounts(Counts);
    EXPECT_EQ(S.Runs, 7u);
    EXPECT_EQ(S.Solved, 5u);
    EXPECT_EQ(S.Min, 3);
    EXPECT_EQ(S.P10, 3);
    EXPECT_EQ(S.Median, 5);
    EXPECT_EQ(S.P90, 40);
    EXPECT_EQ(S.Max, 40);
    // Unlike the percentiles, the mean takes in the unsolved runs too: 3254 ticks over 7 runs, not
    // over the 5 solved.
    EXPECT_DOUBLE_EQ(S.MeanTicks, (801 + 1000 + 101 + 61 + 181 + 1000 + 110) / 7.0);
    EXPECT_EQ(GenerationPercentile(Counts, 60), 5); // ceil(3.0) = 3rd
    EXPECT_EQ(GenerationPercentile(Counts, 61), 9); // ceil(3.05) = 4th
    EXPECT_EQ(GenerationPercentile(Counts, 100), 40);

    // Nothing solved: zeros, as a study reports.
    TRunCounts None;
    None.Add(Unsolved(500));
    const TCountsSummary Z = SummarizeCounts(None);
    EXPECT_EQ(Z.Solved, 0u);
    EXPECT_EQ(Z.Min + Z.P10 + Z.Median + Z.P90 + Z.Max, 0);
    EXPECT_EQ(Z.MeanTicks, 500.0);
    // With no runs at all the mean must be 0; a plain 0/0 would give NaN, which equals nothing.
    EXPECT_EQ(SummarizeCounts(TRunCounts{}).MeanTicks, 0.0);
}

TEST(RunCounts, MergingPiecesInAnyOrderGivesTheWhole) {
    const std::vector<TRunResult> Runs = {Solved(7, 150), Unsolved(900), Solved(2, 41),
                                          Solved(7, 143), Solved(12, 250)};
    TRunCounts Whole;
    for (const TRunResult& R : Runs)
        Whole.Add(R);
    TRunCounts Odd, Even;
    for (std::size_t I = Runs.size(); I-- > 0;)
        (I % 2 == 0 ? Even : Odd).Add(Runs[I]);
    // Merges into a copy, because Odd is needed unchanged for the merge the other way round.
    TRunCounts Joined = Odd;
    Joined.Merge(Even);
    EXPECT_TRUE(Joined == Whole);
    Even.Merge(Odd);
    EXPECT_TRUE(Even == Whole);
}

TEST(RunCounts, PercentilesAreNearestRankOfTheCounts) {
    const auto CountsOf = [](std::map<std::int32_t, std::uint64_t> SolvedAt) {
        TRunCounts C;
        // Runs and Solved must match the sum of the counts, and the map has to be read here before
        // it is moved from.
        for (const auto& [Generations, Count] : SolvedAt)
            C.Runs += Count, C.Solved += Count;
        C.SolvedAt = std::move(SolvedAt);
        return C;
    };
    std::map<std::int32_t, std::uint64_t> Ten;
    for (std::int32_t G = 1; G <= 10; ++G)
        Ten[G] = 1;
    // 3 x 2, 1 x 5, 6 x 9 (ten values): rank 5 lands on the 5, ranks 9 and 10 on the 9s, and a
    // tiny percentile on the first value.
    const std::map<std::int32_t, std::uint64_t> Heavy = {{2, 3}, {5, 1}, {9, 6}};
    struct TCase {
        std::map<std::int32_t, std::uint64_t> SolvedAt;
        double Percent;
        std::int32_t Expected;
    };
    // In Heavy, 30% is rank 3, the last 2; 40% is rank 4, the 5; 41% is ceil(4.1) = 5, the first
    // 9. An empty map gives 0.
    const std::vector<TCase> Cases = {
        {Ten, 50, 5}, // 1..10 once each: rank ceil(0.5 * 10) = 5
        {Ten, 90, 9},   {Ten, 100, 10}, {{{7, 1}}, 50, 7}, {{}, 50, 0},
        {Heavy, 30, 2}, {Heavy, 40, 5}, {Heavy, 41, 9},    {Heavy, 0.1, 2},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(GenerationPercentile(CountsOf(C.SolvedAt), C.Percent), C.Expected) << C.Percent;
}
