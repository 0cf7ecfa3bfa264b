#include "runs/Study.h"
#include "AllocationCounter.h"
#include "ProgramRunner.h"
#include "reports/StudyReport.h"
#include "runs/Sweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <dirent.h>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace Headless::Reports;
using namespace Headless::Runs;
using namespace MainUnit;

namespace {

bool SameRuns(const std::vector<TStudyRun>& A, const std::vector<TStudyRun>& B) {
    if (A.size() != B.size())
        return false;
    for (std::size_t I = 0; I < A.size(); ++I) {
        const TRunResult &X = A[I].Result, &Y = B[I].Result;
        if (A[I].Cell != B[I].Cell || X.Seed != Y.Seed || X.Generations != Y.Generations ||
            X.Ticks != Y.Ticks || X.TotalFitness != Y.TotalFitness ||
            X.StopMessage != Y.StopMessage)
            return false;
    }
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
        EXPECT_EQ(One[I].Result.Seed, 100 + I);
        EXPECT_EQ(One[I].Cell, 0u);
        // Each run is the run of its seed alone.
        TRunSettings Single = Base;
        Single.Seed = One[I].Result.Seed;
        const TRunResult R = Headless::Runs::Run(Single, nullptr);
        EXPECT_EQ(One[I].Result.Ticks, R.Ticks);
        EXPECT_EQ(One[I].Result.StopMessage, R.StopMessage);
    }
    for (const unsigned Jobs : {2u, 3u, 8u})
        EXPECT_TRUE(SameRuns(Collect({Base, 40, 100, Jobs}), One)) << Jobs << " jobs";
    std::uint64_t Reports = 0;
    EXPECT_TRUE(SameRuns(Collect({Base, 40, 100, 2}, [&](std::uint64_t) { ++Reports; }), One));
    EXPECT_GT(Reports, 0u);
}

// A sweep runs every seed in every cell, seed-major, each run the run of its seed with its cell's
// settings, the same for any number of jobs; each cell is counted on its own.
TEST(Study, SweepRunsEverySeedInEveryCellForAnyJobs) {
    std::string Error;
    TStudySettings Settings;
    Settings.Base.Ticks = 2000;
    Settings.Base.Colors = {clBlue, clRed, clGreen, clOlive};
    Settings.Base.Cycle.Population = 8;
    Settings.Runs = 5;
    Settings.SeedFrom = 30;
    Settings.Grid =
        *ParseSweepGrid(std::vector<std::string>{"hidden=2,1,3", "crossover-rate=0,1"}, Error);
    ASSERT_EQ(Settings.Grid.CellCount(), 6u) << Error;
    const auto One = Collect(Settings);
    ASSERT_EQ(One.size(), 30u);
    std::vector<TRunCounts> Expected(6);
    for (std::size_t I = 0; I < One.size(); ++I) {
        EXPECT_EQ(One[I].Result.Seed, 30 + I / 6);
        EXPECT_EQ(One[I].Cell, I % 6);
        TRunSettings Single = Settings.Base;
        Single.Seed = One[I].Result.Seed;
        Settings.Grid.ApplyCell(One[I].Cell, Single);
        EXPECT_EQ(Single.Cycle.Population, 8);
        const TRunResult R = Headless::Runs::Run(Single, nullptr);
        EXPECT_EQ(One[I].Result.Ticks, R.Ticks) << I;
        EXPECT_EQ(One[I].Result.StopMessage, R.StopMessage) << I;
        Expected[One[I].Cell].Add(R);
    }
    for (const unsigned Jobs : {2u, 3u, 5u}) {
        Settings.Jobs = Jobs;
        std::vector<TStudyRun> Runs;
        const std::vector<TRunCounts> Cells =
            RunStudy(Settings, [&](const TStudyRun& R) { Runs.push_back(R); }).Cells;
        EXPECT_TRUE(SameRuns(Runs, One)) << Jobs << " jobs";
        EXPECT_EQ(Cells, Expected) << Jobs << " jobs";
    }
    // The cells differ: the settings reached the runs.
    EXPECT_NE(Expected[0], Expected[2]);
}

