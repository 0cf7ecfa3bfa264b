// Checkpoints, fingerprints, trace verification and session replay, mostly from the outside.
#include "runs/Replay.h"
#include "ProgramRunner.h"
#include "files/LineWriter.h"
#include "formats/Checkpoint.h"
#include "formats/Fingerprint.h"
#include "formats/Session.h"
#include "formats/Trace.h"
#include "runs/Run.h"
#include <Quenlor/Random.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

using namespace Headless::Files;
using namespace Headless::Formats;
using namespace Headless::Runs;
using namespace MainUnit;

namespace {

// The lines of a resumed trace after its header.
std::vector<std::string> Body(const std::string& Out) {
    auto L = Lines(Out);
    // An output without lines stays empty; erasing the first element of an empty vector is
    // undefined.
    if (!L.empty())
        L.erase(L.begin());
    return L;
}

// A fixed state that the tests below rely on: 47 ticks are two generations of 20 and 7 ticks more,
// hence generationCount 2 and index 7 in the text. The 3 and true are handed to the capture for
// the checkpoint and are not read from Options.
std::string GoodCheckpointText() {
    TEvaluationCycle Cycle(4);
    TFixedOptions Options;
    for (int N = 0; N < 47; ++N)
        Cycle.Tick(Options);
    return CheckpointToJson(CaptureCheckpoint(Cycle, 3, true));
}

} // namespace

TEST(Checkpoint, JsonRoundTripKeepsEveryBit) {
    const std::string Text = GoodCheckpointText();
    std::string Error;
    const auto C = CheckpointFromJson(Text, Error);
    ASSERT_TRUE(C) << Error;
    // Writing the parsed form again must give the same characters, so a field lost or rounded on
    // the way shows up here.
    EXPECT_EQ(CheckpointToJson(*C), Text);
    EXPECT_EQ(C->Ticks, 47u);
    EXPECT_EQ(C->Tag, 7);
    EXPECT_EQ(C->GenerationCount, 2);
    EXPECT_EQ(C->RandomizeEvery, 3);
    EXPECT_TRUE(C->PerfectOnly);
    ASSERT_EQ(C->Genes.size(), 20u);

    // Restoring it gives a cycle with the same fingerprint as the one saved.
    TEvaluationCycle Saved(4);
    TFixedOptions Options;
    for (int N = 0; N < 47; ++N)
        Saved.Tick(Options);
    const std::uint64_t Expected = Fingerprint(Saved);
    // Started from another seed, so an equal fingerprint can come only from what the checkpoint
    // restored.
    TEvaluationCycle Restored(12345);
    RestoreCheckpoint(*C, Restored);
    EXPECT_EQ(Fingerprint(Restored), Expected);
    // 64 bits at 4 bits a hex digit.
    EXPECT_EQ(FingerprintText(Expected).size(), 16u);
}

