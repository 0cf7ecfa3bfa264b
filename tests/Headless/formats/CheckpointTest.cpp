// Checkpoints that carry their fingerprint, runs at the most generations, and the README's
// example of stopping and going on.
#include "formats/Checkpoint.h"
#include "AllocationCounter.h"
#include "MainUnit/EvaluationCycle.h"
#include "ProgramRunner.h"
#include <Quenlor/Version.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

using namespace Headless::Formats;
using namespace MainUnit;

namespace {

// The state of seed 4 after Ticks ticks, perfect-only so that nothing stops it.
TCheckpoint CheckpointAfter(int Ticks) {
    TEvaluationCycle Cycle(4);
    TFixedOptions Options;
    Options.PerfectOnly = true;
    for (int N = 0; N < Ticks; ++N)
        Cycle.Tick(Options);
    return CaptureCheckpoint(Cycle, std::nullopt, true);
}

std::string Replaced(std::string Text, const std::string& From, const std::string& To) {
    const auto At = Text.find(From);
    EXPECT_NE(At, std::string::npos) << From;
    return At == std::string::npos ? Text : Text.replace(At, From.size(), To);
}

// Text without its member Name (a string, not the first member).
std::string Without(std::string Text, const std::string& Name) {
    const auto From = Text.find(",\"" + Name + "\":\"");
    EXPECT_NE(From, std::string::npos) << Name;
    const auto To = Text.find('"', From + Name.size() + 5);
    return Text.erase(From, To + 1 - From);
}

// A checkpoint as the program of an earlier version wrote it: without the later members.
std::string AsVersion(const std::string& Text, int Version) {
    std::string Old = Replaced(Text, "\"version\":3", "\"version\":" + std::to_string(Version));
    Old = Without(Without(Old, "digest"), "quenlor");
    return Version < 2 ? Without(Old, "fingerprint") : Old;
}

} // namespace

TEST(CheckpointIntegrity, EditsAndCountsThatDisagreeAreRefusedByName) {
    const TCheckpoint Good = CheckpointAfter(47); // index 7, generation 2
    const std::string Text = CheckpointToJson(Good);
    std::string Error;
    ASSERT_TRUE(CheckpointFromJson(Text, Error)) << Error;
    ASSERT_EQ(Text.find("{\"format\":\"quenlor-checkpoint\",\"version\":3,\"quenlor\":\"" +
                        std::string(Quenlor::Version) + "\",\"fingerprint\":\""),
              0u);

    TCheckpoint Gene = Good;
    Gene.Genes[5][3] += 0.25;
    TCheckpoint Fitness = Good;
    Fitness.Fitness[0] = Fitness.Fitness[0] == 4 ? 3 : 4;
    TCheckpoint Seed = Good;
    ++Seed.RandSeed;
    // Each edited part under the fingerprint of the unedited checkpoint.
    const std::string Stamp = "\"fingerprint\":\"";
    const auto At = Text.find(Stamp) + Stamp.size();
    auto Stamped = [&](const TCheckpoint& C) {
        std::string T = CheckpointToJson(C);
        return T.replace(At, 16, Text.substr(At, 16));
    };
    const std::vector<std::tuple<std::string, std::string, std::string>> Cases = {
        {"one gene", Stamped(Gene), "\"fingerprint\""},
        {"one fitness", Stamped(Fitness), "\"fingerprint\""},
        {"random seed", Stamped(Seed), "\"fingerprint\""},
        {"fingerprint itself", Replaced(Text, Stamp, Stamp + "0"), "\"fingerprint\""},
        {"no fingerprint", Replaced(Text, Stamp + Text.substr(At, 16) + "\",", ""),
         "missing \"fingerprint\""},
        {"index beside ticks", Replaced(Text, "\"index\":7", "\"index\":19"), "\"index\" 19"},
        {"generations beside ticks",
         Replaced(Text, "\"generationCount\":2", "\"generationCount\":3"), "\"generationCount\" 3"},
        {"ticks beside both", Replaced(Text, "\"ticks\":47", "\"ticks\":1000"), "\"ticks\" 1000"},
    };
    for (const auto& [Name, Bad, Named] : Cases) {
        EXPECT_FALSE(CheckpointFromJson(Bad, Error)) << Name;
        EXPECT_NE(Error.find(Named), std::string::npos) << Name << ": " << Error;
    }

    // The same from the command line: one line naming the file, nothing run.
    const std::string Path = Temp("edited.ckpt");
    WriteAll(Path, Stamped(Gene));
    const TOutcome O = RunProgram({"--resume", Path, "--ticks", "10"});
    EXPECT_EQ(O.Status, 2);
    EXPECT_TRUE(O.Out.empty());
    EXPECT_EQ(Lines(O.Err).size(), 1u) << O.Err;
    EXPECT_NE(O.Err.find("fingerprint"), std::string::npos) << O.Err;
}

