// Runs recorded before any speed or layout work, with every network's genes at each turnover:
// every later build must give them again line for line.
#include "ProgramRunner.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string Fixtures = QUENLOR_FIXTURES_DIR;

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

TEST(GoldenCheckpoint, ResumesToTheRecordedTrace) {
    const auto Result = RunProgram(
        {"--resume", Fixtures + "/seed5-at700.ckpt", "--ticks", "1300", "--trace", "--weights"});
    ASSERT_EQ(Result.Status, 0) << Result.Err;
    EXPECT_TRUE(Result.Out == ReadAll(Fixtures + "/seed5-resumed.jsonl"))
        << "the resumed trace differs from tests/fixtures/seed5-resumed.jsonl";
}

// A checkpoint of format version 2 and the trace of its resumed run, as written then.
TEST(GoldenCheckpoint, Version2ResumesToTheRecordedTrace) {
    const auto Result = RunProgram(
        {"--resume", Fixtures + "/v2-seed9-at500.ckpt", "--ticks", "700", "--trace", "--weights"});
    ASSERT_EQ(Result.Status, 0) << Result.Err;
    EXPECT_TRUE(Result.Out == ReadAll(Fixtures + "/v2-seed9-resumed.jsonl"))
        << "the resumed trace differs from tests/fixtures/v2-seed9-resumed.jsonl";
}

// A checkpoint of format version 3, with its digest, and the trace of its resumed run.
TEST(GoldenCheckpoint, Version3ResumesToTheRecordedTrace) {
    const auto Result = RunProgram(
        {"--resume", Fixtures + "/v3-seed12-at300.ckpt", "--ticks", "400", "--trace", "--weights"});
    ASSERT_EQ(Result.Status, 0) << Result.Err;
    EXPECT_TRUE(Result.Out == ReadAll(Fixtures + "/v3-seed12-resumed.jsonl"))
        << "the resumed trace differs from tests/fixtures/v3-seed12-resumed.jsonl";
}

} // namespace