// GCC 12 sees an overlap in std::string's operator+ that cannot happen (its bug 105651).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
TEST(Checkpoint, ResumedRunContinuesTheTraceExactly) {
    // Perfect-only keeps this run from stopping; tick 40 turns a generation over.
    const std::vector<std::string> Course = {
        "--seed",        "9", "--colors", "red,blue,olive,green", "--randomize-every", "2",
        "--perfect-only"};
    // Works on a copy, so that the options of one call do not pile up in Course for the next.
    auto With = [&Course](std::vector<std::string> More) {
        auto Args = Course;
        Args.insert(Args.end(), More.begin(), More.end());
        return Args;
    };
    const auto Full = Lines(RunProgram(With({"--trace", "--ticks", "300"})).Out);
    // Fewer lines would mean that the run stopped before its 300 ticks, and the splits below would
    // not cover what they name.
    ASSERT_GT(Full.size(), 300u);
    // The first tick, the turn of a generation at 40, the middle of one at 57, and 299, which
    // leaves a single tick to resume.
    for (const int K : {1, 40, 57, 299}) {
        const std::string Path = Temp("k" + std::to_string(K) + ".json");
        const TOutcome First =
            RunProgram(With({"--trace", "--ticks", std::to_string(K), "--save", Path}));
        ASSERT_EQ(First.Status, 0) << First.Err;
        // Colours, seed and the other options are not given again; they must come from the file.
        // The tick limit counts from the resume, so a split at 57 goes on for 243.
        const TOutcome Rest =
            RunProgram({"--resume", Path, "--trace", "--ticks", std::to_string(300 - K)});
        ASSERT_EQ(Rest.Status, 0) << Rest.Err;
        // The first piece ends at its tick limit: its end line goes, the rest carries on.
        auto Joined = Lines(First.Out);
        ASSERT_EQ(Joined.back(), "{\"end\":\"tick limit\",\"ticks\":" + std::to_string(K) + "}");
        Joined.pop_back();
        // The resumed header is left out, since it carries resumedFrom and Full has just the one
        // header.
        for (const auto& L : Body(Rest.Out))
            Joined.push_back(L);
        EXPECT_EQ(Joined, Full) << "split at tick " << K;
        const auto RestLines = Lines(Rest.Out);
        ASSERT_FALSE(RestLines.empty());
        EXPECT_NE(RestLines.front().find("\"resumedFrom\":" + std::to_string(K)),
                  std::string::npos);
    }
}
#pragma GCC diagnostic pop

TEST(Checkpoint, ResumeAfterAStopGoesOnAsStartingAgainWould) {
    // Seed 1 stops at tick 241; resuming is pressing "Start AI" again.
    const std::string Path = Temp("stop.json");
    const TOutcome First = RunProgram({"--seed", "1", "--trace", "--save", Path});
    ASSERT_EQ(First.Status, 0);
    ASSERT_EQ(Lines(First.Out).back(),
              "{\"stop\":\"Chromosome2 found a Solution in 12 generations!\"}");
    const TOutcome Rest = RunProgram({"--resume", Path, "--trace", "--ticks", "400"});
    ASSERT_EQ(Rest.Status, 0);

    // The same course in one piece: the cycle carries on past a stop.
    TEvaluationCycle Cycle(1);
    TRunSettings Config;
    Config.Trace = true;
    // Without a file the writer keeps its text, which Kept gives back.
    TLineWriter Expected(nullptr);
    RunTicks(Cycle, Config, 241, &Expected); // up to and with the stop
    // A second writer, so that After holds just the ticks behind the stop while the cycle goes on
    // from tick 241.
    TLineWriter After(nullptr);
    RunTicks(Cycle, Config, 400, &After);
    EXPECT_EQ(Body(Rest.Out), Lines(After.Kept()));
    // The program's trace starts with a header line that RunTicks does not write, hence the one
    // less.
    EXPECT_EQ(Lines(First.Out).size() - 1, Lines(Expected.Kept()).size());
}