TEST(CheckpointIntegrity, EarlierVersionsStillResume) {
    const TCheckpoint Good = CheckpointAfter(47);
    for (const int Version : {1, 2}) {
        const std::string Text = AsVersion(CheckpointToJson(Good), Version);
        std::string Error;
        const auto C = CheckpointFromJson(Text, Error);
        ASSERT_TRUE(C) << Version << ": " << Error;
        EXPECT_EQ(C->Version, Version);
        EXPECT_EQ(CheckpointToJson(*C), CheckpointToJson(Good)); // saved again as the newest

        // Their counts must still agree.
        EXPECT_FALSE(CheckpointFromJson(Replaced(Text, "\"index\":7", "\"index\":8"), Error));
    }
}

// C's members under the stamps (fingerprint, digest) of Good.
std::string UnderStampsOf(const TCheckpoint& Good, const TCheckpoint& C) {
    const std::string Stamps = CheckpointToJson(Good);
    const std::string Body = CheckpointToJson(C);
    const std::string First = ",\"initialSeed\"";
    return Stamps.substr(0, Stamps.find(First)) + Body.substr(Body.find(First));
}

TEST(CheckpointIntegrity, TheDigestCatchesAnEditOfAnyMemberTheCourseOrReportReads) {
    const TCheckpoint Good = CheckpointAfter(47); // index 7, generation 2
    // Each edit keeps the counts agreeing and leaves the networks and the random seed, which
    // the fingerprint covers, as they were.
    const std::vector<std::pair<std::string, void (*)(TCheckpoint&)>> Edits = {
        {"total", [](TCheckpoint& C) { C.TotalFitness = 79; }},
        {"ticks", [](TCheckpoint& C) { C.Ticks += 20, ++C.GenerationCount; }},
        {"initial seed", [](TCheckpoint& C) { ++C.InitialSeed; }},
        {"colour", [](TCheckpoint& C) { C.Colors[0] = C.Colors[0] == clBlue ? clRed : clBlue; }},
        {"randomize", [](TCheckpoint& C) { C.RandomizeEvery = 3; }},
        {"perfect only", [](TCheckpoint& C) { C.PerfectOnly = !C.PerfectOnly; }},
        {"mutation rate", [](TCheckpoint& C) { C.Cycle.MutationRate = 0.5; }},
    };
    for (const auto& [Name, Edit] : Edits) {
        TCheckpoint C = Good;
        Edit(C);
        const std::string Edited = UnderStampsOf(Good, C);
        std::string Error;
        EXPECT_FALSE(CheckpointFromJson(Edited, Error)) << Name;
        EXPECT_NE(Error.find("\"digest\" is \""), std::string::npos) << Name << ": " << Error;
        // Version 2 had no digest: there the same edit goes unseen.
        EXPECT_TRUE(CheckpointFromJson(AsVersion(Edited, 2), Error)) << Name << ": " << Error;
    }
    // The build that wrote it is not covered: any build's checkpoint resumes.
    const std::string Text = CheckpointToJson(Good);
    std::string Error;
    EXPECT_TRUE(CheckpointFromJson(
        Replaced(Text, "\"quenlor\":\"" + std::string(Quenlor::Version), "\"quenlor\":\"9.9.9"),
        Error))
        << Error;
}

