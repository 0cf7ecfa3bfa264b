// Runs the built quenlor-run as a user would and reads what it prints.
#include "EvaluationCycle.h"

#include <gtest/gtest.h>

#include "ProgramRunner.h"

#include <cstdlib>
#include <string>
#include <vector>

TEST(Runner, HelpNamesEveryOption) {
    const TOutcome O = RunProgram({"--help"});
    EXPECT_EQ(O.Status, 0);
    for (const char* Option : {"--seed", "--ticks", "--colors", "--randomize-every",
                               "--perfect-only", "--trace", "--weights", "--help"})
        EXPECT_NE(O.Out.find(Option), std::string::npos) << Option;
    EXPECT_TRUE(O.Err.empty());
}

TEST(Runner, BadInputIsRefusedWithStatusTwo) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> Cases = {
        {{"--bogus"}, "--bogus"},
        {{"--seed"}, "--seed"},
        {{"--seed", "abc"}, "--seed"},
        {{"--seed", "-1"}, "--seed"},
        {{"--seed", "4294967296"}, "--seed"},
        {{"--seed", "12x"}, "--seed"},
        {{"--ticks", "0"}, "--ticks"},
        {{"--ticks", ""}, "--ticks"},
        {{"--colors", "Red,Red,Red,Pink"}, "Pink"},
        {{"--colors", "Red,Red,Red"}, "--colors"},
        {{"--colors", "Red,Red,Red,Red,Red"}, "--colors"},
        {{"--randomize-every", "0"}, "--randomize-every"},
        {{"--randomize-every", "2147483648"}, "--randomize-every"},
        {{"--weights"}, "--weights"},
        {{"--trace=yes"}, "--trace"},
        {{"stray"}, "stray"},
    };
    for (const auto& [Args, Named] : Cases) {
        const TOutcome O = RunProgram(Args);
        EXPECT_EQ(O.Status, 2) << Args[0];
        EXPECT_TRUE(O.Out.empty()) << Args[0];
        EXPECT_EQ(Lines(O.Err).size(), 1u) << O.Err;
        EXPECT_NE(O.Err.find(Named), std::string::npos) << O.Err;
    }
}

TEST(Runner, SummaryAndTraceTellTheSameRun) {
    const TOutcome Summary = RunProgram({"--seed", "1"});
    ASSERT_EQ(Summary.Status, 0) << Summary.Err;
    EXPECT_EQ(Summary.Out, "{\"seed\":1,\"ticks\":241,\"generations\":12,\"total\":45,"
                           "\"stop\":\"Chromosome2 found a Solution in 12 generations!\"}\n");

    const TOutcome Trace = RunProgram({"--seed=1", "--trace"});
    ASSERT_EQ(Trace.Status, 0);
    const auto L = Lines(Trace.Out);
    ASSERT_EQ(L.size(), 1u + 241 + 12 + 1); // seed, ticks, turnovers, stop
    EXPECT_EQ(L.front(), "{\"format\":\"quenlor-trace\",\"version\":2,\"seed\":1,\"colors\":["
                         "\"Red\",\"Red\",\"Red\",\"Red\"],"
                         "\"randomizeEvery\":null,\"perfectOnly\":false,\"weights\":false}");
    EXPECT_EQ(L.back(), "{\"stop\":\"Chromosome2 found a Solution in 12 generations!\"}");
    EXPECT_EQ(L[1].rfind("{\"tick\":1,\"index\":1,\"guesses\":[\"", 0), 0u) << L[1];
    // The first turnover comes before the 20th tick's own line.
    EXPECT_EQ(L[20].rfind("{\"generation\":1,\"total\":", 0), 0u) << L[20];
    EXPECT_NE(L[20].find("\"colors\":[\"Red\",\"Red\",\"Red\",\"Red\"],\"fingerprint\":\""),
              std::string::npos);
    EXPECT_EQ(L[21].rfind("{\"tick\":20,\"index\":0,", 0), 0u) << L[21];
    EXPECT_EQ(L[L.size() - 2].rfind("{\"tick\":241,\"index\":1,", 0), 0u);
    EXPECT_NE(L[L.size() - 2].find("\"fitness\":4}"), std::string::npos);

    // The same seed gives the same trace; ticks cut the run short.
    EXPECT_EQ(RunProgram({"--trace", "--seed", "1"}).Out, Trace.Out);
    const TOutcome Short = RunProgram({"--seed", "1", "--ticks", "30"});
    EXPECT_EQ(Short.Out, "{\"seed\":1,\"ticks\":30,\"generations\":1,\"total\":1,\"stop\":null}\n");
}