TEST(Checkpoint, BadFilesAreRefusedAndNothingIsOverwritten) {
    const std::string Good = GoodCheckpointText();
    // Changes the first place where From occurs. If the format moves on and From is gone, the
    // EXPECT tells, as the unchanged text would be a good checkpoint.
    auto Replace = [&Good](const std::string& From, const std::string& To) {
        std::string T = Good;
        const auto At = T.find(From);
        EXPECT_NE(At, std::string::npos) << From;
        return At == std::string::npos ? T : T.replace(At, From.size(), To);
    };
    // Index 20 is one past the last of 20 networks, and 1e999 is beyond what a double holds. The
    // case of fitness above 4 gives the old number a new key x, so the text stays valid JSON and
    // the value 7 is what is refused.
    const std::vector<std::pair<std::string, std::string>> Cases = {
        {"empty", ""},
        {"truncated", Good.substr(0, Good.size() / 2)},
        {"not json", "hello"},
        {"other format", Replace("quenlor-checkpoint", "something-else")},
        {"other version", Replace("\"version\":3", "\"version\":4")},
        {"index out of range", Replace("\"index\":7", "\"index\":20")},
        {"seed out of range", Replace("\"randSeed\":", "\"randSeed\":99")},
        {"negative generations", Replace("\"generationCount\":2", "\"generationCount\":-2")},
        {"unknown colour", Replace("\"Red\"", "\"Pink\"")},
        {"fitness missing", Replace("{\"fitness\":", "{\"fitnes\":")},
        {"non-finite gene", Replace("\"genes\":[", "\"genes\":[1e999,")},
        {"fitness above 4", Replace("{\"fitness\":", "{\"fitness\":7,\"x\":")},
        {"trailing text", Good + "x"},
    };
    const std::string Target = Temp("target.json");
    for (const auto& [Name, Text] : Cases) {
        const std::string Path = Temp("bad.json");
        WriteAll(Path, Text);
        // Written anew for each case, so that one overwritten target does not spoil the cases
        // after it.
        WriteAll(Target, "precious");
        const TOutcome O = RunProgram({"--resume", Path, "--save", Target});
        // Status 2 stands for input that cannot be used, with one line that names the file.
        EXPECT_EQ(O.Status, 2) << Name;
        EXPECT_TRUE(O.Out.empty()) << Name;
        EXPECT_EQ(Lines(O.Err).size(), 1u) << Name << ": " << O.Err;
        EXPECT_NE(O.Err.find(Path), std::string::npos) << Name;
        EXPECT_EQ(ReadAll(Target), "precious") << Name;
    }

    // Structural faults built on the parsed form.
    std::string Error;
    auto C = CheckpointFromJson(Good, Error);
    ASSERT_TRUE(C);
    // The text stays well-formed JSON with one gene too few, so the fault is found by its meaning.
    // The message counts networks from 0, like Genes.
    C->Genes[3].pop_back();
    EXPECT_FALSE(CheckpointFromJson(CheckpointToJson(*C), Error));
    EXPECT_NE(Error.find("network 3"), std::string::npos) << Error;
    C = CheckpointFromJson(Good, Error);
    C->Genes.pop_back();
    // Fitness is shortened as well, so the two lists still agree and 19 instead of 20 networks is
    // what is wrong.
    C->Fitness.pop_back();
    EXPECT_FALSE(CheckpointFromJson(CheckpointToJson(*C), Error));
    EXPECT_NE(Error.find("20 networks"), std::string::npos) << Error;

    EXPECT_EQ(RunProgram({"--resume", Temp("missing.json")}).Status, 2);
    EXPECT_EQ(RunProgram({"--seed", "1", "--save", TestFolder()}).Status, 2);
    EXPECT_EQ(RunProgram({"--resume", Temp("x.json"), "--seed", "3"}).Status, 2);
}

TEST(Checkpoint, SaveReplacesAGoodFileWhole) {
    const std::string Path = Temp("replace.json");
    WriteAll(Path, "old");
    ASSERT_EQ(RunProgram({"--seed", "2", "--ticks", "10", "--save", Path}).Status, 0);
    std::string Error;
    // Had the new text been added behind the old, this parse would fail.
    const auto C = CheckpointFromJson(ReadAll(Path), Error);
    ASSERT_TRUE(C) << Error;
    EXPECT_EQ(C->Ticks, 10u);
    EXPECT_EQ(C->InitialSeed, 2u);
}

