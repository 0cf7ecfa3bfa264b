#include "Study.h"
#include "AllocationCounter.h"
#include "ProgramRunner.h"
#include "StudyReport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <dirent.h>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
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

// The runs of a study as they are handed on.
std::vector<TStudyRun> Collect(const TStudySettings& Settings,
                               const std::function<void(std::uint64_t)>& Progress = {}) {
    std::vector<TStudyRun> Runs;
    RunStudy(
        Settings, [&](const TStudyRun& R) { Runs.push_back(R); }, Progress);
    return Runs;
}

TEST(Study, ResultsDoNotDependOnTheNumberOfJobs) {
    TRunSettings Base;
    Base.Colors = {clRed, clGreen, clBlue, clRed};
    Base.Ticks = 5000;
    const auto One = Collect({Base, 40, 100, 1});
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
        EXPECT_TRUE(SameRuns(Collect({Base, 40, 100, Jobs}), One)) << Jobs << " jobs";
    std::uint64_t Reports = 0;
    EXPECT_TRUE(SameRuns(Collect({Base, 40, 100, 2}, [&](std::uint64_t) { ++Reports; }), One));
    EXPECT_GT(Reports, 0u);
}

TEST(Study, PercentilesAreNearestRankOfCounts) {
    // 1..10 once each: rank ceil(0.5 * 10) = 5, ceil(0.9 * 10) = 9.
    TGenerationCounts Ten;
    for (std::int32_t G = 1; G <= 10; ++G)
        Ten[G] = 1;
    EXPECT_EQ(Percentile(Ten, 50), 5);
    EXPECT_EQ(Percentile(Ten, 90), 9);
    EXPECT_EQ(Percentile(Ten, 100), 10);
    EXPECT_EQ(Percentile({{7, 1}}, 50), 7);
    EXPECT_EQ(Percentile({}, 50), 0);
    // 3 x 2, 1 x 5, 6 x 9 (ten values): rank 5 lands on the 5, rank 9 and 10 on the 9s, and a
    // tiny percentile on the first value.
    const TGenerationCounts Heavy = {{2, 3}, {5, 1}, {9, 6}};
    EXPECT_EQ(Percentile(Heavy, 30), 2);
    EXPECT_EQ(Percentile(Heavy, 40), 5);
    EXPECT_EQ(Percentile(Heavy, 41), 9);
    EXPECT_EQ(Percentile(Heavy, 0.1), 2);

    TStudyTally Tally;
    const std::int32_t Generations[] = {9, 3, 5, 0, 4};
    for (std::size_t I = 0; I < 5; ++I) {
        TStudyRun R;
        R.Generations = Generations[I];
        R.Solved = I != 3;
        R.Ticks = 10 * (I + 1);
        Tally.Add(R);
    }
    const TStudySummary S = Tally.Summary();
    EXPECT_EQ(S.Runs, 5u);
    EXPECT_EQ(S.Solved, 4u);
    EXPECT_EQ(S.Min, 3);
    EXPECT_EQ(S.Median, 4); // of 3, 4, 5, 9
    EXPECT_EQ(S.P90, 9);
    EXPECT_EQ(S.Max, 9);
    EXPECT_DOUBLE_EQ(S.MeanTicks, 30.0);
    EXPECT_EQ(Tally.Generations(), (TGenerationCounts{{3, 1}, {4, 1}, {5, 1}, {9, 1}}));
}

