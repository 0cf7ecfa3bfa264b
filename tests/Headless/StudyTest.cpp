#include "Study.h"
#include "ProgramRunner.h"
#include "StudyReport.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <string>
#include <vector>

using namespace MainUnit;

namespace {

std::string Temp(const std::string& Name) {
    return TestFolder() + "/" + Name;
}

bool SameRuns(const std::vector<TStudyRun>& A, const std::vector<TStudyRun>& B) {
    if (A.size() != B.size())
        return false;
    for (std::size_t I = 0; I < A.size(); ++I)
        if (A[I].Seed != B[I].Seed || A[I].Solved != B[I].Solved ||
            A[I].Generations != B[I].Generations || A[I].Ticks != B[I].Ticks ||
            A[I].StopMessage != B[I].StopMessage)
            return false;
    return true;
}

// Files in the test folder whose name starts with Prefix.
int CountFiles(const std::string& Prefix) {
    int N = 0;
    if (DIR* D = ::opendir(TestFolder().c_str())) {
        while (const dirent* E = ::readdir(D))
            N += std::string(E->d_name).rfind(Prefix, 0) == 0;
        ::closedir(D);
    }
    return N;
}

} // namespace

TEST(Study, ResultsDoNotDependOnTheNumberOfJobs) {
    TRunSettings Base;
    Base.Colors = {clRed, clGreen, clBlue, clRed};
    Base.Ticks = 5000;
    const auto One = RunStudy({Base, 40, 100, 1});
    ASSERT_EQ(One.size(), 40u);
    for (std::size_t I = 0; I < One.size(); ++I) {
        EXPECT_EQ(One[I].Seed, 100 + I);
        // Each run is the run of its seed alone.
        TRunSettings Single = Base;
        Single.Seed = One[I].Seed;
        const TRunResult R = MainUnit::Run(Single, nullptr);
        EXPECT_EQ(One[I].Ticks, R.Ticks);
        EXPECT_EQ(One[I].StopMessage, R.StopMessage.value_or(""));
    }
    for (const unsigned Jobs : {2u, 3u, 8u})
        EXPECT_TRUE(SameRuns(RunStudy({Base, 40, 100, Jobs}), One)) << Jobs << " jobs";
    std::uint64_t Reports = 0;
    EXPECT_TRUE(SameRuns(RunStudy({Base, 40, 100, 2}, [&](std::uint64_t) { ++Reports; }), One));
    EXPECT_GT(Reports, 0u);
}

TEST(Study, PercentilesAreNearestRank) {
    const std::vector<std::int32_t> Ten = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(Percentile(Ten, 50), 5);
    EXPECT_EQ(Percentile(Ten, 90), 9);
    EXPECT_EQ(Percentile(Ten, 100), 10);
    EXPECT_EQ(Percentile({7}, 50), 7);
    EXPECT_EQ(Percentile({}, 50), 0);

    std::vector<TStudyRun> Runs(5);
    const std::int32_t Generations[] = {9, 3, 5, 0, 4};
    for (std::size_t I = 0; I < Runs.size(); ++I) {
        Runs[I].Generations = Generations[I];
        Runs[I].Solved = I != 3;
        Runs[I].Ticks = 10 * (I + 1);
    }
    const TStudySummary S = Summarize(Runs);
    EXPECT_EQ(S.Runs, 5u);
    EXPECT_EQ(S.Solved, 4u);
    EXPECT_EQ(S.Min, 3);
    EXPECT_EQ(S.Median, 4); // of 3, 4, 5, 9
    EXPECT_EQ(S.P90, 9);
    EXPECT_EQ(S.Max, 9);
    EXPECT_DOUBLE_EQ(S.MeanTicks, 30.0);
}

TEST(Study, CsvPiecesMakeTheWhole) {
    const TOutcome Whole = RunProgram({"--study", "30", "--seed-from", "5", "--jobs", "2", "--csv",
                                       Temp("whole.csv"), "--plot", Temp("whole.svg")});
    ASSERT_EQ(Whole.Status, 0) << Whole.Err;
    ASSERT_EQ(RunProgram({"--study", "12", "--seed-from", "5", "--csv", Temp("a.csv")}).Status, 0);
    ASSERT_EQ(
        RunProgram({"--study", "18", "--seed-from", "17", "--jobs", "1", "--csv", Temp("b.csv")})
            .Status,
        0);
    const auto All = Lines(ReadAll(Temp("whole.csv")));
    auto Joined = Lines(ReadAll(Temp("a.csv")));
    const auto B = Lines(ReadAll(Temp("b.csv")));
    Joined.insert(Joined.end(), B.begin() + 1, B.end()); // the second header goes
    EXPECT_EQ(Joined, All);
    ASSERT_EQ(All.size(), 31u);
    EXPECT_EQ(All[0], "seed,solved,generations,ticks,stop");
    EXPECT_EQ(All[1].rfind("5,", 0), 0u);
    EXPECT_EQ(All[30].rfind("34,", 0), 0u);

    // The summary agrees with the rows.
    int Solved = 0;
    for (std::size_t I = 1; I < All.size(); ++I)
        Solved += All[I].find(",true,") != std::string::npos;
    EXPECT_NE(
        Whole.Out.find("{\"runs\":30,\"seedFrom\":5,\"solved\":" + std::to_string(Solved) + ","),
        std::string::npos)
        << Whole.Out;
    EXPECT_NE(Whole.Out.find("\"runsPerSecond\":"), std::string::npos);
    const std::string Svg = ReadAll(Temp("whole.svg"));
    EXPECT_EQ(Svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u);
    EXPECT_NE(Svg.find("<rect x="), std::string::npos);
    EXPECT_NE(Svg.find("(" + std::to_string(Solved) + " of 30 runs solved)"), std::string::npos);
}

TEST(Study, HistogramWithoutSolvedRunsSaysSo) {
    std::vector<TStudyRun> Runs(3);
    const std::string Svg = StudyHistogramSvg(Runs);
    EXPECT_NE(Svg.find("no run was solved"), std::string::npos);
    EXPECT_EQ(Svg.find("<rect x="), std::string::npos);
}

TEST(Study, BadInputIsRefusedAndLeavesNoFile) {
    const std::string Missing = Temp("no-such-folder") + "/out.csv";
    const std::vector<std::vector<std::string>> Cases = {
        {"--study", "abc"},
        {"--study", "0"},
        {"--study", "-3"},
        {"--study", "10", "--jobs", "0"},
        {"--study", "10", "--jobs", "two"},
        {"--study", "10", "--csv", Missing},
        {"--study", "10", "--plot", Missing},
        {"--study", "10", "--csv", TestFolder()},
        {"--study", "10", "--seed-from", "4294967290"},
        {"--study", "10", "--seed", "3"},
        {"--study", "10", "--trace"},
        {"--jobs", "2"},
        {"--csv", Temp("lonely.csv")},
    };
    const int Before = CountFiles(".quenlor-");
    for (const auto& Args : Cases) {
        const TOutcome O = RunProgram(Args);
        EXPECT_EQ(O.Status, 2) << Args.back();
        EXPECT_TRUE(O.Out.empty()) << Args.back();
        EXPECT_EQ(Lines(O.Err).size(), 1u) << O.Err;
    }
    EXPECT_EQ(CountFiles(".quenlor-"), Before);
    EXPECT_EQ(CountFiles("lonely.csv"), 0);
}