TEST(Verify, SaysIdenticalOrShowsTheFirstDifference) {
    const std::string Path = Temp("trace.jsonl");
    // --verify gets just the path, so the settings named here must be found in the trace itself.
    const TOutcome Run = RunProgram({"--seed", "5", "--trace", "--weights", "--ticks", "90",
                                     "--randomize-every", "1", "--colors", "blue,red,red,olive"});
    ASSERT_EQ(Run.Status, 0);
    WriteAll(Path, Run.Out);
    const TOutcome Same = RunProgram({"--verify", Path});
    EXPECT_EQ(Same.Status, 0) << Same.Out << Same.Err;
    EXPECT_NE(Same.Out.find("identical"), std::string::npos);

    // Change one fingerprint: that line is reported with both versions.
    auto L = Lines(Run.Out);
    // 0 stands for none found; a line is taken only at an index above 40, so a found index cannot
    // be 0.
    std::size_t Changed = 0;
    for (std::size_t I = 0; I < L.size(); ++I)
        if (const auto At = L[I].find("\"fingerprint\":\""); At != std::string::npos && I > 40) {
            // The text searched for is 15 characters long, so At + 15 is the first digit of the
            // fingerprint. It becomes 0, or 1 where it was 0, so it is different and still a hex
            // digit.
            L[I][At + 15] = L[I][At + 15] == '0' ? '1' : '0';
            Changed = I;
            break;
        }
    ASSERT_GT(Changed, 0u);
    std::string Altered;
    for (const auto& Line : L)
        Altered += Line + "\n";
    WriteAll(Path, Altered);
    const TOutcome Differs = RunProgram({"--verify", Path});
    EXPECT_EQ(Differs.Status, 1);
    // Indexes count from 0, reported lines from 1.
    EXPECT_NE(Differs.Out.find("line " + std::to_string(Changed + 1) + " differs"),
              std::string::npos)
        << Differs.Out;
    EXPECT_NE(Differs.Out.find(L[Changed]), std::string::npos);

    // A trace cut short differs at its end; an unusable file is refused.
    WriteAll(Path, Run.Out.substr(0, Run.Out.size() / 2));
    // The header is still whole, so this is a difference, status 1, and not an unusable file,
    // status 2.
    EXPECT_EQ(RunProgram({"--verify", Path}).Status, 1);
    for (const std::string Bad : {"", "{\"seed\":\"x\"}\n", "[]\n", "not json\n"}) {
        WriteAll(Path, Bad);
        const TOutcome O = RunProgram({"--verify", Path});
        EXPECT_EQ(O.Status, 2) << Bad;
        EXPECT_NE(O.Err.find(Path), std::string::npos);
    }
    EXPECT_EQ(RunProgram({"--verify", Path, "--trace"}).Status, 2);
}