// A study hands its runs on as it goes: what it holds stays the same whether it has done a
// thousand runs or twenty thousand, also when the one taking the runs is slow.
TEST(Study, MemoryDoesNotGrowWithTheNumberOfRuns) {
    TRunSettings Base;
    Base.Ticks = 1;
    const std::int64_t Before = LiveBytes();
    std::int64_t Early = 0, Late = 0;
    std::uint64_t Seen = 0;
    const TStudyTally Tally = RunStudy({Base, 20000, 1, 3}, [&](const TStudyRun& R) {
        EXPECT_EQ(R.Seed, ++Seen);
        if (Seen % 1000 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::int64_t& Peak = Seen <= 1000 ? Early : Late;
        Peak = std::max(Peak, LiveBytes() - Before);
    });
    EXPECT_EQ(Seen, 20000u);
    EXPECT_EQ(Tally.Runs(), 20000u);
    // Held for every run, the results alone would take over a megabyte.
    EXPECT_LT(Late - Early, 128 * 1024) << Early << " bytes after 1000 runs, " << Late << " later";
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
    const std::string Svg = StudyHistogramSvg({}, 3);
    EXPECT_NE(Svg.find("no run was solved"), std::string::npos);
    EXPECT_EQ(Svg.find("<rect x="), std::string::npos);
}

TEST(Study, BadInputIsRefusedAndLeavesNoFile) {
    const std::string Missing = Temp("no-such-folder") + "/out.csv";
    WriteAll(Temp("plain.txt"), "a file");
    const std::string UnderAFile = Temp("plain.txt") + "/out.svg";
    const std::vector<std::vector<std::string>> Cases = {
        {"--study", "abc"},
        {"--study", "0"},
        {"--study", "-3"},
        {"--study", "10", "--jobs", "0"},
        {"--study", "10", "--jobs", "two"},
        {"--study", "10", "--csv", Missing},
        {"--study", "10", "--plot", Missing},
        {"--study", "10", "--csv", TestFolder()},
        // Each of these would otherwise be found only after a study of a billion runs.
        {"--study", "1000000000", "--csv", Temp(std::string(300, 'c') + ".csv")},
        {"--study", "1000000000", "--plot", Temp(std::string(300, 'p') + ".svg")},
        {"--study", "1000000000", "--csv", "/dev/full"},
        {"--study", "1000000000", "--plot", UnderAFile},
        {"--study", "1000000000", "--csv", Temp("x.csv"), "--plot", TestFolder() + "/"},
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
    EXPECT_EQ(CountFiles("x.csv"), 0);
}

// Today's output of this study, kept as fixtures: handing runs on as they finish changes
// nothing in what is written, whatever --jobs is.
TEST(Study, OutputIsTheSameAsBeforeForAnyNumberOfJobs) {
    const std::string Fixtures = QUENLOR_FIXTURES_DIR;
    for (const char* Jobs : {"1", "3", "7"}) {
        const TOutcome O = RunProgram({"--study", "60", "--seed-from", "11", "--colors",
                                       "red,blue,green,olive", "--ticks", "400", "--jobs", Jobs,
                                       "--csv", Temp("same.csv"), "--plot", Temp("same.svg")});
        ASSERT_EQ(O.Status, 0) << O.Err;
        EXPECT_EQ(ReadAll(Temp("same.csv")), ReadAll(Fixtures + "/study-60-from-11.csv")) << Jobs;
        EXPECT_EQ(ReadAll(Temp("same.svg")), ReadAll(Fixtures + "/study-60-from-11.svg")) << Jobs;
        // The summary less its speed.
        const std::string Summary = ReadAll(Fixtures + "/study-60-from-11.summary");
        EXPECT_EQ(O.Out.substr(0, O.Out.find(",\"runsPerSecond\"")),
                  Summary.substr(0, Summary.find(",\"runsPerSecond\"")))
            << Jobs;
    }
}

// Rows go to the CSV as the study goes, so standard output can take them, before the summary.
TEST(Study, CsvCanGoToStandardOutput) {
    const TOutcome O = RunProgram({"--study", "4", "--ticks", "50", "--csv", "/dev/stdout"});
    ASSERT_EQ(O.Status, 0) << O.Err;
    const auto L = Lines(O.Out);
    ASSERT_EQ(L.size(), 6u) << O.Out;
    EXPECT_EQ(L[0], "seed,solved,generations,ticks,stop");
    EXPECT_EQ(L[4].rfind("4,", 0), 0u);
    EXPECT_EQ(L[5].rfind("{\"runs\":4,", 0), 0u);
}

// A failure in any thread stops the study and reaches the caller, while the calling thread
// reports progress (under ThreadSanitizer this path shows whether the failure is shared safely).
TEST(Study, AFailureStopsTheStudyAndReachesTheCaller) {
    TRunSettings Base;
    Base.Ticks = 20;
    for (const unsigned Jobs : {1u, 3u}) {
        std::uint64_t Handed = 0;
        EXPECT_THROW(RunStudy(
                         {Base, 1000000, 1, Jobs},
                         [&](const TStudyRun& R) {
                             ++Handed;
                             if (R.Seed == 50)
                                 throw std::runtime_error("disk gone");
                         },
                         [](std::uint64_t) {}),
                     std::runtime_error)
            << Jobs;
        EXPECT_EQ(Handed, 50u) << Jobs;
    }
}
