// The cycle settings in a trace's header, a checkpoint and a session, and the runs that
// --verify, --resume and --replay make of them.
#include "formats/CycleSettingsJson.h"
#include "ProgramRunner.h"
#include "files/LineWriter.h"
#include "formats/Checkpoint.h"
#include "formats/Session.h"
#include "runs/Run.h"
#include "json/JsonReader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace Headless::Files;
using namespace Headless::Formats;
using namespace Headless::Json;
using namespace Headless::Runs;
using namespace MainUnit;

namespace {

// Settings that change every member, with rates whose shortest decimal needs 17 digits.
const TCycleSettings Odd{3, 2, 0.30000000000000004, 0.25};

// Members must be empty or start with a comma, because it is pasted after the seed member. Text
// that is not JSON fails the test through JsonError, while settings that are refused give nullopt
// with the reason in Error, which the range test below reads.
std::optional<TCycleSettings> ReadBack(const std::string& Members, std::string& Error) {
    std::string JsonError;
    const auto V = ParseJson("{\"seed\":1" + Members + "}", JsonError);
    EXPECT_TRUE(V) << JsonError;
    // 7 and 0.5 appear in none of the cases below, so a member that ReadCycleSettings left alone
    // would show up as a difference in the round trip.
    TCycleSettings S{7, 7, 0.5, 0.5}; // overwritten whole, absent members included
    if (!V || !ReadCycleSettings(*V, S, Error))
        return std::nullopt;
    return S;
}

} // namespace

TEST(CycleSettingsJson, OnlyTheChangedMembersAreWrittenAndAllReadBackExactly) {
    // Together the cases pin the defaults to 20, 1, 0.7 and 0.05: a member equal to its default is
    // left out. A mutation rate of 0 differs from 0.05, so it must be written rather than taken
    // for absent.
    const std::vector<std::pair<TCycleSettings, std::string>> Cases = {
        {{}, ""},
        {{3, 1, 0.7, 0.05}, ",\"population\":3"},
        {{20, 1, 0.7, 0.0}, ",\"mutationRate\":0"},
        {Odd, ",\"population\":3,\"hidden\":2,\"crossoverRate\":0.30000000000000004,"
              "\"mutationRate\":0.25"},
    };
    for (const auto& [Settings, Text] : Cases) {
        std::string Out;
        TJsonMembers Members(Out, true);
        AppendCycleSettings(Members, Settings);
        EXPECT_EQ(Out, Text);
        std::string Error;
        const auto Back = ReadBack(Out, Error);
        ASSERT_TRUE(Back) << Error;
        // Equality is exact, not within a tolerance. A rate written as 0.3 instead of
        // 0.30000000000000004 would read back as another double and make a different run.
        EXPECT_TRUE(*Back == Settings) << Text;
    }
}

TEST(CycleSettingsJson, MembersOutOfRangeAreRefusedByName) {
    // Values just outside the ranges (1 and 1001 networks, 0 and 65 hidden) stand beside wrong
    // kinds: a fraction, a string and null. Each must be refused with a message that names the
    // member.
    const std::vector<std::pair<std::string, std::string>> Cases = {
        {",\"population\":1", "population"},
        {",\"population\":1001", "population"},
        {",\"population\":2.5", "population"},
        {",\"hidden\":0", "hidden"},
        {",\"hidden\":65", "hidden"},
        {",\"hidden\":\"2\"", "hidden"},
        {",\"crossoverRate\":-0.1", "crossover"},
        {",\"crossoverRate\":1.5", "crossover"},
        {",\"mutationRate\":null", "mutation"},
    };
    for (const auto& [Members, Named] : Cases) {
        std::string Error;
        EXPECT_FALSE(ReadBack(Members, Error)) << Members;
        EXPECT_NE(Error.find(Named), std::string::npos) << Members << ": " << Error;
    }
}