TEST(Replay, ReproducesARecordedSession) {
    // A scripted session, driven the way the window drives the cycle: user actions between
    // ticks, options read through the recorder.
    const std::string Path = Temp("session.jsonl");
    std::vector<std::pair<std::uint64_t, std::string>> Stops;
    {
        std::FILE* File = std::fopen(Path.c_str(), "w");
        ASSERT_NE(File, nullptr);
        TEvaluationCycle Cycle(777);
        TSessionRecorder Recorder(File, Cycle.InitialSeed);
        TFixedOptions Controls;
        // The cycle reads Controls through this wrapper, so the changes to Controls in the loop
        // need no Act to reach the recording.
        TRecordingOptions Options(Controls, Cycle, Recorder);
        auto Act = [&](TSessionAction Action, std::int32_t Position = 0, TColor Color = clBlack,
                       const std::string& Message = {}) {
            TSessionEvent E;
            // The number of ticks done so far: before the fifth tick it is 4, so the action falls
            // between ticks 4 and 5.
            E.Tick = Cycle.TickCount;
            E.Action = Action;
            E.Position = Position;
            E.Color = Color;
            E.Message = Message;
            Recorder.Record(E);
            // Positions count from 1 and the array from 0: position 3 is element 2.
            if (E.Action == TSessionAction::Color)
                Cycle.ChosenColors[static_cast<std::size_t>(E.Position - 1)] = E.Color;
            // The event does not hold the drawn colours, so the replay has to draw the same ones
            // again.
            if (E.Action == TSessionAction::RandomColors)
                RandomizeColors(Cycle.ChosenColors);
        };
        Act(TSessionAction::Start);
        for (int N = 1; N <= 3000; ++N) {
            if (N == 5)
                Act(TSessionAction::Color, 3, clOlive);
            if (N == 33)
                Act(TSessionAction::RandomColors);
            if (N == 100)
                Controls.Randomize = true;
            if (N == 150)
                Controls.Interval = 0; // typed, not yet clamped: read as it stands
            if (N == 260)
                Controls.Interval = 3;
            if (N == 700)
                Controls.PerfectOnly = true;
            if (N == 900)
                Controls.PerfectOnly = false;
            const TTickReport R = Cycle.Tick(Options);
            // Each stop is recorded with its message and then a new start, because a session whose
            // ticks go on after a solution without a start is refused.
            if (R.Stop != TStop::None) {
                Stops.emplace_back(Cycle.TickCount, R.Message);
                Act(TSessionAction::Solution, 0, clBlack, R.Message);
                Act(TSessionAction::Start);
            }
        }
        Act(TSessionAction::Close);
    }
    // Without a stop the comparison below would check nothing.
    ASSERT_FALSE(Stops.empty());
    const TOutcome O = RunProgram({"--replay", Path});
    ASSERT_EQ(O.Status, 0) << O.Err;
    const auto L = Lines(O.Out);
    ASSERT_EQ(L.size(), Stops.size() + 1);
    for (std::size_t I = 0; I < Stops.size(); ++I)
        EXPECT_EQ(L[I], "{\"tick\":" + std::to_string(Stops[I].first) + ",\"stop\":\"" +
                            Stops[I].second + "\"}");
    EXPECT_NE(L.back().find("\"ticks\":3000"), std::string::npos) << L.back();
    EXPECT_NE(L.back().find("\"matchesRecording\":true"), std::string::npos);

    // A recording whose stop does not happen in the replay is reported.
    std::string Text = ReadAll(Path);
    const auto At = Text.find("found a Solution in ");
    ASSERT_NE(At, std::string::npos);
    // The searched text has 20 characters, so the 9 goes right before the number: 12 generations
    // would become 912. The session can still be read; its message no longer fits the replay,
    // which gives status 1 and not 2.
    Text.insert(At + 20, "9");
    WriteAll(Path, Text);
    const TOutcome Differs = RunProgram({"--replay", Path});
    EXPECT_EQ(Differs.Status, 1);
    EXPECT_NE(Differs.Err.find("differ"), std::string::npos);
}

TEST(Replay, BadSessionsAreRefused) {
    const std::string Header = "{\"format\":\"quenlor-session\",\"version\":1,\"seed\":5}\n";
    // Apart from the first four, each text has a good header, so the fault lies in the events.
    // Position 5 is one past the four colours.
    const std::vector<std::pair<std::string, std::string>> Cases = {
        {"empty", ""},
        {"no header", "{\"tick\":0,\"action\":\"start\"}\n"},
        {"other format", "{\"format\":\"quenlor-checkpoint\",\"version\":1,\"seed\":5}\n"},
        {"other version", "{\"format\":\"quenlor-session\",\"version\":9,\"seed\":5}\n"},
        {"unknown action", Header + "{\"tick\":0,\"action\":\"dance\"}\n"},
        {"ticks backwards",
         Header + "{\"tick\":5,\"action\":\"start\"}\n{\"tick\":4,\"action\":\"stop\"}\n"},
        {"bad position",
         Header + "{\"tick\":0,\"action\":\"color\",\"position\":5,\"color\":\"Red\"}\n"},
        {"bad colour",
         Header + "{\"tick\":0,\"action\":\"color\",\"position\":1,\"color\":\"Pink\"}\n"},
        {"truncated line", Header + "{\"tick\":3,\"act"},
        {"negative tick", Header + "{\"tick\":-1,\"action\":\"start\"}\n"},
    };
    const std::string Path = Temp("bad-session.jsonl");
    for (const auto& [Name, Text] : Cases) {
        WriteAll(Path, Text);
        const TOutcome O = RunProgram({"--replay", Path});
        EXPECT_EQ(O.Status, 2) << Name;
        EXPECT_TRUE(O.Out.empty()) << Name;
        EXPECT_EQ(Lines(O.Err).size(), 1u) << Name << ": " << O.Err;
        EXPECT_NE(O.Err.find(Path), std::string::npos) << Name;
    }
}

