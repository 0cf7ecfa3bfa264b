// Reading sessions: the build named in the header, the ticks a run of the file's own settings can
// reach, and lines that hold more than a session's line can.
#include "formats/Session.h"
#include "AllocationCounter.h"
#include "ProgramRunner.h"
#include <Quenlor/Version.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

using namespace Headless::Formats;
using namespace MainUnit;

namespace {

std::string At(std::uint64_t Tick, const std::string& Action) {
    return "{\"tick\":" + std::to_string(Tick) + ",\"action\":\"" + Action + "\"}\n";
}

} // namespace

TEST(SessionFormat, TheHeaderNamesTheBuildAndReadersIgnoreIt) {
    std::FILE* Stream = std::tmpfile();
    ASSERT_NE(Stream, nullptr);
    std::string Header;
    {
        // The header is written on construction: it is read back below without any event having
        // been recorded. Population 3 and hidden 2 appear in it, while the settings left at their
        // defaults do not.
        TSessionRecorder Recorder(Stream, 9, TCycleSettings{3, 2});
        std::fflush(Stream);
        std::rewind(Stream);
        char Line[256] = {};
        ASSERT_NE(std::fgets(Line, sizeof Line, Stream), nullptr);
        Header = Line;
        Stream = nullptr; // the recorder closes it
    }
    EXPECT_EQ(Header, "{\"format\":\"quenlor-session\",\"version\":1,\"quenlor\":\"" +
                          std::string(Quenlor::Version) +
                          "\",\"seed\":9,\"population\":3,\"hidden\":2}\n");

    // With this build's name, another's, or none (every session recorded before it), the same.
    for (const std::string& By : {std::string(",\"quenlor\":\"0.2.0\""),
                                  std::string(",\"quenlor\":\"7.0.0-rc1\""), std::string()}) {
        const std::string Text = "{\"format\":\"quenlor-session\",\"version\":1" + By +
                                 ",\"seed\":9,\"population\":3}\n" + At(0, "start") + At(5, "stop");
        std::string Error;
        const auto S = SessionFromJsonLines(Text, Error);
        ASSERT_TRUE(S) << By << ": " << Error;
        EXPECT_EQ(S->Seed, 9u);
        EXPECT_EQ(S->Cycle.Population, 3);
        EXPECT_EQ(S->Events.size(), 2u);
    }
}

TEST(SessionFormat, TicksPastTheGenerationLimitOfTheFilesOwnSettingsAreRefused) {
    // A run of 2 networks turns its last generation, 2147483647, over on tick 4294967294 and
    // can run one tick more; a run of 20 goes on to tick 42949672959.
    const std::vector<std::tuple<std::string, std::uint64_t, bool>> Cases = {
        {",\"population\":2", 4294967295, true},
        {",\"population\":2", 4294967296, false},
        {"", 42949672959, true},
        {"", 42949672960, false},
        {",\"population\":1000", 2147483647999, true},
        {",\"population\":1000", 2147483648000, false},
    };
    // The last tick allowed is population * 2147483647 + population - 1. For 1000 networks that is
    // 2147483647000 + 999 = 2147483647999, so 2147483648000 is refused. Empty Settings leave the
    // population at its default of 20, which gives 42949672940 + 19 = 42949672959.
    for (const auto& [Settings, Tick, Fits] : Cases) {
        const std::string Text = "{\"format\":\"quenlor-session\",\"version\":1,\"seed\":1" +
                                 Settings + "}\n" + At(0, "start") + At(Tick, "close");
        std::string Error;
        const auto S = SessionFromJsonLines(Text, Error);
        EXPECT_EQ(S.has_value(), Fits) << Settings << " " << Tick << ": " << Error;
        if (!Fits) {
            EXPECT_EQ(Error.rfind("line 3: \"tick\" is not a whole number from 0 to " +
                                      std::to_string(Tick - 1) + " (the most ticks a run of ",
                                  0),
                      0u)
                << Error;
        }
    }
}