// A study hands its runs on as it goes: what it holds stays the same whether it has done a
// thousand runs or twenty thousand, also when the one taking the runs is slow.
TEST(Study, MemoryDoesNotGrowWithTheNumberOfRuns) {
    TRunSettings Base;
    Base.Ticks = 1;
    const std::int64_t Before = LiveBytes();
    std::int64_t Early = 0, Late = 0;
    std::uint64_t Seen = 0;
    const TStudyOutcome Outcome = RunStudy({Base, 20000, 1, 3}, [&](const TStudyRun& R) {
        EXPECT_EQ(R.Result.Seed, ++Seen);
        if (Seen % 1000 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::int64_t& Peak = Seen <= 1000 ? Early : Late;
        Peak = std::max(Peak, LiveBytes() - Before);
    });
    EXPECT_EQ(Seen, 20000u);
    ASSERT_EQ(Outcome.Cells.size(), 1u);
    EXPECT_EQ(Outcome.Cells[0].Runs, 20000u);
    EXPECT_EQ(Outcome.Seeds, 20000u);
    EXPECT_FALSE(Outcome.Stopped);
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
    TRunCounts None;
    None.Runs = 3;
    const std::string Svg = StudyHistogramSvg(None);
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
    for (const char* Jobs : {"1", "3", "7"}) {
        const TOutcome O = RunProgram({"--study", "60", "--seed-from", "11", "--colors",
                                       "red,blue,green,olive", "--ticks", "400", "--jobs", Jobs,
                                       "--csv", Temp("same.csv"), "--plot", Temp("same.svg")});
        ASSERT_EQ(O.Status, 0) << O.Err;
        EXPECT_EQ(ReadAll(Temp("same.csv")), ReadAll(Fixtures + "/study-60-from-11.csv")) << Jobs;
        EXPECT_EQ(ReadAll(Temp("same.svg")),
                  AsThisBuildWrites(ReadAll(Fixtures + "/study-60-from-11.svg")))
            << Jobs;
        // The summary less its speed.
        const auto LessSpeed = [](const std::string& Line) {
            const auto At = Line.find(",\"runsPerSecond\":");
            return At == std::string::npos
                       ? Line
                       : Line.substr(0, At) + Line.substr(Line.find(',', At + 1));
        };
        EXPECT_EQ(LessSpeed(O.Out),
                  LessSpeed(AsThisBuildWrites(ReadAll(Fixtures + "/study-60-from-11.summary"))))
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
                             if (R.Result.Seed == 50)
                                 throw std::runtime_error("disk gone");
                         },
                         [](std::uint64_t) {}),
                     std::runtime_error)
            << Jobs;
        EXPECT_EQ(Handed, 50u) << Jobs;
    }
}