TEST(CycleSettingsJson, TraceOfASweptRunVerifies) {
    TRunSettings Config;
    Config.Seed = 8;
    Config.Ticks = 400;
    Config.Trace = true;
    Config.Weights = true;
    Config.Colors = {clBlue, clRed, clOlive, clGreen};
    Config.PerfectOnly = true;
    Config.Cycle = Odd;
    // Given no file, the writer holds the trace in memory, where Kept() hands it back for checking
    // and for editing below.
    TLineWriter Trace(nullptr);
    Headless::Runs::Run(Config, &Trace);
    const std::vector<std::string> L = Lines(Trace.Kept());
    // One header and 400 tick lines already make 401, before turnovers and the end line. The check
    // also guards the use of L[0].
    ASSERT_GT(L.size(), 400u);
    EXPECT_NE(L[0].find(",\"population\":3,\"hidden\":2,\"crossoverRate\":0.30000000000000004,"
                        "\"mutationRate\":0.25}"),
              std::string::npos)
        << L[0];
    const std::string Path = Temp("swept.jsonl");
    WriteAll(Path, Trace.Kept());
    const TOutcome Same = RunProgram({"--verify", Path});
    EXPECT_EQ(Same.Status, 0) << Same.Out << Same.Err;

    // Without the settings the header asks for another run, and the re-run tells.
    std::string Text = Trace.Kept();
    // 15 is the length of the removed member with its comma. The population falls back to 20 while
    // the other three settings stay, so the header is still valid and the mismatch appears in the
    // re-run, as status 1.
    Text.replace(Text.find(",\"population\":3"), 15, "");
    WriteAll(Path, Text);
    EXPECT_EQ(RunProgram({"--verify", Path}).Status, 1);

    // Here the header itself is out of range, so the outcome is status 2 with the line and member
    // named, not the status 1 of a trace that differs.
    Text.replace(Text.find(",\"hidden\":2"), 11, ",\"hidden\":0");
    WriteAll(Path, Text);
    const TOutcome Bad = RunProgram({"--verify", Path});
    EXPECT_EQ(Bad.Status, 2);
    EXPECT_NE(Bad.Err.find("line 1: \"hidden\""), std::string::npos) << Bad.Err;
}

TEST(CycleSettingsJson, CheckpointCarriesTheSettingsIntoTheResumedRun) {
    TRunSettings Config;
    Config.Seed = 21;
    Config.Trace = true;
    Config.PerfectOnly = true; // keeps the small population going
    Config.Cycle = Odd;
    Config.Ticks = 250;
    TLineWriter Whole(nullptr);
    Headless::Runs::Run(Config, &Whole);

    const std::string Path = Temp("swept.ckpt");
    // The same Config is reused, so this run repeats the first 100 ticks of the 250 above. With 3
    // networks, 100 = 33 * 3 + 1, so the state is saved in the middle of a generation.
    Config.Ticks = 100;
    Config.Trace = false;
    Config.SavePath = Path;
    Headless::Runs::Run(Config, nullptr);
    std::string Error;
    const auto Saved = LoadCheckpointFile(Path, Error);
    ASSERT_TRUE(Saved) << Error;
    EXPECT_TRUE(Saved->Cycle == Odd);
    ASSERT_EQ(Saved->Genes.size(), 3u);
    // The gene count depends on the hidden setting: 29 with the default of 1, 46 with the 2 used
    // here.
    EXPECT_EQ(Saved->Genes[0].size(), 46u);

    const TOutcome Rest = RunProgram({"--resume", Path, "--trace", "--ticks", "150"});
    ASSERT_EQ(Rest.Status, 0) << Rest.Err;
    std::vector<std::string> Resumed = Lines(Rest.Out);
    ASSERT_FALSE(Resumed.empty());
    EXPECT_NE(Resumed[0].find("\"mutationRate\":0.25,\"resumedFrom\":100"), std::string::npos)
        << Resumed[0];
    const std::vector<std::string> All = Lines(Whole.Kept());
    // Counting back from the end avoids working out how many turnover lines the first 100 ticks
    // wrote. Resumed.size() - 1 leaves out the header, and the assertion above keeps it from
    // wrapping on empty output.
    std::vector<std::string> Tail(All.end() - static_cast<std::ptrdiff_t>(Resumed.size() - 1),
                                  All.end());
    Resumed.erase(Resumed.begin());
    EXPECT_EQ(Resumed, Tail);

    // The networks must match the settings that the checkpoint names.
    const std::string Text = ReadAll(Path);
    std::string Other = Text;
    // Another population: its index, its generation count or its network count disagrees.
    Other.replace(Other.find(",\"population\":3"), 15, ",\"population\":5");
    EXPECT_FALSE(CheckpointFromJson(Other, Error));
    EXPECT_TRUE(Error.find("must hold 5 networks") != std::string::npos ||
                Error.find("does not agree with \"ticks\"") != std::string::npos)
        << Error;
    Other = Text;
    // Without the member, hidden falls back to 1, so the file may hold 3 * 29 = 87 genes but has 3
    // * 46 = 138.
    Other.replace(Other.find(",\"hidden\":2"), 11, "");
    EXPECT_FALSE(CheckpointFromJson(Other, Error));
    // Refused as it is read: more genes than 3 networks of 29 hold.
    EXPECT_NE(Error.find("more than a checkpoint of 3 networks of 29 genes can"), std::string::npos)
        << Error;
}