TEST(SessionFormat, ALineHoldingMoreThanASessionLineCanIsRefusedAsItIsRead) {
    // Some 8 MB of zeros in one member of the header, and in one of an event.
    std::string Zeros = "[0";
    for (int I = 0; I < 4000000; ++I)
        Zeros += ",0";
    Zeros += ']';
    const std::string Header = "{\"format\":\"quenlor-session\",\"version\":1,\"seed\":1}\n";
    // The first case fails in the header itself; the second has a good header and a good event
    // before the long line, so the limit must hold for event lines too.
    const std::vector<std::pair<std::string, std::string>> Cases = {
        {"{\"format\":\"quenlor-session\",\"version\":1,\"seed\":1,\"junk\":" + Zeros + "}\n",
         "line 1: not valid JSON: more than 64 values at offset "},
        {Header + At(0, "start") + "{\"tick\":1,\"action\":\"stop\",\"junk\":" + Zeros + "}\n",
         "line 3: not valid JSON: more than 64 values at offset "},
    };
    for (const auto& [Text, Said] : Cases) {
        std::string Error;
        // Reset only now, with Text and Zeros already allocated, so that the difference between
        // the peak and Before counts what the reader itself allocates.
        ResetPeakLiveBytes();
        const std::int64_t Before = LiveBytes();
        EXPECT_FALSE(SessionFromJsonLines(Text, Error));
        EXPECT_EQ(Error.rfind(Said, 0), 0u) << Error;
        // A quarter of some 8 MB leaves about 2 MB: a reader that copied the long line, or stored
        // its four million zeros before counting them, would go over.
        EXPECT_LT(PeakLiveBytes() - Before, static_cast<std::int64_t>(Text.size() / 4));
    }
}

// A session as the recorder writes it, byte for byte: every action, settings that differ from
// the window's, a message that needs escapes.
TEST(SessionFormat, TheRecorderWritesTheRecordedBytes) {
    const std::string Path = testing::TempDir() + "golden-session.jsonl";
    // Binary mode, because the comparison is byte for byte and text mode may expand newlines on
    // some platforms.
    std::FILE* Stream = std::fopen(Path.c_str(), "wb");
    ASSERT_NE(Stream, nullptr);
    {
        TSessionRecorder Recorder(Stream, 4242, TCycleSettings{7, 3, 0.55, 0.0125});
        // Hides the file's At within this block and returns an event instead of a line. It sets
        // just the tick and the action; events that carry a position, colour, value, flag or
        // message get it afterwards.
        const auto At = [](std::uint64_t Tick, TSessionAction Action) {
            TSessionEvent E;
            E.Tick = Tick;
            E.Action = Action;
            return E;
        };
        TSessionEvent Color = At(0, TSessionAction::Color);
        Color.Position = 3;
        Color.Color = clOlive;
        Recorder.Record(Color);
        Recorder.Record(At(0, TSessionAction::RandomColors));
        TSessionEvent Randomize = At(0, TSessionAction::RandomizeChecked);
        Randomize.Checked = true;
        Recorder.Record(Randomize);
        TSessionEvent Interval = At(0, TSessionAction::Interval);
        Interval.Value = 17;
        Recorder.Record(Interval);
        TSessionEvent Perfect = At(1, TSessionAction::PerfectOnly);
        Perfect.Checked = true;
        Recorder.Record(Perfect);
        Recorder.Record(At(1, TSessionAction::Start));
        Recorder.Record(At(90, TSessionAction::Stop));
        Recorder.Record(At(91, TSessionAction::Start));
        TSessionEvent Solution = At(1234, TSessionAction::Solution);
        Solution.Message = "Solution \"found\"\tafter\\ 1234 ticks\n\u00e9";
        Recorder.Record(Solution);
        Recorder.Record(At(1300, TSessionAction::Close));
        EXPECT_TRUE(Recorder.Good());
    }
    // Read only after the block above has ended: the recorder's destructor closes the stream, and
    // until then the last events may still sit in its buffer.
    EXPECT_TRUE(ReadAll(Path) == AsThisBuildWrites(ReadAll(std::string(QUENLOR_FIXTURES_DIR) +
                                                           "/session-every-action.jsonl")))
        << ReadAll(Path);
}