// A stop asked for from another thread (as a binding would) ends the study with every cell of
// each seed handed on or none, in order, the counts those of the runs handed on, and the runs
// the same as those of a study of just those seeds; no thread is left running.
TEST(Study, StopFromOutsideKeepsWholeSeedsInOrder) {
    std::string Error;
    TStudySettings Settings;
    Settings.Base.Ticks = 3000;
    Settings.Base.Colors = {clBlue, clRed, clGreen, clOlive};
    Settings.Runs = 1000000;
    Settings.SeedFrom = 40;
    Settings.Grid = *ParseSweepGrid(std::vector<std::string>{"hidden=1,2,3"}, Error);
    for (const unsigned Jobs : {1u, 3u, 4u}) {
        for (const bool WithProgress : {false, true}) {
            TStudyStop Stop;
            Settings.Stop = &Stop;
            Settings.Jobs = Jobs;
            std::vector<TStudyRun> Runs;
            std::atomic<std::size_t> Handed{0};
            std::thread Stopper([&] {
                while (Handed.load() < 25)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                Stop.Request(7);
            });
            const TStudyOutcome Outcome = RunStudy(
                Settings,
                [&](const TStudyRun& R) {
                    Runs.push_back(R);
                    Handed.store(Runs.size());
                },
                WithProgress ? std::function<void(std::uint64_t)>([](std::uint64_t) {})
                             : std::function<void(std::uint64_t)>());
            Stopper.join();
            EXPECT_TRUE(Outcome.Stopped) << Jobs;
            EXPECT_EQ(Stop.Reason(), 7);
            EXPECT_GE(Outcome.Seeds, 9u) << Jobs;
            ASSERT_EQ(Runs.size(), Outcome.Seeds * 3) << Jobs << " jobs: a seed was cut";
            // The same as the study of those seeds alone.
            TStudySettings Whole = Settings;
            Whole.Stop = nullptr;
            Whole.Runs = Outcome.Seeds;
            std::vector<TStudyRun> Expected;
            const TStudyOutcome WholeOutcome =
                RunStudy(Whole, [&](const TStudyRun& R) { Expected.push_back(R); });
            EXPECT_FALSE(WholeOutcome.Stopped);
            EXPECT_TRUE(SameRuns(Runs, Expected)) << Jobs;
            EXPECT_EQ(Outcome.Cells, WholeOutcome.Cells) << Jobs;
        }
    }
}

// A stop reaches a run under way: a study of runs that would go on for days ends at once.
TEST(Study, StopEndsARunUnderWay) {
    TStudySettings Settings;
    Settings.Base.PerfectOnly = true;
    Settings.Base.Ticks = 1000000000000;
    Settings.Runs = 4;
    Settings.Jobs = 2;
    TStudyStop Stop;
    Settings.Stop = &Stop;
    std::thread Stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        Stop.Request();
    });
    std::uint64_t Handed = 0;
    const auto Start = std::chrono::steady_clock::now();
    const TStudyOutcome Outcome = RunStudy(Settings, [&](const TStudyRun&) { ++Handed; });
    Stopper.join();
    EXPECT_TRUE(Outcome.Stopped);
    EXPECT_EQ(Outcome.Seeds, Handed);
    EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(60));
}

// Workers are bounded by the runs and the cores; the memory estimate grows with the
// population, the hidden layer, the workers and the largest cell of a sweep.
TEST(Study, WorkersAndMemoryAreBounded) {
    const struct {
        unsigned Jobs;
        std::uint64_t Units;
        unsigned Cores;
        unsigned Workers;
    } Cases[] = {
        {1024, 10, 2, 2}, {1024, 1, 8, 1}, {4, 2, 8, 2}, {3, 100, 8, 3},
        {16, 100, 0, 16}, {1, 0, 4, 1},    {0, 5, 4, 1},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(StudyWorkers(C.Jobs, C.Units, C.Cores), C.Workers)
            << C.Jobs << " jobs, " << C.Units << " runs, " << C.Cores << " cores";

    TCycleSettings Small, Large;
    Large.Population = 1000;
    Large.Hidden = 64;
    // A population of 1000 networks of 1100 weights holds about 30 MB of weights in its copies.
    EXPECT_GT(StudyRunBytes(Large), std::uint64_t{30} << 20);
    EXPECT_LT(StudyRunBytes(Large), std::uint64_t{80} << 20);
    EXPECT_LT(StudyRunBytes(Small), std::uint64_t{1} << 20);

    std::string Error;
    TStudySettings Study;
    Study.Grid = *ParseSweepGrid(std::vector<std::string>{"population=2,1000", "hidden=64"}, Error);
    const std::uint64_t Two = StudyMemoryBytes(Study, 2), Four = StudyMemoryBytes(Study, 4);
    EXPECT_EQ(Four - Two, 2 * (StudyRunBytes(Large) + (std::uint64_t{8} << 20)));
}
