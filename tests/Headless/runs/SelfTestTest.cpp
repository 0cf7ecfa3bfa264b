// The self-test passes here, reports a fault in any one family as that family alone, and catches
// an x87 that rounds to doubles and a changed rounding mode where the library would not set its
// own.
#include "runs/SelfTest.h"

#include "Quenlor/FloatSettings.h"
#include "Quenlor/Kernels.h"

#include <Quenlor/Random.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <fpu_control.h>
#endif

using namespace Headless::Runs;

TEST(SelfTest, ThisBuildGivesTheRecordedDigests) {
    // The process-wide source must not reach any family: a program that drew from it before
    // (the window, a Python session) still gives the same digests.
    Quenlor::SetRandSeed(987654321);
    const std::vector<TSelfTestDigest> Got = SelfTestDigests();
    const auto Recorded = RecordedSelfTestDigests();
    ASSERT_EQ(Got.size(), Recorded.size()) << "record the table again (--print-digests)";
    for (std::size_t I = 0; I < Got.size(); ++I) {
        EXPECT_EQ(Got[I].Family, Recorded[I].Family);
        EXPECT_EQ(Got[I].Digest, Recorded[I].Digest) << Got[I].Family;
    }
    EXPECT_TRUE(SelfTestDifferences().empty());
    EXPECT_EQ(SelfTestReport({}),
              "kernel: " + std::string(Quenlor::Detail::KernelName(Quenlor::Detail::Kernel())) +
                  "\nthis machine gives Quenlor's results\n");
}

TEST(SelfTest, OneFlippedBitInAnyFamilyChangesItsDigest) {
    for (const TSelfTestDigest& R : RecordedSelfTestDigests()) {
        EXPECT_NE(SelfTestDigest(R.Family, {R.Family}), R.Digest) << R.Family;
        // A fault planted elsewhere leaves the family as it is.
        EXPECT_EQ(SelfTestDigest(R.Family, {"no such family"}), R.Digest) << R.Family;
    }
    EXPECT_THROW(SelfTestDigest("no such family"), std::invalid_argument);
}

TEST(SelfTest, AFaultIsReportedAsThatFamilyAlone) {
    Quenlor::SetRandSeed(1);
    const std::string_view Family = "evolve-logistic-tournament";
    const std::vector<TSelfTestDifference> Differences = SelfTestDifferences({Family});
    ASSERT_EQ(Differences.size(), 1u);
    EXPECT_EQ(Differences[0].Family, Family);
    EXPECT_EQ(Differences[0].Expected, SelfTestDigest(Family));
    EXPECT_NE(Differences[0].Got, Differences[0].Expected);
    EXPECT_EQ(Differences[0].Got, SelfTestDigest(Family, {Family}));

    char Expected[200];
    std::snprintf(Expected, sizeof Expected,
                  "kernel: %s\nevolve-logistic-tournament: expected %016llx, got %016llx\n"
                  "this machine does not give Quenlor's results: 1 of %zu families differ\n",
                  Quenlor::Detail::KernelName(Quenlor::Detail::Kernel()),
                  static_cast<unsigned long long>(Differences[0].Expected),
                  static_cast<unsigned long long>(Differences[0].Got),
                  RecordedSelfTestDigests().size());
    EXPECT_EQ(SelfTestReport(Differences), Expected);
}

// The library sets its own floating-point settings at each entry, so a caller's other settings
// change nothing; without that guard they show as real faults, and the self-test, run in the
// caller's process and settings, must see them. Under the guard the same settings pass.
std::vector<TSelfTestDifference> DifferencesUnder(const std::function<void()>& Set, bool Guarded) {
    std::fenv_t Default;
    std::fegetenv(&Default);
    Quenlor::Detail::GuardFloatSettings = Guarded;
    Set();
    std::vector<TSelfTestDifference> Differences;
    try {
        Differences = SelfTestDifferences();
    } catch (...) {
        std::fesetenv(&Default);
        Quenlor::Detail::GuardFloatSettings = true;
        throw;
    }
    std::fesetenv(&Default);
    Quenlor::Detail::GuardFloatSettings = true;
    return Differences;
}

bool Differs(const std::vector<TSelfTestDifference>& Differences, std::string_view Family) {
    return std::ranges::find(Differences, Family, &TSelfTestDifference::Family) !=
           Differences.end();
}

#if defined(__x86_64__) || defined(__i386__)
// An x87 set to round to 53 bits, as some libraries leave it, rounds the extended sums and the
// logistic's quick steps otherwise. Breeding uses doubles only, so it must not be blamed. The
// scalar kernel is the one that computes on the x87 (the vector kernels' logistic uses none of
// it).
TEST(SelfTest, SeesAnX87ThatRoundsToDoublesWhereTheLibraryWouldNotSetItsOwn) {
    const Quenlor::Detail::TKernel Kernel = Quenlor::Detail::Kernel();
    ASSERT_TRUE(Quenlor::Detail::UseKernel(Quenlor::Detail::TKernel::Scalar));
    const auto ToDoubles = [] {
        fpu_control_t Word;
        _FPU_GETCW(Word);
        Word = (Word & ~_FPU_EXTENDED) | _FPU_DOUBLE;
        _FPU_SETCW(Word);
    };
    const std::vector<TSelfTestDifference> Differences = DifferencesUnder(ToDoubles, false);
    const bool Guarded = DifferencesUnder(ToDoubles, true).empty();
    Quenlor::Detail::UseKernel(Kernel);
    for (const std::string_view Family : {"logistic-edges", "logistic-sweep", "net-4-1-12-logistic",
                                          "net-64-256-256-16-logistic", "net-binary-close-sums"})
        EXPECT_TRUE(Differs(Differences, Family)) << Family;
    for (const std::string_view Family : {"breed-population", "breed-tournament-add-gaussian"})
        EXPECT_FALSE(Differs(Differences, Family)) << Family;
    EXPECT_TRUE(Guarded);
    // Given back: the results are Quenlor's again, on the kernel this machine chose too.
    EXPECT_TRUE(SelfTestDifferences().empty());
}
#endif

TEST(SelfTest, SeesRoundingDownwardWhereTheLibraryWouldNotSetItsOwn) {
    const auto Downward = [] { std::fesetround(FE_DOWNWARD); };
    const std::vector<TSelfTestDifference> Differences = DifferencesUnder(Downward, false);
    for (const std::string_view Family : {"logistic-sweep", "breed-tournament-add-gaussian"})
        EXPECT_TRUE(Differs(Differences, Family)) << Family;
    EXPECT_TRUE(DifferencesUnder(Downward, true).empty());
}

// Overflow and underflow unmasked (as a caller may leave them), inexact and invalid too: the
// self-test's own steps at the ends of the doubles run in the library's settings, trap nowhere
// and give the recorded digests.
TEST(SelfTest, PassesWithEveryExceptionUnmasked) {
    const auto Unmasked = [] {
        std::feclearexcept(FE_ALL_EXCEPT);
        feenableexcept(FE_ALL_EXCEPT);
    };
    EXPECT_TRUE(DifferencesUnder(Unmasked, true).empty());
}
