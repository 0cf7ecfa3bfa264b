// Verifying traces: compared with the re-run as both go, and told complete by their end.
#include "ProgramRunner.h"
#include "files/LineWriter.h"
#include "runs/Run.h"
#include <Quenlor/Version.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace Headless::Files;
using namespace Headless::Formats;
using namespace Headless::Runs;
using namespace MainUnit;

namespace {

std::string Joined(const std::vector<std::string>& Lines) {
    std::string Text;
    for (const auto& L : Lines)
        Text += L + "\n";
    return Text;
}

// The largest resident size of any waited-for child so far, in KiB.
long ChildrenPeakKiB() {
    rusage Usage{};
    ::getrusage(RUSAGE_CHILDREN, &Usage);
    return Usage.ru_maxrss;
}

} // namespace

TEST(VerifyTrace, ATraceCutAtALineEndIsTold) {
    // Perfect-only keeps the run to its tick limit; ticks 20 and 40 turn generations over.
    const TOutcome Run = RunProgram({"--seed", "3", "--perfect-only", "--trace", "--ticks", "45"});
    ASSERT_EQ(Run.Status, 0) << Run.Err;
    const auto Whole = Lines(Run.Out);
    ASSERT_EQ(Whole.back(), "{\"end\":\"tick limit\",\"ticks\":45}");
    const std::string Path = Temp("cut.jsonl");
    WriteAll(Path, Run.Out);
    const TOutcome Same = RunProgram({"--verify", Path});
    EXPECT_EQ(Same.Status, 0) << Same.Out << Same.Err;
    EXPECT_EQ(Same.Out, "identical: all 49 lines match a re-run of seed 3\n");

    struct TCase {
        const char* Name;
        std::size_t Keep; // lines kept from the start
        const char* Said;
    };
    const std::vector<TCase> Cases = {
        {"without its end line", Whole.size() - 1, "the trace ends early"},
        {"after a tick", 10, "the trace ends early"},
        {"after a turnover, before its tick", 21, "rerun: {\"tick\":20,"},
        {"header only", 1, "the trace ends early"},
    };
    for (const TCase& C : Cases) {
        WriteAll(Path, Joined({Whole.begin(), Whole.begin() + static_cast<long>(C.Keep)}));
        const TOutcome O = RunProgram({"--verify", Path});
        EXPECT_EQ(O.Status, 1) << C.Name << ": " << O.Out;
        EXPECT_NE(O.Out.find("line " + std::to_string(C.Keep + 1)), std::string::npos)
            << C.Name << ": " << O.Out;
        EXPECT_NE(O.Out.find(C.Said), std::string::npos) << C.Name << ": " << O.Out;
    }

    // An end line where the run went on, or one with other ticks, differs.
    auto Early = Whole;
    Early.erase(Early.begin() + 5, Early.end() - 1);
    WriteAll(Path, Joined(Early));
    EXPECT_EQ(RunProgram({"--verify", Path}).Status, 1);
    auto Wrong = Whole;
    Wrong.back() = "{\"end\":\"tick limit\",\"ticks\":46}";
    WriteAll(Path, Joined(Wrong));
    const TOutcome O = RunProgram({"--verify", Path});
    EXPECT_EQ(O.Status, 1);
    EXPECT_NE(O.Out.find("rerun: {\"end\":\"tick limit\",\"ticks\":45}"), std::string::npos);
}

TEST(VerifyTrace, TracesOfTheEarlierFormatVerifyAndSayTheirEndIsUnchecked) {
    const TOutcome O = RunProgram({"--verify", Fixtures + "/seed7-long.jsonl"});
    EXPECT_EQ(O.Status, 0) << O.Out << O.Err;
    EXPECT_NE(O.Out.find("cannot be checked"), std::string::npos) << O.Out;

    // Cut within a tick's lines it still differs.
    auto L = Lines(ReadAll(Fixtures + "/seed7-long.jsonl"));
    ASSERT_GT(L.size(), 25u);
    ASSERT_EQ(L[20].rfind("{\"generation\":1,", 0), 0u);
    const std::string Path = Temp("old-cut.jsonl");
    WriteAll(Path, Joined({L.begin(), L.begin() + 21}));
    EXPECT_EQ(RunProgram({"--verify", Path}).Status, 1);
}

TEST(VerifyTrace, ComparesAsItGoesWhateverTickATraceClaims) {
    // The second line claims tick 10^11: the re-run's first tick already differs. This run
    // does not stop early, so a re-run to the claimed tick would go on for hours.
    const std::string Path = Temp("far.jsonl");
    const TOutcome Header = RunProgram({"--seed", "7", "--colors", "red,blue,green,olive",
                                        "--perfect-only", "--trace", "--ticks", "1"});
    ASSERT_EQ(Header.Status, 0);
    const std::string First = Lines(Header.Out).front();
    WriteAll(Path, First + "\n{\"tick\":100000000000,\"index\":0,\"guesses\":[],\"fitness\":0}\n");
    const TOutcome O = RunProgram({"--verify", Path});
    EXPECT_EQ(O.Status, 1) << O.Err;
    EXPECT_NE(O.Out.find("line 2 differs"), std::string::npos) << O.Out;
    EXPECT_NE(O.Out.find("rerun: {\"tick\":1,"), std::string::npos) << O.Out;
}