TEST(Checkpoint, KeepsTheCyclesOwnSource) {
    TFixedOptions Options;
    Options.PerfectOnly = true;
    // Declared before the cycles that point to them, so they outlive both.
    Quenlor::TRandom SourceA, SourceB;
    TEvaluationCycle A(555, &SourceA);
    for (int N = 0; N < 130; ++N)
        A.Tick(Options);
    const TCheckpoint Saved = CaptureCheckpoint(A, std::nullopt, true);
    EXPECT_EQ(Saved.RandSeed, SourceA.Seed());

    Quenlor::SetRandSeed(4);
    TEvaluationCycle B(1, &SourceB);
    // Set again, in case building B drew from this source; what is checked below is that the
    // restore leaves it at 4.
    Quenlor::SetRandSeed(4);
    RestoreCheckpoint(Saved, B);
    EXPECT_EQ(SourceB.Seed(), SourceA.Seed());
    EXPECT_EQ(Quenlor::RandSeed(), 4u); // the process-wide source is not the cycle's
    EXPECT_EQ(Fingerprint(B), Fingerprint(A));
    // Both go on in step from the restored state; a draw from the wrong source would make them
    // part or move the 4.
    for (int N = 0; N < 300; ++N) {
        A.Tick(Options);
        B.Tick(Options);
    }
    EXPECT_EQ(Fingerprint(B), Fingerprint(A));
    EXPECT_EQ(Quenlor::RandSeed(), 4u);
}

TEST(Replay, NoTickRunsWhileTheRunIsStopped) {
    const std::string Header = "{\"format\":\"quenlor-session\",\"version\":1,\"seed\":1}\n";
    auto At = [](std::uint64_t Tick, const std::string& Action) {
        return "{\"tick\":" + std::to_string(Tick) + ",\"action\":\"" + Action + "\"}\n";
    };
    const std::string Solution = "{\"tick\":241,\"action\":\"solution\",\"message\":"
                                 "\"Chromosome2 found a Solution in 12 generations!\"}\n";
    // Sessions that contradict themselves are refused before a tick runs.
    const std::vector<std::tuple<std::string, std::string, std::string>> Refused = {
        {"ticks before the first start", Header + At(50, "close"), "line 2:"},
        {"ticks after a stop", Header + At(0, "start") + At(10, "stop") + At(20, "close"),
         "line 4:"},
        {"ticks after a solution", Header + At(0, "start") + Solution + At(1000000000000, "close"),
         "line 4:"},
        {"ticks past the most a run can have",
         Header + At(0, "start") + At(1000000000000000000, "close"), "line 3:"},
    };
    const std::string Path = Temp("stopped.jsonl");
    for (const auto& [Name, Text, Line] : Refused) {
        WriteAll(Path, Text);
        const TOutcome O = RunProgram({"--replay", Path});
        EXPECT_EQ(O.Status, 2) << Name;
        EXPECT_TRUE(O.Out.empty()) << Name << ": " << O.Out;
        EXPECT_EQ(Lines(O.Err).size(), 1u) << Name << ": " << O.Err;
        EXPECT_NE(O.Err.find(Line), std::string::npos) << Name << ": " << O.Err;
    }

    // A session that runs on where the replay stops (seed 1 stops on tick 241): the replay
    // goes no further than the window would and names the line that would need more ticks.
    WriteAll(Path, Header + At(0, "start") + At(10000000000, "close"));
    const TOutcome O = RunProgram({"--replay", Path});
    // Status 1: the session is sound in itself, but the replay does not follow it to the end.
    EXPECT_EQ(O.Status, 1);
    EXPECT_EQ(Lines(O.Err).size(), 1u) << O.Err;
    EXPECT_NE(O.Err.find("line 3: the replay stopped on tick 241"), std::string::npos) << O.Err;
    const auto L = Lines(O.Out);
    // The stop and the summary are still written.
    ASSERT_EQ(L.size(), 2u) << O.Out;
    EXPECT_EQ(L[0], "{\"tick\":241,\"stop\":\"Chromosome2 found a Solution in 12 generations!\"}");
    EXPECT_NE(L[1].find("\"ticks\":241,"), std::string::npos) << L[1];
    EXPECT_NE(L[1].find("\"matchesRecording\":false"), std::string::npos) << L[1];

    // With that solution and a start after it, the same session replays to its end: the next
    // stop comes on tick 242.
    const std::string Next = "{\"tick\":242,\"action\":\"solution\",\"message\":"
                             "\"Chromosome3 found a Solution in 12 generations!\"}\n";
    // The solution and the new start both stand at tick 241, in this order, since ticks may go on
    // only after a start.
    WriteAll(Path, Header + At(0, "start") + Solution + At(241, "start") + Next + At(242, "close"));
    const TOutcome Good = RunProgram({"--replay", Path});
    EXPECT_EQ(Good.Status, 0) << Good.Err;
    EXPECT_NE(Good.Out.find("\"ticks\":242,\"generations\":12,\"total\":45,\"stops\":2,"
                            "\"matchesRecording\":true"),
              std::string::npos)
        << Good.Out;
}