TEST(CheckpointIntegrity, AnEarlierVersionWithTheMembersOfALaterOneIsRefused) {
    const TCheckpoint Good = CheckpointAfter(47);
    TCheckpoint Edited = Good;
    Edited.Genes[2][1] = 1.5;
    // Edited genes under the good file's stamps, the version lowered to skip their checks.
    const std::string Forged = UnderStampsOf(Good, Edited);
    const std::string As1 = Replaced(Forged, "\"version\":3", "\"version\":1");
    const std::string As2 = Replaced(Forged, "\"version\":3", "\"version\":2");
    const std::vector<std::tuple<std::string, std::string>> Cases = {
        {As1, "\"fingerprint\" came with checkpoint version 2 but the file says version 1"},
        {Without(Without(As1, "quenlor"), "digest"), "\"fingerprint\" came with checkpoint "
                                                     "version 2 but the file says version 1"},
        {Without(As2, "quenlor"),
         "\"digest\" came with checkpoint version 3 but the file says version 2"},
        {Without(As2, "digest"),
         "\"quenlor\" came with checkpoint version 3 but the file says version 2"},
        {Forged, "\"fingerprint\" is \""},
    };
    for (const auto& [Text, Named] : Cases) {
        std::string Error;
        EXPECT_FALSE(CheckpointFromJson(Text, Error)) << Named;
        EXPECT_NE(Error.find(Named), std::string::npos) << Named << ": " << Error;
    }
}

TEST(CheckpointIntegrity, MoreThanTheDeclaredShapeIsRefusedWhileReadWithLittleMemory) {
    const std::string Text = CheckpointToJson(CheckpointAfter(47));
    // Values that no checkpoint of 20 networks of 29 genes holds: a member of its own, or
    // networks too many; and more than any checkpoint holds (some 8 MB).
    auto Zeros = [](int Count) {
        std::string Junk = ",\"junk\":[0";
        for (int I = 1; I < Count; ++I)
            Junk += ",0";
        return Junk + ']';
    };
    const std::string Net = Text.substr(Text.find("{\"fitness\""),
                                        Text.find(",\n{\"fitness\"") - Text.find("{\"fitness\""));
    std::string Nets;
    for (int I = 0; I < 5000; ++I)
        Nets += ",\n" + Net;
    const std::string Shape = "more than a checkpoint of 20 networks of 29 genes can (704)";
    const std::vector<std::tuple<std::string, std::string, std::string>> Cases = {
        {"junk member", Replaced(Text, ",\"perfectOnly\"", Zeros(500000) + ",\"perfectOnly\""),
         Shape},
        {"networks", Replaced(Text, "]}]}", "]}" + Nets + "]}"), Shape},
        {"huge", Replaced(Text, ",\"perfectOnly\"", Zeros(4000000) + ",\"perfectOnly\""),
         "holds more than 1103064 JSON values, more than a checkpoint of the largest settings can"},
    };
    for (const auto& [Name, Bad, Said] : Cases) {
        std::string Error;
        ResetPeakLiveBytes();
        const std::int64_t Before = LiveBytes();
        EXPECT_FALSE(CheckpointFromJson(Bad, Error)) << Name;
        EXPECT_EQ(Error.rfind("holds ", 0), 0u) << Name << ": " << Error;
        EXPECT_NE(Error.find(Said), std::string::npos) << Name << ": " << Error;
        // Nothing of the surplus is kept: far less than the file's own size.
        EXPECT_LT(PeakLiveBytes() - Before, static_cast<std::int64_t>(Bad.size() / 4)) << Name;
    }

    // A whole checkpoint of the largest shape reads within a small multiple of its size.
    TEvaluationCycle Largest(3, TCycleSettings{MaxPopulation, MaxHidden});
    const std::string Big = CheckpointToJson(CaptureCheckpoint(Largest, std::nullopt, false));
    std::string Error;
    ResetPeakLiveBytes();
    const std::int64_t Before = LiveBytes();
    const auto C = CheckpointFromJson(Big, Error);
    ASSERT_TRUE(C) << Error;
    const std::int64_t Peak = PeakLiveBytes() - Before;
    EXPECT_LT(Peak, static_cast<std::int64_t>(5 * Big.size()))
        << Peak << " bytes for a file of " << Big.size();
}