TEST(VerifyTrace, MemoryDoesNotGrowWithTheTrace) {
    // Two traces with every network's genes, the second twenty times as long (about 40 MB).
    auto Write = [](const std::string& Path, std::uint64_t Ticks) {
        TRunSettings Config;
        Config.Seed = 11;
        Config.PerfectOnly = true;
        Config.Trace = true;
        Config.Weights = true;
        Config.Ticks = Ticks;
        std::FILE* File = std::fopen(Path.c_str(), "w");
        ASSERT_NE(File, nullptr);
        {
            TLineWriter Out(File);
            Headless::Runs::Run(Config, &Out);
        }
        std::fclose(File);
    };
    const std::string Short = Temp("short.jsonl");
    const std::string Long = Temp("long.jsonl");
    Write(Short, 3000);
    Write(Long, 60000);
    ASSERT_GT(ReadAll(Long).size(), std::size_t{30} << 20);

    // Under the address sanitizer freed blocks wait in a quarantine that is no memory in use.
    const char* Asan = std::getenv("ASAN_OPTIONS");
    ::setenv("ASAN_OPTIONS",
             ((Asan != nullptr ? std::string(Asan) + ":" : std::string()) + "quarantine_size_mb=0")
                 .c_str(),
             1);
    const TOutcome A = RunProgram({"--verify", Short});
    ASSERT_EQ(A.Status, 0) << A.Out << A.Err;
    const long AfterShort = ChildrenPeakKiB();
    const TOutcome B = RunProgram({"--verify", Long});
    ASSERT_EQ(B.Status, 0) << B.Out << B.Err;
    const long AfterLong = ChildrenPeakKiB();
    // Holding either trace would add tens of MiB; streaming adds next to nothing.
    EXPECT_LT(AfterLong - AfterShort, 8 * 1024) << AfterShort << " KiB, then " << AfterLong;
}

TEST(VerifyTrace, EachVersionIsReRunAsWrittenAndTheBuildIsNotCompared) {
    const TOutcome Run = RunProgram({"--seed", "3", "--perfect-only", "--trace", "--ticks", "45"});
    ASSERT_EQ(Run.Status, 0) << Run.Err;
    const std::string By = ",\"quenlor\":\"" + std::string(Quenlor::Version) + "\"";
    const std::string V3 = "{\"format\":\"quenlor-trace\",\"version\":3";
    ASSERT_EQ(Run.Out.rfind(V3 + By + ",\"seed\":3,", 0), 0u) << Lines(Run.Out).front();
    auto Header = [&](const std::string& Version, const std::string& Build) {
        return "{\"format\":\"quenlor-trace\",\"version\":" + Version + Build +
               Run.Out.substr(V3.size() + By.size());
    };
    struct TCase {
        const char* Name;
        std::string Text;
        int Status;
        const char* Said;
    };
    const std::vector<TCase> Cases = {
        {"as written", Run.Out, 0, "identical: all 49 lines"},
        {"another build", Header("3", ",\"quenlor\":\"0.1.7\""), 0, "identical: all 49 lines"},
        {"no build named", Header("3", ""), 0, "identical: all 49 lines"},
        // Version 2 named no build and was otherwise the same.
        {"version 2", Header("2", ""), 0, "identical: all 49 lines"},
        {"version 2 naming a build", Header("2", By), 1, "line 1 differs"},
        {"a build that is no text", Header("3", ",\"quenlor\":2"), 2, ""},
        {"a later version", Header("4", By), 2, ""},
    };
    const std::string Path = Temp("versions.jsonl");
    for (const TCase& C : Cases) {
        WriteAll(Path, C.Text);
        const TOutcome O = RunProgram({"--verify", Path});
        EXPECT_EQ(O.Status, C.Status) << C.Name << ": " << O.Out << O.Err;
        EXPECT_NE(O.Out.find(C.Said), std::string::npos) << C.Name << ": " << O.Out;
    }
    EXPECT_NE(RunProgram({"--verify", Path}).Err.find("reads versions 1 to 3"), std::string::npos);
}

TEST(VerifyTrace, TheLongestLinesTheLargestSettingsWriteVerify) {
    // The first turnover of 1000 networks of 1100 genes: a line of megabytes.
    TRunSettings Config;
    Config.Seed = 2;
    Config.PerfectOnly = true;
    Config.Trace = true;
    Config.Weights = true;
    Config.Ticks = 1001;
    Config.Cycle = TCycleSettings{MaxPopulation, MaxHidden};
    const std::string Path = Temp("largest.jsonl");
    std::FILE* File = std::fopen(Path.c_str(), "w");
    ASSERT_NE(File, nullptr);
    {
        TLineWriter Out(File);
        Headless::Runs::Run(Config, &Out);
    }
    std::fclose(File);
    const auto L = Lines(ReadAll(Path));
    ASSERT_EQ(L.size(), 1u + 1001 + 1 + 1);
    ASSERT_EQ(L[1000].rfind("{\"generation\":1,", 0), 0u);
    ASSERT_GT(L[1000].size(), std::size_t{1} << 20);
    ASSERT_LE(L[1000].size(), MostTraceLineBytes(Config.Cycle, true));
    const TOutcome O = RunProgram({"--verify", Path});
    EXPECT_EQ(O.Status, 0) << O.Out.substr(0, 300) << O.Err;
    EXPECT_EQ(O.Out, "identical: all 1004 lines match a re-run of seed 2\n");
}
