// Runs the built quenlor-run as a user would and reads what it prints.
#include "EvaluationCycle.h"
#include "Options.h"

#include <gtest/gtest.h>

#include "ProgramRunner.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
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
    // Each refusal is one line on stderr that names the problem, and nothing on stdout.
    const std::string Seeds = "is not a whole number from 0 to 4294967295";
    const std::vector<std::pair<std::vector<std::string>, std::string>> Cases = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"-x"}, "unknown option '-x'"},
        {{"stray"}, "unexpected argument 'stray'"},
        {{"--seed", "1", "2"}, "unexpected argument '2'"},
        {{"--seed"}, "--seed needs a value"},
        {{"--seed="}, "--seed needs a value"},
        {{"--seed=", "5"}, "--seed needs a value"},
        {{"--seed", "abc"}, "--seed: 'abc' " + Seeds},
        {{"--seed", "-1"}, "--seed: '-1' " + Seeds},
        {{"--seed", "+1"}, "--seed: '+1' " + Seeds},
        {{"--seed", " 1"}, "--seed: ' 1' " + Seeds},
        {{"--seed", "4294967296"}, "--seed: '4294967296' " + Seeds},
        {{"--seed", "99999999999999999999999"}, "--seed: '99999999999999999999999' " + Seeds},
        {{"--seed", "12x"}, "--seed: '12x' " + Seeds},
        {{"--seed", "0x10"}, "--seed: '0x10' " + Seeds}, // no hexadecimal
        {{"--seed", "1e3"}, "--seed: '1e3' " + Seeds},
        {{"--seed", "1\n2"}, "--seed: '1\\n2' " + Seeds},
        {{"--seed", "1\n--ticks 5"}, "--seed: '1\\n--ticks 5' " + Seeds},
        {{"--seed", "7\x01"}, "--seed: '7\\x01' " + Seeds},
        {{"--seed", "\xE2\x80\xAE"
                    "9"},
         "--seed: '\\u{202E}9' " + Seeds},
        {{"--seed", "\xFF"}, "--seed: '\\xFF' " + Seeds},
        {{"--seed", "1", "--seed", "2"}, "--seed is given more than once"},
        {{"--seed", "1", "--seed=1"}, "--seed is given more than once"},
        {{"--trace", "--trace"}, "--trace is given more than once"},
        {{"--ticks", "0"}, "--ticks: '0' is not a whole number from 1 to 1000000000000000000"},
        {{"--ticks", ""}, "--ticks: '' is not a whole number from 1 to 1000000000000000000"},
        {{"--ticks", "1000000000000000001"},
         "--ticks: '1000000000000000001' is not a whole number from 1 to 1000000000000000000"},
        {{"--colors", "Red,Red,Red,Pink"},
         "--colors: 'Pink' is not a colour (Red, Violet, Blue, Green, Yellow, Olive)"},
        {{"--colors", "Red,Red,Red"}, "--colors: 'Red,Red,Red' does not name four colours A,B,C,D"},
        {{"--colors", "Red,Red,Red,Red,Red"},
         "--colors: 'Red,Red,Red,Red,Red' does not name four colours A,B,C,D"},
        {{"--randomize-every", "0"},
         "--randomize-every: '0' is not a whole number from 1 to 2147483647"},
        {{"--randomize-every", "2147483648"},
         "--randomize-every: '2147483648' is not a whole number from 1 to 2147483647"},
        {{"--weights"}, "--weights needs --trace"},
        {{"--trace=yes"}, "--trace takes no value"},
        {{"--trace=true"}, "--trace takes no value"},
        {{"--save", ""}, "--save needs a file name"},
        {{"--resume", "c.json", "--seed", "3"},
         "--resume excludes --seed: the checkpoint gives the seed, the colours and the options"},
        {{"--resume", "c.json", "--perfect-only"},
         "--resume excludes --perfect-only: the checkpoint gives the seed, the colours and the "
         "options"},
        {{"--resume", "c.json", "--verify", "t.jsonl"},
         "--verify excludes --resume: the trace gives everything"},
        {{"--verify", "t.jsonl", "--ticks", "5"},
         "--verify excludes --ticks: the trace gives everything"},
        {{"--replay", "s.jsonl", "--verify", "t.jsonl"},
         "--verify excludes --replay: the trace gives everything"},
        {{"--replay", "s.jsonl", "--trace"},
         "--replay excludes --trace: the session gives everything"},
        {{"--study", "5", "--seed", "1"},
         "--study excludes --seed: a study takes its seeds from --seed-from and writes only its "
         "summary, --csv and --plot"},
        {{"--study", "5", "--save", "c.json"},
         "--study excludes --save: a study takes its seeds from --seed-from and writes only its "
         "summary, --csv and --plot"},
        {{"--study", "0"}, "--study: '0' is not a whole number from 1 to 1000000000"},
        {{"--study", "2", "--seed-from", "4294967295"},
         "--study: the seeds from --seed-from 4294967295 on would pass 4294967295"},
        {{"--jobs", "2"}, "--jobs needs --study"},
        {{"--study", "2", "--jobs", "0"}, "--jobs: '0' is not a whole number from 1 to 1024"},
        {{"--csv", "r.csv"}, "--csv needs --study"},
        {{"--study", "2", "--csv", "x", "--plot", "x"}, "--csv and --plot name the same file 'x'"},
        {{"--study", "2", "--csv", "x", "--plot", "./x"},
         "--csv and --plot name the same file 'x'"},
        {{"--study", "2", "--csv", "/tmp/../tmp/x", "--plot", "/tmp/x"},
         "--csv and --plot name the same file '/tmp/../tmp/x'"},
        {{"--help", "--bogus"}, "unknown option '--bogus'"},
        {{"-h", "--help"}, "--help is given more than once"},
    };
    for (const auto& [Args, Message] : Cases) {
        const TOutcome O = RunProgram(Args);
        EXPECT_EQ(O.Status, 2) << Args[0];
        EXPECT_TRUE(O.Out.empty()) << Args[0];
        EXPECT_EQ(O.Err, "quenlor-run: " + Message + " (see --help)\n") << Args[0];
    }
}

