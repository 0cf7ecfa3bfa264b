// A file given to the option for another kind is named for what it is.
#include "formats/FileKind.h"
#include "ProgramRunner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Headless::Formats;

// Tells file kinds apart on two levels: the first test through the whole program, the second
// through FileKindOf on single lines of text. One run supplies the checkpoint and the trace, a
// short session is written by hand, and a recorded trace joins them; each file then goes to the
// two options meant for other kinds. That run must succeed before the cases start, since they read
// the files it leaves.
TEST(FileKind, EachKindGivenToAnotherOptionIsNamed) {
    const std::string Dir = TestFolder();
    const std::string Checkpoint = Dir + "/kind.ckpt";
    const std::string Trace = Dir + "/kind.jsonl";
    const std::string OldTrace = std::string(QUENLOR_FIXTURES_DIR) + "/seed1-stop.jsonl";
    const std::string Session = Dir + "/kind-session.jsonl";
    const TOutcome Made =
        RunProgram({"--seed", "3", "--ticks", "30", "--trace", "--save", Checkpoint});
    ASSERT_EQ(Made.Status, 0) << Made.Err;
    WriteAll(Trace, Made.Out);
    WriteAll(Session, "{\"format\":\"quenlor-session\",\"version\":1,\"seed\":3}\n"
                      "{\"tick\":0,\"action\":\"start\"}\n");

    struct TCase {
        const char* Option;
        std::string Path;
        const char* Said;
    };
    const std::vector<TCase> Cases = {
        {"--verify", Checkpoint, "is a checkpoint, not a trace (give it to --resume)"},
        {"--verify", Session, "is a session, not a trace (give it to --replay)"},
        {"--resume", Trace, "is a trace, not a checkpoint (give it to --verify)"},
        {"--resume", OldTrace, "is a trace, not a checkpoint"},
        {"--resume", Session, "is a session, not a checkpoint"},
        {"--replay", Trace, "is a trace, not a session"},
        {"--replay", OldTrace, "is a trace, not a session"},
        {"--replay", Checkpoint, "is a checkpoint, not a session"},
    };
    for (const TCase& C : Cases) {
        const TOutcome O = RunProgram({C.Option, C.Path});
        EXPECT_EQ(O.Status, 2) << C.Option << " " << C.Path;
        EXPECT_TRUE(O.Out.empty()) << C.Option << " " << C.Path;
        EXPECT_EQ(Lines(O.Err).size(), 1u) << O.Err;
        // With position 0, rfind matches at the start or not at all, so the message may go on
        // after Said: the first three cases pin the hint in parentheses, the other five leave it
        // open.
        EXPECT_EQ(O.Err.rfind("quenlor-run: " + C.Path + ": " + C.Said, 0), 0u) << O.Err;
    }
}

TEST(FileKind, FirstLinesAreToldApart) {
    // A trace is known by its format or, lacking one, by its other members: seed with colors and
    // weights gives Trace, seed alone gives Unknown. Text that breaks off must still be
    // recognised, so the kind cannot depend on the line being whole JSON.
    const std::vector<std::pair<std::string, TFileKind>> Cases = {
        {R"({"format":"quenlor-trace","version":2,"seed":1,"colors":[]})", TFileKind::Trace},
        {R"({"seed":1,"colors":["Red","Red","Red","Red"],"weights":false})", TFileKind::Trace},
        // A checkpoint's first line breaks off before its networks.
        {R"({"format":"quenlor-checkpoint","version":2,"perfectOnly":true,)",
         TFileKind::Checkpoint},
        {R"( { "format" : "quenlor-checkpoint", )", TFileKind::Checkpoint},
        {R"({"format":"quenlor-session","version":1,"seed":5})", TFileKind::Session},
        {R"({"format":"something-else"})", TFileKind::Unknown},
        {R"({"seed":1})", TFileKind::Unknown},
        {"not json", TFileKind::Unknown},
        {"", TFileKind::Unknown},
    };
    for (const auto& [Line, Kind] : Cases)
        EXPECT_EQ(FileKindOf(Line), Kind) << Line;
}
