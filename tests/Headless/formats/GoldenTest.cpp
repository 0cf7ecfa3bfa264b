// Runs recorded before any speed or layout work, with every network's genes at each turnover:
// every later build must give them again line for line.
#include "ProgramRunner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

class GoldenTrace : public testing::TestWithParam<const char*> {};

TEST_P(GoldenTrace, VerifiesLineForLine) {
    const auto Result = RunProgram({"--verify", Fixtures + "/" + GetParam()});
    EXPECT_EQ(Result.Status, 0) << Result.Out << Result.Err;
    EXPECT_EQ(Result.Out.rfind("identical: ", 0), 0u) << Result.Out;
}

// A solution stop; a long run; colours randomised every generation and perfect-only; every
// third generation.
INSTANTIATE_TEST_SUITE_P(Recorded, GoldenTrace,
                         testing::Values("seed1-stop.jsonl", "seed7-long.jsonl",
                                         "seed1001-perfect-randomize.jsonl",
                                         "seed42-randomize3.jsonl",
                                         // Written with format version 2: other settings and a
                                         // solution stop; perfect-only, randomised, tick limit.
                                         "v2-seed3-settings-stop.jsonl",
                                         "v2-seed8-perfect-end.jsonl",
                                         // Version 3 names the build that wrote it: other
                                         // settings, every network's genes, a solution stop.
                                         "v3-seed6-settings-weights.jsonl"));

// A checkpoint, the ticks its run went on for, and the trace of that resumed run as written then.
struct TResumed {
    const char* Checkpoint;
    const char* Ticks;
    const char* Trace;
};

class GoldenCheckpoint : public testing::TestWithParam<TResumed> {};

TEST_P(GoldenCheckpoint, ResumesToTheRecordedTrace) {
    const TResumed& Case = GetParam();
    const auto Result = RunProgram({"--resume", Fixtures + "/" + Case.Checkpoint, "--ticks",
                                    Case.Ticks, "--trace", "--weights"});
    ASSERT_EQ(Result.Status, 0) << Result.Err;
    EXPECT_TRUE(Result.Out == AsThisBuildWrites(ReadAll(Fixtures + "/" + Case.Trace)))
        << "the resumed trace differs from tests/fixtures/" << Case.Trace;
}

// Format version 1; version 2; version 3, with its digest.
INSTANTIATE_TEST_SUITE_P(
    Recorded, GoldenCheckpoint,
    testing::Values(TResumed{"seed5-at700.ckpt", "1300", "seed5-resumed.jsonl"},
                    TResumed{"v2-seed9-at500.ckpt", "700", "v2-seed9-resumed.jsonl"},
                    TResumed{"v3-seed12-at300.ckpt", "400", "v3-seed12-resumed.jsonl"}));

} // namespace

// The checkpoint a run writes, byte for byte: the run that the version 3 checkpoint above came
// from, saved again by this build.
TEST(GoldenCheckpointFile, ARunSavesTheRecordedBytes) {
    const std::string Saved = testing::TempDir() + "golden-seed12-at300.ckpt";
    const auto Result = RunProgram({"--seed", "12", "--ticks", "300", "--colors",
                                    "Blue,Green,Green,Red", "--randomize-every", "2",
                                    "--perfect-only", "--population", "12", "--save", Saved});
    ASSERT_EQ(Result.Status, 0) << Result.Err;
    EXPECT_TRUE(ReadAll(Saved) == AsThisBuildWrites(ReadAll(Fixtures + "/v3-seed12-at300.ckpt")))
        << "the checkpoint differs from tests/fixtures/v3-seed12-at300.ckpt";
    std::remove(Saved.c_str());
}