TEST(Runner, ClockSeedIsReportedAndReplays) {
    const TOutcome First = RunProgram({"--ticks", "500", "--colors", "blue,GREEN,olive,Violet"});
    ASSERT_EQ(First.Status, 0);
    const auto Start = First.Out.find("{\"seed\":");
    ASSERT_EQ(Start, 0u);
    const std::string Seed = First.Out.substr(8, First.Out.find(',') - 8);
    const TOutcome Again =
        RunProgram({"--ticks", "500", "--colors", "blue,GREEN,olive,Violet", "--seed", Seed});
    EXPECT_EQ(Again.Out, First.Out);
}

TEST(Runner, WeightsAreTheNetworksAfterTheTurnover) {
    const TOutcome O =
        RunProgram({"--seed", "3", "--trace", "--weights", "--ticks", "20", "--perfect-only"});
    ASSERT_EQ(O.Status, 0);
    const auto L = Lines(O.Out);
    ASSERT_EQ(L.size(), 1u + 20 + 1 + 1); // header, ticks, turnover, end
    const std::string& Turnover = L[20];
    const auto GenesAt = Turnover.find("\"genes\":[[");
    ASSERT_NE(GenesAt, std::string::npos);

    MainUnit::TEvaluationCycle Cycle(3);
    MainUnit::TFixedOptions Options;
    Options.PerfectOnly = true;
    for (int N = 0; N < 20; ++N)
        Cycle.Tick(Options);
    // Read the 20 x 29 numbers back and compare bit for bit.
    const char* P = Turnover.c_str() + GenesAt + 9;
    for (std::size_t I = 0; I < 20; ++I) {
        std::vector<double> W(29);
        Cycle.Nets[I].GetWeights(W);
        ASSERT_EQ(*P, '[');
        ++P;
        for (std::size_t K = 0; K < 29; ++K) {
            char* End = nullptr;
            const double V = std::strtod(P, &End);
            ASSERT_NE(End, P);
            EXPECT_EQ(V, W[K]) << I << "/" << K;
            P = End + 1; // past ',' or ']'
        }
        if (*P == ',')
            ++P;
    }
    EXPECT_EQ(std::string(P), "]}");
}

TEST(Runner, OptionsReachTheTick) {
    // Colours change at generations 2, 4, ... and the trace shows the new ones.
    const TOutcome O = RunProgram(
        {"--seed", "11", "--trace", "--randomize-every", "2", "--ticks", "100", "--perfect-only"});
    ASSERT_EQ(O.Status, 0);
    std::vector<std::string> Colours;
    for (const auto& Line : Lines(O.Out))
        if (Line.starts_with("{\"generation\":"))
            Colours.push_back(Line.substr(Line.find("\"colors\":")));
    ASSERT_EQ(Colours.size(), 5u);
    for (auto& C : Colours)
        C = C.substr(0, C.find(']') + 1);
    EXPECT_EQ(Colours[0], "\"colors\":[\"Red\",\"Red\",\"Red\",\"Red\"]");
    EXPECT_NE(Colours[1], Colours[0]);
    EXPECT_EQ(Colours[2], Colours[1]);
    const auto L = Lines(O.Out);
    ASSERT_GE(L.size(), 2u);
    EXPECT_EQ(L[L.size() - 2].rfind("{\"tick\":100,", 0), 0u); // perfect-only: no stop
    EXPECT_EQ(L.back(), "{\"end\":\"tick limit\",\"ticks\":100}");
}