TEST(CycleSettingsJson, DefaultRunsWriteNoSettings) {
    const std::string Path = Temp("seed5.ckpt");
    const TOutcome O = RunProgram({"--seed", "5", "--ticks", "700", "--colors",
                                   "green,olive,blue,red", "--perfect-only", "--save", Path});
    ASSERT_EQ(O.Status, 0) << O.Err;
    const std::string Text = ReadAll(Path);
    ASSERT_FALSE(Text.empty());
    for (const char* Member :
         {"\"population\"", "\"hidden\"", "\"crossoverRate\"", "\"mutationRate\""})
        EXPECT_EQ(Text.find(Member), std::string::npos) << Member;
    // The same state as the checkpoint recorded before settings existed, which carries none.
    std::string Error;
    const auto Now = CheckpointFromJson(Text, Error);
    ASSERT_TRUE(Now) << Error;
    const auto Before = CheckpointFromJson(ReadAll(Fixtures + "/seed5-at700.ckpt"), Error);
    ASSERT_TRUE(Before) << Error;
    // Decoded genes and random seed are compared rather than file text, so members that the older
    // file lacks do not matter.
    EXPECT_EQ(Now->Genes, Before->Genes);
    EXPECT_EQ(Now->RandSeed, Before->RandSeed);
    EXPECT_TRUE(Now->Cycle.IsDefault());
}

TEST(CycleSettingsJson, SessionCarriesTheSettingsIntoTheReplay) {
    const std::string Path = Temp("swept-session.jsonl");
    std::vector<std::string> Stops;
    {
        std::FILE* File = std::fopen(Path.c_str(), "w");
        ASSERT_NE(File, nullptr);
        TEvaluationCycle Cycle(33, Odd);
        // The colours are set directly on the cycle, so the loop below must record them as events
        // for the replay to make the same choices.
        Cycle.ChosenColors = {clGreen, clRed, clRed, clBlue};
        TSessionRecorder Recorder(File, Cycle.InitialSeed, Odd);
        TFixedOptions Controls;
        TRecordingOptions Options(Controls, Cycle, Recorder);
        for (std::size_t K = 0; K < 4; ++K) {
            TSessionEvent E;
            E.Action = TSessionAction::Color;
            // Recorded positions count from 1, array indexes from 0: K = 0 gives position 1,
            // green. Tick keeps its initial value, as no tick has run yet.
            E.Position = static_cast<std::int32_t>(K) + 1;
            E.Color = Cycle.ChosenColors[K];
            Recorder.Record(E);
        }
        TSessionEvent Start;
        Start.Action = TSessionAction::Start;
        Recorder.Record(Start);
        for (int N = 1; N <= 3000; ++N) {
            const TTickReport R = Cycle.Tick(Options);
            if (R.Stop != TStop::None) {
                // Built in the exact form that the replay prints, since the two lists are compared
                // as text at the end.
                Stops.push_back("{\"tick\":" + std::to_string(Cycle.TickCount) + ",\"stop\":\"" +
                                R.Message + "\"}");
                TSessionEvent E;
                E.Tick = Cycle.TickCount;
                E.Action = TSessionAction::Solution;
                E.Message = R.Message;
                // The solution goes in before the new start. Both carry the same tick, so their
                // order in the file is what tells them apart.
                Recorder.Record(E);
                // Started again at once, as a user would to go on.
                TSessionEvent Again;
                Again.Tick = Cycle.TickCount;
                Again.Action = TSessionAction::Start;
                Recorder.Record(Again);
            }
        }
        TSessionEvent Close;
        Close.Tick = Cycle.TickCount;
        Close.Action = TSessionAction::Close;
        Recorder.Record(Close);
    }
    // With no stop the final comparison would match two empty lists and prove nothing.
    ASSERT_FALSE(Stops.empty());
    std::string Error;
    const auto Session = SessionFromJsonLines(ReadAll(Path), Error);
    ASSERT_TRUE(Session) << Error;
    EXPECT_TRUE(Session->Cycle == Odd);
    EXPECT_FALSE(SessionFromJsonLines(
        "{\"format\":\"quenlor-session\",\"version\":1,\"seed\":5,\"population\":1}\n", Error));
    EXPECT_EQ(Error.rfind("line 1: \"population\"", 0), 0u) << Error;

    const TOutcome O = RunProgram({"--replay", Path});
    ASSERT_EQ(O.Status, 0) << O.Out << O.Err;
    std::vector<std::string> L = Lines(O.Out);
    // The replay prints one line for each stop and a closing verdict, which is checked and then
    // removed so that the stops remain.
    ASSERT_EQ(L.size(), Stops.size() + 1);
    EXPECT_NE(L.back().find("\"matchesRecording\":true"), std::string::npos);
    L.pop_back();
    EXPECT_EQ(L, Stops);
}