TEST(Runner, WholeNumbersArePlainDecimal) {
    // A leading zero does not make octal: 010 is ten; the largest seed is taken.
    EXPECT_EQ(RunProgram({"--seed", "010", "--ticks", "1"}).Out,
              RunProgram({"--seed", "10", "--ticks", "1"}).Out);
    const TOutcome Largest = RunProgram({"--seed", "4294967295", "--ticks", "1"});
    EXPECT_EQ(Largest.Status, 0);
    EXPECT_EQ(Largest.Out.rfind("{\"seed\":4294967295,", 0), 0u) << Largest.Out;
}

TEST(Runner, HelpGivesEveryOptionWithItsRange) {
    const std::string Usage = MainUnit::RunUsage();
    for (const std::string& Line : Lines(Usage))
        EXPECT_LE(Line.size(), 80u) << Line;
    std::string Flat; // the option texts unwrapped
    for (const std::string& Line : Lines(Usage))
        Flat += (Line.starts_with(std::string(24, ' ')) ? Line.substr(23) : "\n" + Line);
    for (const char* Text :
         {"\n  --seed N              seed of the random source", "; N from 0 to 4294967295\n",
          "; N from 1 to 1000000000000000000\n", "; K from 1 to 2147483647\n",
          "\n  --weights             ", "; only with --trace\n",
          "; RUNS from 1 to 1000000000; not with --seed, --trace, --weights, --save or --resume\n",
          "; J from 1 to 1024; only with --study\n",
          "; S from 0 to 4294967295; only with --study\n", "\n  --csv FILE ",
          "\n  --plot FILE.svg ", "first line that differs (exit 1); with no other option\n",
          "each of Red, Violet, Blue, Green, Yellow or Olive, in any letter case\n",
          "\n  -h, --help            show this text"})
        EXPECT_NE(Flat.find(Text), std::string::npos) << Text << "\n" << Flat;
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

// Standard output that takes nothing (a full disk) is a failure said in one line, whatever the
// command printed.
TEST(Runner, FullStandardOutputIsAFailure) {
    const std::string Session = TestFolder() + "/full-stdout.jsonl";
    WriteAll(Session, "{\"format\":\"quenlor-session\",\"version\":1,\"seed\":5}\n"
                      "{\"tick\":0,\"action\":\"start\"}\n"
                      "{\"tick\":30,\"action\":\"stop\"}\n"
                      "{\"tick\":30,\"action\":\"close\"}\n");
    const std::vector<std::vector<std::string>> Cases = {
        {"--help"},
        {"--verify", QUENLOR_FIXTURES_DIR "/seed1-stop.jsonl"},
        {"--replay", Session},
        {"--study", "3", "--ticks", "50"},
        {"--seed", "1"},
        {"--seed", "1", "--trace"},
    };
    for (const auto& Args : Cases) {
        const TOutcome O = RunProgram(Args, {"", "/dev/full"});
        EXPECT_EQ(O.Status, 1) << Args[0] << " " << O.Err;
        EXPECT_EQ(Lines(O.Err).size(), 1u) << Args[0] << ": " << O.Err;
        EXPECT_NE(O.Err.find("could not write the output"), std::string::npos) << O.Err;
    }
}

// A checkpoint that cannot be written is refused before the run, with the status of every
// refusal; one that fails at the end is a failure after running.
TEST(Runner, SaveIsCheckedBeforeTheRunAndReportedAfter) {
    const std::string Dir = TestFolder();
    WriteAll(Dir + "/save-plain", "a file");
    const struct {
        std::vector<std::string> Args;
        std::string Before; // shell commands first
        int Status;
        std::string Says;
    } Cases[] = {
        {{"--seed", "1", "--save", Dir + "/" + std::string(300, 's') + ".ckpt"},
         "",
         2,
         "longer than the file system allows"},
        {{"--seed", "1", "--save", Dir + "/save-plain/run.ckpt"}, "", 2, "Not a directory"},
        {{"--seed", "1", "--save", Dir}, "", 2, "is a folder"},
        {{"--seed", "1", "--save", "/dev/full"}, "", 2, "No space left on device"},
        // A file size limit stands in for a full disk.
        {{"--seed", "1", "--save", Dir + "/limited.ckpt"},
         "trap '' XFSZ; ulimit -f 4",
         1,
         "limited.ckpt: write failed: File too large"},
    };
    for (const auto& Case : Cases) {
        const TOutcome O = RunProgram(Case.Args, {Case.Before, ""});
        EXPECT_EQ(O.Status, Case.Status) << Case.Args.back() << ": " << O.Err;
        EXPECT_EQ(Lines(O.Err).size(), 1u) << O.Err;
        EXPECT_NE(O.Err.find(Case.Says), std::string::npos) << O.Err;
        if (Case.Status == 2) {
            EXPECT_TRUE(O.Out.empty()) << O.Out;
        }
    }
    EXPECT_EQ(ReadAll(Dir + "/limited.ckpt"), "");
}

// A study whose files fail at the end still prints its summary, names each file that failed,
// and leaves no temporary file.
TEST(Runner, StudyFilesThatFailAtTheEndKeepTheSummary) {
    const std::string Dir = TestFolder() + "/end-fail";
    std::system(("rm -rf '" + Dir + "' && mkdir '" + Dir + "'").c_str());
    const struct {
        std::vector<std::string> Files; // --csv, --plot
        std::vector<std::string> Failed;
    } Cases[] = {
        {{"--csv", Dir + "/runs.csv"}, {"runs.csv"}},
        {{"--plot", Dir + "/runs.svg"}, {"runs.svg"}},
        {{"--csv", Dir + "/both.csv", "--plot", Dir + "/both.svg"}, {"both.csv", "both.svg"}},
    };
    for (const auto& Case : Cases) {
        std::vector<std::string> Args = {"--study", "200", "--ticks", "2000"};
        Args.insert(Args.end(), Case.Files.begin(), Case.Files.end());
        const TOutcome O = RunProgram(Args, {"trap '' XFSZ; ulimit -f 4", ""});
        EXPECT_EQ(O.Status, 1) << O.Err;
        EXPECT_EQ(O.Out.rfind("{\"runs\":200,", 0), 0u) << O.Out;
        ASSERT_EQ(Lines(O.Err).size(), Case.Failed.size()) << O.Err;
        for (std::size_t I = 0; I < Case.Failed.size(); ++I)
            EXPECT_NE(Lines(O.Err)[I].find(Case.Failed[I] + ": write failed: File too large"),
                      std::string::npos)
                << O.Err;
    }
    EXPECT_EQ(std::system(("test -z \"$(ls -A '" + Dir + "')\"").c_str()), 0)
        << "files left in " << Dir;
}

// An interrupted study removes the temporary file of its CSV and ends by the signal.
TEST(Runner, InterruptedStudyLeavesNoTemporaryFile) {
    const std::string Dir = TestFolder() + "/interrupted";
    std::system(("rm -rf '" + Dir + "' && mkdir '" + Dir + "'").c_str());
    const pid_t Child = ::fork();
    if (Child == 0) {
        const int Null = ::open("/dev/null", O_RDWR);
        ::dup2(Null, STDOUT_FILENO);
        ::dup2(Null, STDERR_FILENO);
        const std::string Csv = Dir + "/runs.csv";
        ::execl(QUENLOR_RUN_PATH, QUENLOR_RUN_PATH, "--study", "1000000000", "--ticks", "100",
                "--csv", Csv.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const std::string Mark = ".quenlor-" + std::to_string(Child) + "-";
    bool Seen = false;
    for (int Try = 0; Try < 1000 && !Seen; ++Try) {
        Seen = std::system(("ls -A '" + Dir + "' | grep -q '^" + Mark + "'").c_str()) == 0;
        if (!Seen)
            ::usleep(10000);
    }
    EXPECT_TRUE(Seen) << "no " << Mark << "* appeared";
    ::kill(Child, SIGINT);
    int Status = 0;
    ::waitpid(Child, &Status, 0);
    EXPECT_TRUE(WIFSIGNALED(Status) && WTERMSIG(Status) == SIGINT) << Status;
    EXPECT_EQ(std::system(("test -z \"$(ls -A '" + Dir + "')\"").c_str()), 0)
        << "files left in " << Dir;
}