TEST(CheckpointIntegrity, TheMostGenerationsEndTheRunWithASavedStateThatReadsBack) {
    // Two generations short of the limit, in the middle of a generation.
    TCheckpoint Near = CheckpointAfter(45);
    Near.GenerationCount = MostGenerations - 1;
    Near.Ticks = static_cast<std::uint64_t>(MostGenerations - 1) * PopulationSize + 5;
    const std::string Path = Temp("near-limit.ckpt");
    const std::string AtLimit = Temp("at-limit.ckpt");
    WriteAll(Path, CheckpointToJson(Near));

    // 14 ticks to the turnover into the last generation, 20 in it, then no more.
    const TOutcome O =
        RunProgram({"--resume", Path, "--ticks", "100", "--trace", "--save", AtLimit});
    EXPECT_EQ(O.Status, 1);
    ASSERT_EQ(Lines(O.Err).size(), 1u) << O.Err;
    EXPECT_NE(O.Err.find("2147483647"), std::string::npos) << O.Err;
    const auto L = Lines(O.Out);
    ASSERT_EQ(L.size(), 1u + 34 + 1 + 1); // header, ticks, turnover, end
    EXPECT_EQ(L.back(),
              "{\"end\":\"generation limit\",\"ticks\":" + std::to_string(MostTicks) + "}");
    EXPECT_EQ(L[15].rfind("{\"generation\":2147483647,", 0), 0u) << L[15];

    std::string Error;
    const auto Saved = CheckpointFromJson(ReadAll(AtLimit), Error);
    ASSERT_TRUE(Saved) << Error;
    EXPECT_EQ(Saved->Ticks, MostTicks);
    EXPECT_EQ(Saved->GenerationCount, MostGenerations);
    EXPECT_EQ(Saved->Tag, PopulationSize - 1);

    // Going on from there says why it cannot; the summary shows no wrapped count.
    const TOutcome Again = RunProgram({"--resume", AtLimit});
    EXPECT_EQ(Again.Status, 1);
    ASSERT_EQ(Lines(Again.Err).size(), 1u) << Again.Err;
    EXPECT_NE(Again.Err.find("most generations"), std::string::npos) << Again.Err;
    EXPECT_NE(Again.Out.find("\"generations\":2147483647,"), std::string::npos) << Again.Out;
}

TEST(CheckpointIntegrity, TheReadmeExampleHolds) {
    // The commands exactly as the README gives them, in a folder of their own.
    const std::string Dir = Temp("readme");
    ASSERT_EQ(std::system(("mkdir -p '" + Dir + "'").c_str()), 0);
    const std::string Checkpoint = Dir + "/run.ckpt";
    const std::vector<std::string> Course = {"--seed", "7", "--colors", "red,blue,green,olive",
                                             "--perfect-only"};
    auto With = [&Course](std::vector<std::string> More) {
        auto Args = Course;
        Args.insert(Args.end(), More.begin(), More.end());
        return Args;
    };
    const TOutcome First = RunProgram(With({"--ticks", "5000", "--trace", "--save", Checkpoint}));
    ASSERT_EQ(First.Status, 0) << First.Err;
    const TOutcome Rest =
        RunProgram({"--resume", Checkpoint, "--ticks", "10000", "--trace", "--save", Checkpoint});
    ASSERT_EQ(Rest.Status, 0) << Rest.Err;
    const TOutcome Whole = RunProgram(With({"--ticks", "15000", "--trace"}));
    ASSERT_EQ(Whole.Status, 0) << Whole.Err;

    // The claim: the first trace less its end line, then the second less its header, is the
    // trace of the one long run, which ran all its ticks.
    auto Joined = Lines(First.Out);
    ASSERT_EQ(Joined.back(), "{\"end\":\"tick limit\",\"ticks\":5000}");
    Joined.pop_back();
    const auto More = Lines(Rest.Out);
    ASSERT_FALSE(More.empty());
    Joined.insert(Joined.end(), More.begin() + 1, More.end());
    const auto Expected = Lines(Whole.Out);
    EXPECT_EQ(Expected.back(), "{\"end\":\"tick limit\",\"ticks\":15000}");
    EXPECT_TRUE(Joined == Expected) << "the joined traces differ from the one long run";
    std::string Error;
    const auto Saved = CheckpointFromJson(ReadAll(Checkpoint), Error);
    ASSERT_TRUE(Saved) << Error;
    EXPECT_EQ(Saved->Ticks, 15000u);
}