TEST(Replay, ALongReplayOrRunTellsItsProgress) {
    // Seed 7 on these colours never has a whole generation perfect, so both go on to the end.
    const std::string Path = Temp("progress.jsonl");
    // Position 1 gets no event; the colours set here match those in Config.Colors below for places
    // 2 to 4.
    WriteAll(Path, "{\"format\":\"quenlor-session\",\"version\":1,\"seed\":7}\n"
                   "{\"tick\":0,\"action\":\"color\",\"position\":2,\"color\":\"Blue\"}\n"
                   "{\"tick\":0,\"action\":\"color\",\"position\":3,\"color\":\"Green\"}\n"
                   "{\"tick\":0,\"action\":\"color\",\"position\":4,\"color\":\"Olive\"}\n"
                   "{\"tick\":0,\"action\":\"perfect-only\",\"checked\":true}\n"
                   "{\"tick\":0,\"action\":\"start\"}\n"
                   "{\"tick\":200000,\"action\":\"close\"}\n");
    using TCalls = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
    // A call comes after every 65536 ticks: three fit into 200000, and the end itself brings none.
    const TCalls Expected = {{65536, 200000}, {131072, 200000}, {196608, 200000}};
    TCalls Calls;
    const auto Note = [&Calls](std::uint64_t Done, std::uint64_t Total) {
        Calls.emplace_back(Done, Total);
    };
    std::string Error;
    // The replay's output is of no interest here; the file stays open after ReplaySession and is
    // closed by the test.
    std::FILE* Null = std::fopen("/dev/null", "w");
    ASSERT_NE(Null, nullptr);
    EXPECT_EQ(ReplaySession(Path, Null, Error, Note), 0) << Error;
    std::fclose(Null);
    EXPECT_EQ(Calls, Expected);

    // Emptied, so that the run is compared by its own calls.
    Calls.clear();
    TRunSettings Config;
    Config.Seed = 7;
    Config.Colors = {clRed, clBlue, clGreen, clOlive};
    Config.PerfectOnly = true;
    Config.Ticks = 200000;
    const TRunResult Result = Headless::Runs::Run(Config, nullptr, nullptr, nullptr, nullptr, Note);
    EXPECT_EQ(Result.Ticks, 200000u);
    EXPECT_EQ(Calls, Expected);
}
