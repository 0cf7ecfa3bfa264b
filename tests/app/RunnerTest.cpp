// Runs the built quenlor-run as a user would and reads what it prints.
#include "MainUnit/EvaluationCycle.h"
#include "formats/Fingerprint.h"
#include "quenlor-run/Commands.h"
#include "quenlor-run/Options.h"
#include "runs/SelfTest.h"
#include "runs/SettingsRules.h"
#include "runs/Sweep.h"
#include <Quenlor/Version.h>

#include <gtest/gtest.h>

#include "ProgramRunner.h"

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The option reader's verdict on Args, in this process.
App::TRunArgs ReadArgs(const std::vector<std::string>& Args) {
    // The views point into the strings of Args and own nothing, so Args has to live until
    // ParseRunArgs returns. The callers here pass named vectors, or references to table entries,
    // which outlive the call.
    const std::vector<std::string_view> Views(Args.begin(), Args.end());
    return App::ParseRunArgs(Views);
}

} // namespace

// The names come from App::RunOptionNames and the text from the built program, so a name added to
// the list without an entry in the help fails here.
TEST(Runner, HelpNamesEveryOption) {
    const TOutcome O = RunProgram({"--help"});
    EXPECT_EQ(O.Status, 0);
    EXPECT_TRUE(O.Err.empty());
    const std::vector<std::string_view> Names = App::RunOptionNames();
    // The loop below would pass on an empty list without checking anything. This floor makes a
    // list that comes back empty or badly shortened a failure.
    ASSERT_GT(Names.size(), 20u);
    // Each at the start of its entry: "  --name" or "  -h, --name".
    for (const std::string_view Name : Names) {
        // The character after the name matters: with a space or line end required there, "--seed"
        // is not satisfied by the entry of "--seed-from". An entry that opens with a short form,
        // such as "-h, --help", is caught by the third search, which looks for ", " before the
        // name.
        const std::string Entry = "\n  " + std::string(Name);
        EXPECT_TRUE(O.Out.find(Entry + " ") != std::string::npos ||
                    O.Out.find(Entry + "\n") != std::string::npos ||
                    O.Out.find(", " + std::string(Name) + " ") != std::string::npos)
            << Name;
    }
}

TEST(Runner, VersionIsOneLineWithTheProjectVersion) {
    const std::string Expected = "quenlor-run " + std::string(Quenlor::Version) + "\n";
    // Like --help, --version wins over what else is given, even options that exclude others.
    for (const std::vector<std::string>& Args : std::vector<std::vector<std::string>>{
             {"--version"}, {"--seed", "1", "--version"}, {"--verify", "t.jsonl", "--version"}}) {
        // The third list names t.jsonl, which this test does not make. Status 0 and an empty
        // stderr thus also show that the version is said without needing that file.
        const TOutcome O = RunProgram(Args);
        EXPECT_EQ(O.Status, 0) << Args.back();
        EXPECT_EQ(O.Out, Expected);
        EXPECT_TRUE(O.Err.empty()) << O.Err;
    }
}

TEST(Runner, BadInputIsRefused) {
    // Each refusal is one line on stderr that names the problem, and nothing on stdout.
    const std::string Seeds = "is not a whole number from 0 to 4294967295";
    // Each case pairs an argument list with the exact message. Many values sit one step outside a
    // range: 4294967296 is one past the largest seed. Values holding a line break, a control
    // character, U+202E or a byte that is not UTF-8 are expected back in escaped form, which keeps
    // the message on one line. The literal "\xE2\x80\xAE" "9" is split on purpose, because a hex
    // escape takes as many hex digits as follow and would otherwise swallow the 9.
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
         "--resume excludes --seed: the checkpoint gives the seed, the colours, the options and "
         "the settings"},
        {{"--resume", "c.json", "--perfect-only"},
         "--resume excludes --perfect-only: the checkpoint gives the seed, the colours, the "
         "options and the settings"},
        {{"--resume", "c.json", "--hidden", "2"},
         "--resume excludes --hidden: the checkpoint gives the seed, the colours, the options and "
         "the settings"},
        {{"--verify", "t.jsonl", "--mutation-rate", "0"},
         "--verify excludes --mutation-rate: the trace gives everything"},
        {{"--replay", "s.jsonl", "--population", "3"},
         "--replay excludes --population: the session gives everything"},
        {{"--hidden", "0"}, "--hidden: '0' is not a whole number from 1 to 64"},
        {{"--hidden", "2.0"}, "--hidden: '2.0' is not a whole number from 1 to 64"},
        {{"--population", "1001"}, "--population: '1001' is not a whole number from 2 to 1000"},
        {{"--mutation-rate", "1.5"},
         "--mutation-rate: '1.5' is not a number from 0 to 1 in plain decimal"},
        {{"--crossover-rate", "5e-1"},
         "--crossover-rate: '5e-1' is not a number from 0 to 1 in plain decimal"},
        {{"--crossover-rate", ".5"},
         "--crossover-rate: '.5' is not a number from 0 to 1 in plain decimal"},
        {{"--mutation-rate", "0\n1"},
         "--mutation-rate: '0\\n1' is not a number from 0 to 1 in plain decimal"},
        {{"--hidden", "2", "--hidden", "3"}, "--hidden is given more than once"},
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
        {{"--seed", "1", "--save", "--trace"},
         "--save: '--trace' looks like an option, not a file name (for a file of that name, "
         "write './--trace')"},
        {{"--resume=-x"},
         "--resume: '-x' looks like an option, not a file name (for a file of that name, write "
         "'./-x')"},
        {{"--mutation-rate", "1.0000000000000000000000001"},
         "--mutation-rate: '1.0000000000000000000000001' is not a number from 0 to 1 in plain "
         "decimal"},
        {{"--crossover-rate", "0." + std::string(400, '0') + "1"},
         "--crossover-rate: '0." + std::string(400, '0') +
             "1' is too close to 0 to be told from it (give 0, or a larger value)"},
        {{"--study", "2", "--plot", "runs.png"},
         "--plot: 'runs.png' does not end in .svg, but the picture is an SVG file"},
        {{"--plot", "r.svg"}, "--plot needs --study or --report"},
        {{"--report"}, "--report needs a value"},
        {{"--report", "a.csv", "--study", "3"},
         "--report excludes --study: a report takes everything from its CSV files"},
        {{"--report", "a.csv", "b.csv", "--seed", "3"},
         "--report excludes --seed: a report takes everything from its CSV files"},
        {{"--report", "a.csv", "-x"}, "unknown option '-x'"},
        {{"--help", "--bogus"}, "unknown option '--bogus'"},
        {{"-h", "--help"}, "--help is given more than once"},
        {{"--version", "--version"}, "--version is given more than once"},
        {{"--version=1"}, "--version takes no value"},
        {{"--self-test", "--seed", "1"},
         "--self-test excludes --seed: the self-test's cases are fixed"},
        {{"--print-digests", "--self-test"},
         "--self-test excludes --print-digests: the self-test's cases are fixed"},
        {{"--self-test=yes"}, "--self-test takes no value"},
    };
    // These cases go through the reader in this process, without starting the program for each.
    // Only the message is compared here; status and streams are checked on a few of them below.
    for (const auto& [Args, Message] : Cases)
        EXPECT_EQ(ReadArgs(Args).Error, Message) << Args[0];

    // The program says the reader's refusal in one line on stderr, with status 2 and nothing on
    // stdout, whichever step of the reader refused.
    for (const std::vector<std::string>& Args :
         std::vector<std::vector<std::string>>{{"--bogus"},
                                               {"--seed", "abc"},
                                               {"--weights"},
                                               {"--study", "2", "--seed-from", "4294967295"},
                                               {"--seed", "\xE2\x80\xAE"
                                                          "9"}}) {
        // The expected stderr is built from the reader's own message, so this loop checks what the
        // program puts round it: the prefix, the pointer to --help, the status and the choice of
        // stream. In the fourth list, two seeds from 4294967295 on would need 4294967296, a
        // conflict between two values that are each in range.
        const TOutcome O = RunProgram(Args);
        EXPECT_EQ(O.Status, 2) << Args[0];
        EXPECT_TRUE(O.Out.empty()) << Args[0];
        EXPECT_EQ(O.Err, "quenlor-run: " + ReadArgs(Args).Error + " (see --help)\n") << Args[0];
    }
}

TEST(Runner, SelfTestSaysWhetherThisMachineGivesTheResults) {
    // The expected kernel line is computed in this process and the actual one in the program, so
    // the comparison holds when both describe the same kernel.
    const TOutcome Passed = RunProgram({"--self-test"});
    EXPECT_EQ(Passed.Status, 0);
    EXPECT_EQ(Passed.Out,
              Headless::Runs::SelfTestKernelLine() + "this machine gives Quenlor's results\n");
    // The comparison above takes its expected text from the linked code and would follow a change
    // made there. This one holds the start of the line to a fixed text.
    EXPECT_TRUE(Passed.Out.starts_with("kernel: ")) << Passed.Out;
    EXPECT_TRUE(Passed.Err.empty()) << Passed.Err;

    // A kernel asked for by name that cannot be taken is said, once, and named in the report.
    TStartWith Asking;
    // The setting is exported in the shell that starts the program, so the program inherits it
    // while this process, whose kernel line is compared again further down, is left as it was.
    Asking.Before = "export QUENLOR_KERNEL=bogus";
    const TOutcome Bogus = RunProgram({"--self-test"}, Asking);
    EXPECT_EQ(Bogus.Status, 0);
    // An unknown kernel name is not an error: the status stays 0. The searched text ends at
    // "scalar", so whatever the report lists after that may differ from one processor to the next.
    EXPECT_NE(Bogus.Out.find("(QUENLOR_KERNEL=bogus names no kernel (scalar, avx2 or avx512); "
                             "this processor runs scalar"),
              std::string::npos)
        << Bogus.Out;
    EXPECT_TRUE(Bogus.Err.starts_with("quenlor: QUENLOR_KERNEL=bogus names no kernel"))
        << Bogus.Err;
    // One line break in all of stderr means the complaint was made once and nothing else was said
    // beside it.
    EXPECT_EQ(std::count(Bogus.Err.begin(), Bogus.Err.end(), '\n'), 1) << Bogus.Err;

    // What a machine that computes one family differently sees, from the same code.
    std::FILE* Out = std::tmpfile();
    ASSERT_NE(Out, nullptr);
    // The list names the family that is to come out different. One differing family is enough for
    // status 1, and calling SelfTestMain directly lets the test ask for it without a machine that
    // really differs.
    EXPECT_EQ(App::SelfTestMain(Out, {"net-4-1-12-binary"}), 1);
    // The stream was just written to, and C requires a repositioning before the same stream may be
    // read. It also takes the reading back to the start of the text.
    std::rewind(Out);
    std::string Text;
    // C is an int so that EOF stays distinct from each byte value; a char could confuse it with
    // the byte 0xFF.
    for (int C; (C = std::fgetc(Out)) != EOF;)
        Text += static_cast<char>(C);
    // Closing the stream also removes the file, as std::tmpfile promises, so the test leaves
    // nothing behind.
    std::fclose(Out);
    std::vector<std::string> Got = Lines(Text);
    // Three lines are due: the kernel, the family that differs and the verdict. The check has to
    // end the test when it fails, since the lines are indexed next.
    ASSERT_EQ(Got.size(), 3u) << Text;
    EXPECT_EQ(Got[0] + "\n", Headless::Runs::SelfTestKernelLine());
    // With the kernel line gone, Got[0] is the family's line and Got[1] the verdict.
    Got.erase(Got.begin());
    // The comparison stops after "got " because the altered digest is not something the test
    // states. The expected digest is computed afresh and should equal the recorded one the program
    // prints.
    EXPECT_TRUE(Got[0].starts_with(
        "net-4-1-12-binary: expected " +
        Headless::Formats::FingerprintText(Headless::Runs::SelfTestDigest("net-4-1-12-binary")) +
        ", got "))
        << Got[0];
    // The number of families is read from the recorded table, so adding a family there does not
    // call for a change here.
    EXPECT_EQ(Got[1], "this machine does not give Quenlor's results: 1 of " +
                          std::to_string(Headless::Runs::RecordedSelfTestDigests().size()) +
                          " families differ");

    // The digests as the table in the source takes them, to record it again.
    const TOutcome Printed = RunProgram({"--print-digests"});
    EXPECT_EQ(Printed.Status, 0);
    // The printed table must equal the one made from the recorded digests, character for
    // character, so pasting the output over the source would change nothing on a machine that
    // passes the self-test.
    EXPECT_EQ(Printed.Out,
              Headless::Runs::SelfTestDigestTable(Headless::Runs::RecordedSelfTestDigests()));
}

TEST(Runner, WholeNumbersArePlainDecimal) {
    // A leading zero does not make octal: 010 is ten; the largest seed is taken.
    EXPECT_EQ(RunProgram({"--seed", "010", "--ticks", "1"}).Out,
              RunProgram({"--seed", "10", "--ticks", "1"}).Out);
    const TOutcome Largest = RunProgram({"--seed", "4294967295", "--ticks", "1"});
    EXPECT_EQ(Largest.Status, 0);
    // Calling rfind with position 0 can match at the very start and nowhere else, which makes it a
    // prefix test; the result 0 means the output begins with this text. The same form is used
    // throughout the tests below.
    EXPECT_EQ(Largest.Out.rfind("{\"seed\":4294967295,", 0), 0u) << Largest.Out;
}

TEST(Runner, HelpGivesEveryOptionWithItsRange) {
    const std::string Usage = App::RunUsage();
    for (const std::string& Line : Lines(Usage))
        EXPECT_LE(Line.size(), 80u) << Line;
    // Wrapped help text could break a phrase anywhere, so the searches below work on a copy in
    // which each entry is one line.
    std::string Flat; // the option texts unwrapped
    // Option texts start at column 24, so a line that opens with 24 spaces continues the entry
    // above. Taking it from column 23 keeps one space, which joins the last word of one line to
    // the first of the next. Any other line starts a new entry with a line break before it, the
    // first line included, so "\n  --seed N" finds that entry.
    for (const std::string& Line : Lines(Usage))
        Flat += (Line.starts_with(std::string(24, ' ')) ? Line.substr(23) : "\n" + Line);
    // Fragments that begin with a line break are tied to the start of an entry, and those that end
    // with one to its end. A moved column or an extra clause at the end therefore fails as surely
    // as a missing phrase.
    for (const char* Text :
         {"\n  --seed N              seed of the random source", "\n  --weights             ",
          "; only with --trace\n", "\n  --csv FILE ", "\n  --plot FILE.svg ",
          "first line that differs (exit 1); with no other option\n",
          "each of Red, Violet, Blue, Green, Yellow or Olive, in any letter case\n",
          "\n  -h, --help            show this text",
          "\n  --hidden N            neurons of the hidden layer", "\n  --population N        ",
          "\n  --mutation-rate R     ", "\n  --crossover-rate R    ", "\n  --vary NAME=V1,V2,...",
          "not for a setting given as its own option;",
          "--randomize-every, --perfect-only, --crossover-rate, --mutation-rate, --hidden or "
          "--population\n"})
        EXPECT_NE(Flat.find(Text), std::string::npos) << Text << "\n" << Flat;

    // Each range as the settings' rules hold it, at the end of its option's text but for what
    // the option needs or excludes.
    namespace Rules = Headless::Runs;
    // The letter is part of the phrase because the help uses different ones: K for
    // --randomize-every, J for --jobs, RUNS for --study. The numbers come from the rule itself, so
    // a changed range that the help does not follow is noticed.
    const auto Whole = [](const char* Letter, const Rules::TWholeRule& Rule) {
        return std::string(Letter) + " from " + std::to_string(Rule.Min) + " to " +
               std::to_string(Rule.Max);
    };
    // These four ranges are held in the table of settings that --vary also uses, so they are
    // looked up by name instead of through a named rule.
    const auto Cycle = [](const char* Name) {
        const Rules::TSweepSetting* Setting = Rules::FindSweepSetting(Name);
        EXPECT_NE(Setting, nullptr) << Name;
        // An ASSERT would not compile here, because it returns without a value and this lambda
        // returns a string. The failure is recorded by the EXPECT above, and this return keeps the
        // null pointer from being used.
        if (Setting == nullptr)
            return std::string();
        // The casts make the ends print as plain whole numbers, as the help writes them: "0 to 1",
        // not "0.000000 to 1.000000". They rely on the ends being whole; a fraction would be cut
        // off.
        const std::string Range = std::to_string(static_cast<std::int64_t>(Setting->Min)) + " to " +
                                  std::to_string(static_cast<std::int64_t>(Setting->Max));
        return Setting->Whole ? "N from " + Range
                              : "R from " + Range + " in plain decimal (like 0.05)";
    };
    // After is what the entry says once its range is given, such as what the option needs or
    // excludes. It is empty where the range ends the text.
    const struct {
        const char* Option;
        std::string Range;
        const char* After;
    } Ranges[] = {
        {"--seed N", Whole("N", Rules::SeedRule), ""},
        {"--ticks N", Whole("N", Rules::TicksRule), ""},
        {"--randomize-every K", Whole("K", Rules::RandomizeEveryRule), ""},
        {"--study RUNS", Whole("RUNS", Rules::StudyRule),
         "; not with --seed, --trace, --weights, --save or --resume"},
        {"--jobs J", Whole("J", Rules::JobsRule), "; only with --study"},
        {"--seed-from S", Whole("S", Rules::SeedFromRule), "; only with --study"},
        {"--crossover-rate R", Cycle("crossover-rate"), ""},
        {"--mutation-rate R", Cycle("mutation-rate"), ""},
        {"--hidden N", Cycle("hidden"), ""},
        {"--population N", Cycle("population"), ""},
    };
    for (const auto& R : Ranges) {
        // The line break before and the space after tie the match to the option's own entry, so a
        // mention of the option inside another entry's text is not taken for it.
        const auto Start = Flat.find("\n  " + std::string(R.Option) + " ");
        ASSERT_NE(Start, std::string::npos) << R.Option << "\n" << Flat;
        // The search starts one past the entry's own leading line break. If the entry is the last
        // one, End is npos and the length below becomes very large, which makes substr run to the
        // end of the text.
        const auto End = Flat.find('\n', Start + 1);
        const std::string Line = Flat.substr(Start + 1, End - Start - 1);
        // Checking the end of the entry, not just the presence of the range, shows that nothing
        // beyond the expected clause follows it.
        EXPECT_TRUE(Line.ends_with("; " + R.Range + R.After)) << Line;
    }
}

TEST(Runner, SummaryAndTraceTellTheSameRun) {
    const TOutcome Summary = RunProgram({"--seed", "1"});
    ASSERT_EQ(Summary.Status, 0) << Summary.Err;
    // The whole line is fixed, so a change in the random source, the networks or the order of
    // evaluation shows up here. The numbers agree with each other: with the default 20 networks,
    // 241 ticks hold twelve full rounds of 20 and one tick more.
    EXPECT_EQ(Summary.Out, "{\"seed\":1,\"ticks\":241,\"generations\":12,\"total\":45,"
                           "\"stop\":\"Chromosome2 found a Solution in 12 generations!\"}\n");

    const TOutcome Trace = RunProgram({"--seed=1", "--trace"});
    ASSERT_EQ(Trace.Status, 0);
    const auto L = Lines(Trace.Out);
    // That is 255 lines. The count has to be right before the lines below are looked up by
    // position.
    ASSERT_EQ(L.size(), 1u + 241 + 12 + 1); // seed, ticks, turnovers, stop
    EXPECT_EQ(L.front(), "{\"format\":\"quenlor-trace\",\"version\":3,\"quenlor\":\"" +
                             std::string(Quenlor::Version) +
                             "\",\"seed\":1,\"colors\":[\"Red\",\"Red\",\"Red\",\"Red\"],"
                             "\"randomizeEvery\":null,\"perfectOnly\":false,\"weights\":false}");
    // The trace ends with the same sentence that the summary gives as its stop, which is what ties
    // the two outputs to one run.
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
    // Thirty ticks pass one multiple of 20, hence one generation. The limit comes before a
    // solution, and the stop is then null instead of a sentence.
    EXPECT_EQ(Short.Out, "{\"seed\":1,\"ticks\":30,\"generations\":1,\"total\":1,\"stop\":null}\n");
}

TEST(Runner, ClockSeedIsReportedAndReplays) {
    // No seed is given, so the output cannot be known beforehand; the test takes the seed from it
    // and runs again. The colours are in mixed letter case, which the program has to accept.
    const TOutcome First = RunProgram({"--ticks", "500", "--colors", "blue,GREEN,olive,Violet"});
    ASSERT_EQ(First.Status, 0);
    const auto Start = First.Out.find("{\"seed\":");
    ASSERT_EQ(Start, 0u);
    // The text {"seed": is 8 characters long and the seed runs to the first comma. For {"seed":42,
    // the comma is at 10, which leaves the 2 characters of 42. The assertion above guarantees that
    // the text starts at position 0.
    const std::string Seed = First.Out.substr(8, First.Out.find(',') - 8);
    const TOutcome Again =
        RunProgram({"--ticks", "500", "--colors", "blue,GREEN,olive,Violet", "--seed", Seed});
    // The whole lines are compared, so the reported seed must be the one the first run really used
    // and not just a number of the right form.
    EXPECT_EQ(Again.Out, First.Out);
}

TEST(Runner, WeightsAreTheNetworksAfterTheTurnover) {
    const TOutcome O =
        RunProgram({"--seed", "3", "--trace", "--weights", "--ticks", "20", "--perfect-only"});
    ASSERT_EQ(O.Status, 0);
    const auto L = Lines(O.Out);
    // Twenty ticks are just enough for one turnover, which gives 23 lines. With --perfect-only the
    // run goes to its tick limit here, so the count does not depend on an early solution.
    ASSERT_EQ(L.size(), 1u + 20 + 1 + 1); // header, ticks, turnover, end
    // As the turnover is written before the line of tick 20, it is at position 20.
    const std::string& Turnover = L[20];
    const auto GenesAt = Turnover.find("\"genes\":[[");
    ASSERT_NE(GenesAt, std::string::npos);

    // The same seed, options and number of ticks are run in this process through the class itself,
    // which gives the weights that the trace ought to show.
    MainUnit::TEvaluationCycle Cycle(3);
    MainUnit::TFixedOptions Options;
    Options.PerfectOnly = true;
    for (int N = 0; N < 20; ++N)
        Cycle.Tick(Options);
    // Read the 20 x 29 numbers back and compare bit for bit.
    const char* P = Turnover.c_str() + GenesAt + 9;
    // P starts 9 characters past the match, the length of "genes":[ with its quotes, and so stands
    // on the bracket that opens the first network. Each pass expects to find it on such a bracket
    // and reads 29 numbers, the size of one network at the default settings.
    for (std::size_t I = 0; I < 20; ++I) {
        std::vector<double> W(29);
        Cycle.Nets[I].GetWeights(W);
        ASSERT_EQ(*P, '[');
        ++P;
        for (std::size_t K = 0; K < 29; ++K) {
            char* End = nullptr;
            // strtod leaves End at the first character it did not use. If End has not moved there
            // was no number, and the assertion below stops the test before it can go on from a
            // wrong place.
            const double V = std::strtod(P, &End);
            ASSERT_NE(End, P);
            // The comparison has no tolerance, so the trace must print enough digits for each
            // number to read back as the same double.
            EXPECT_EQ(V, W[K]) << I << "/" << K;
            P = End + 1; // past ',' or ']'
        }
        // After the 29th number P is past the closing bracket. Between networks a comma follows
        // and is skipped; after the last one P is on the bracket that closes the whole list.
        if (*P == ',')
            ++P;
    }
    // Just the ends of the list and of the object may be left, which rules out a 21st network or a
    // further field.
    EXPECT_EQ(std::string(P), "]}");
}

TEST(Runner, OptionsReachTheTick) {
    // Colours change at generations 2, 4, ... and the trace shows the new ones.
    const TOutcome O = RunProgram(
        {"--seed", "11", "--trace", "--randomize-every", "2", "--ticks", "100", "--perfect-only"});
    ASSERT_EQ(O.Status, 0);
    std::vector<std::string> Colours;
    // Each turnover line is kept from its colours on. The loop further down cuts that at the first
    // closing bracket, because what follows, such as the fingerprint, changes with each generation
    // and would make equal colours look different.
    for (const auto& Line : Lines(O.Out))
        if (Line.starts_with("{\"generation\":"))
            Colours.push_back(Line.substr(Line.find("\"colors\":")));
    // A hundred ticks with 20 networks give five turnovers, at ticks 20, 40, 60, 80 and 100.
    ASSERT_EQ(Colours.size(), 5u);
    for (auto& C : Colours)
        C = C.substr(0, C.find(']') + 1);
    EXPECT_EQ(Colours[0], "\"colors\":[\"Red\",\"Red\",\"Red\",\"Red\"]");
    // Position 1 is generation 2, where new colours are drawn, and position 2 is generation 3,
    // which must keep them. The inequality relies on seed 11 drawing something other than four
    // reds there.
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
    // A replay needs a session to read, so a short one is written here. It is started at tick 0,
    // stopped at tick 30 and closed, and so comes to an end by itself.
    const std::string Session = TestFolder() + "/full-stdout.jsonl";
    WriteAll(Session, "{\"format\":\"quenlor-session\",\"version\":1,\"seed\":5}\n"
                      "{\"tick\":0,\"action\":\"start\"}\n"
                      "{\"tick\":30,\"action\":\"stop\"}\n"
                      "{\"tick\":30,\"action\":\"close\"}\n");
    // The cases range from one line of output to a whole trace. Short output may wait in a buffer
    // until the end, so a failure can show up as late as the last flush, and it must be noticed
    // there too.
    const std::vector<std::vector<std::string>> Cases = {
        {"--help"},
        {"--version"},
        {"--verify", QUENLOR_FIXTURES_DIR "/seed1-stop.jsonl"},
        {"--replay", Session},
        {"--study", "3", "--ticks", "50"},
        {"--seed", "1"},
        {"--seed", "1", "--trace"},
    };
    for (const auto& Args : Cases) {
        // The first field holds shell commands to run beforehand, none here, and the second is
        // where standard output goes. On Linux each write to /dev/full fails as if the disk had no
        // room.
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
    // A plain file is put where a later case needs a folder, which makes the system answer "Not a
    // directory".
    WriteAll(Dir + "/save-plain", "a file");
    // Status 2 marks a refusal before the run and status 1 a failure after it, so the status also
    // decides what stdout must hold. The name in the first case is 305 bytes long, above the 255
    // that common file systems allow for one name.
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
        // A file size limit stands in for a full disk; SIGXFSZ must not kill the program
        // half-way through the file, ignored or not.
        {{"--seed", "1", "--save", Dir + "/limited.ckpt"},
         "trap '' XFSZ; ulimit -f 4",
         1,
         "limited.ckpt: write failed: File too large"},
        {{"--seed", "1", "--save", Dir + "/limited.ckpt"},
         "ulimit -f 4",
         1,
         "limited.ckpt: write failed: File too large"},
    };
    for (const auto& Case : Cases) {
        const TOutcome O = RunProgram(Case.Args, {Case.Before, ""});
        EXPECT_EQ(O.Status, Case.Status) << Case.Args.back() << ": " << O.Err;
        EXPECT_EQ(Lines(O.Err).size(), 1u) << O.Err;
        EXPECT_NE(O.Err.find(Case.Says), std::string::npos) << O.Err;
        // The split follows the two moments of failure. A refused command has not run and may
        // print nothing, while one that fails on its checkpoint has a finished run to report.
        if (Case.Status == 2) {
            EXPECT_TRUE(O.Out.empty()) << O.Out;
        } else {
            // The run was whole: its summary is kept although the checkpoint failed.
            EXPECT_EQ(O.Out, "{\"seed\":1,\"ticks\":241,\"generations\":12,\"total\":45,"
                             "\"stop\":\"Chromosome2 found a Solution in 12 generations!\"}\n");
        }
    }
    // No part of the cut-off checkpoint may be readable under its real name, where a later
    // --resume could take it for a whole one.
    EXPECT_EQ(ReadAll(Dir + "/limited.ckpt"), "");
    // grep gives status 0 when it finds a name with the program's prefix for temporary files, so
    // the expected value is false. The -A is needed because such names start with a dot and a
    // plain ls hides them.
    EXPECT_EQ(std::system(("ls -A '" + Dir + "' | grep -q '^\\.quenlor-'").c_str()) == 0, false)
        << "a temporary file left in " << Dir;
}

// A traced run whose output fails stops there, however many ticks it was given, and keeps
// nothing of the cut-short run: not even its checkpoint.
TEST(Runner, TracedRunStopsAtTheFirstFailedWrite) {
    // The test has a folder of its own, emptied first, because it ends by checking the exact names
    // in it. Something left from an earlier run would otherwise count as written by this one.
    const std::string Dir = TestFolder() + "/trace-fail";
    std::system(("rm -rf '" + Dir + "' && mkdir '" + Dir + "'").c_str());
    // New colours every generation: every network is rarely perfect at once, so the run goes on
    // for its ticks.
    const std::vector<std::string> Endless = {
        "--seed",        "1001",    "--perfect-only", "--randomize-every", "1", "--ticks",
        "1000000000000", "--trace", "--save",         Dir + "/run.ckpt"};
    // A CPU limit turns a run that goes on for ever into a failed test.
    const TOutcome Full = RunProgram(Endless, {"ulimit -t 60", "/dev/full"});
    EXPECT_EQ(Full.Status, 1) << Full.Err;
    // One exact line is expected: the failed write is reported once, and nothing is added about
    // the checkpoint that was not made.
    EXPECT_EQ(Full.Err, "quenlor-run: could not write the output: No space left on device\n");

    // A reader gone while SIGPIPE is ignored (as under Python's subprocess): EPIPE.
    std::string Command =
        "ulimit -t 60; (trap '' PIPE; " QUENLOR_RUN_EMULATOR "'" QUENLOR_RUN_PATH "'";
    // An ignored signal stays ignored across exec, so the trap in the subshell reaches the
    // program, whose write then fails with EPIPE instead of ending it. Each argument is put in
    // single quotes, which holds as long as none of them contains one.
    for (const std::string& A : Endless)
        Command += " '" + A + "'";
    // A pipeline returns the status of its last command, here head, so the program's own status is
    // saved to a file. head leaves after 1000 bytes, and that takes the reader away in the middle
    // of the trace.
    Command += " 2>'" + Dir + "/err'; echo $? >'" + Dir + "/status') | head -c 1000 >/dev/null";
    ASSERT_EQ(std::system(Command.c_str()), 0);
    EXPECT_EQ(ReadAll(Dir + "/status"), "1\n");
    EXPECT_EQ(ReadAll(Dir + "/err"), "quenlor-run: could not write the output: Broken pipe\n");
    // The folder may hold the two files the shell made and nothing else. grep -v drops their
    // names, and test -z succeeds when no other name is left.
    EXPECT_EQ(
        std::system(("test -z \"$(ls -A '" + Dir + "' | grep -v '^err$\\|^status$')\"").c_str()), 0)
        << "a checkpoint or temporary file in " << Dir;
}

// A checkpoint goes to a FIFO only when someone reads it: asked before the run, and the reader
// found then is the one that gets it.
TEST(Runner, SaveIntoAFifoNeedsAReaderBeforeTheRun) {
    // mkfifo fails if the name exists, so a FIFO left by an earlier run is removed first.
    const std::string Fifo = TestFolder() + "/save.fifo";
    ::unlink(Fifo.c_str());
    ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
    // Endless unless refused before the run; the CPU limit ends it otherwise.
    const TOutcome Unread = RunProgram({"--seed", "1001", "--perfect-only", "--randomize-every",
                                        "1", "--ticks", "1000000000000", "--save", Fifo},
                                       {"ulimit -t 60", ""});
    EXPECT_EQ(Unread.Status, 2) << Unread.Err;
    EXPECT_EQ(Unread.Err, "quenlor-run: " + Fifo + ": is a FIFO that nobody reads\n");

    // Opening a FIFO for reading normally waits for a writer, and here the writer is started
    // afterwards. O_NONBLOCK makes the open return at once, so the reader is in place when the
    // program looks for one.
    const int Reader = ::open(Fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(Reader, 0);
    // Nothing is read until the program has ended, so the checkpoint has to fit in the buffer the
    // system gives the FIFO.
    const TOutcome Read = RunProgram({"--seed", "1", "--save", Fifo});
    EXPECT_EQ(Read.Status, 0) << Read.Err;
    std::string Received;
    char Buffer[4096];
    // The program has ended by now, so once the buffer is empty there is no writer left and read
    // returns 0, which ends the loop. An error gives -1 and ends it as well.
    for (ssize_t N; (N = ::read(Reader, Buffer, sizeof Buffer)) > 0;)
        Received.append(Buffer, static_cast<std::size_t>(N));
    ::close(Reader);
    EXPECT_EQ(Received.rfind("{\"format\":\"quenlor-checkpoint\"", 0), 0u) << Received;
}

// --csv and --plot must not be one file, however the names get there; a device takes both.
TEST(Runner, CsvAndPlotAreTwoFiles) {
    const std::string Dir = TestFolder() + "/two-files";
    std::system(("rm -rf '" + Dir + "' && mkdir '" + Dir + "'").c_str());
    ::symlink("runs.svg", (Dir + "/runs.csv").c_str()); // runs.svg is not there yet
    // runs.csv is a link to runs.svg, which does not exist. The names differ and there are no two
    // files to compare, so the program has to work out where the link leads.
    const TOutcome Linked =
        RunProgram({"--study", "2", "--csv", Dir + "/runs.csv", "--plot", Dir + "/runs.svg"});
    EXPECT_EQ(Linked.Status, 2);
    EXPECT_EQ(Linked.Err, "quenlor-run: --csv and --plot name the same file '" + Dir +
                              "/runs.csv' (see --help)\n");
    // The refusal must come before any file is opened for writing, because a write through the
    // link would have created this one.
    EXPECT_FALSE(std::ifstream(Dir + "/runs.svg").good());

    // The same path given twice is accepted here: a device is not replaced by what is written to
    // it, so the two outputs cannot destroy each other.
    const TOutcome Null =
        RunProgram({"--study", "2", "--ticks", "50", "--csv", "/dev/null", "--plot", "/dev/null"});
    EXPECT_EQ(Null.Status, 0) << Null.Err;
    EXPECT_EQ(Null.Out.rfind("{\"runs\":2,", 0), 0u) << Null.Out;
}

// An output that is one of the inputs is refused before anything is written, whatever the
// names: a link, the same name, or a second name of the checkpoint that --verify reads.
TEST(Runner, OutputsNeverReplaceInputs) {
    const std::string Dir = TestFolder() + "/inputs";
    std::system(("rm -rf '" + Dir + "' && mkdir '" + Dir + "'").c_str());
    ASSERT_EQ(RunProgram({"--study", "3", "--ticks", "50", "--csv", Dir + "/a.csv"}).Status, 0);
    // The content is kept in order to show at the end that the refused commands left the input
    // unchanged.
    const std::string Csv = ReadAll(Dir + "/a.csv");
    ::symlink("a.csv", (Dir + "/l.svg").c_str());
    ::symlink("a.csv", (Dir + "/b.csv").c_str());
    // The first case reaches the input through a link given as output, the second through a link
    // given as input and a roundabout path as output. In the third the same name is used twice for
    // a file that does not exist. In the second case x.csv does not exist either, yet the message
    // is about the plot, so that check comes before the missing input is complained of.
    const std::vector<std::pair<std::vector<std::string>, std::string>> Cases{
        {{"--report", Dir + "/a.csv", "--plot", Dir + "/l.svg"},
         "--plot: '" + Dir + "/l.svg' is the file that --report reads ('" + Dir + "/a.csv')"},
        {{"--report", Dir + "/b.csv", Dir + "/x.csv", "--plot", Dir + "/../inputs/a.csv"},
         "--plot: '" + Dir + "/../inputs/a.csv' is the file that --report reads ('" + Dir +
             "/b.csv')"},
        {{"--report", Dir + "/p.svg", "--plot", Dir + "/p.svg"},
         "--plot: '" + Dir + "/p.svg' is the file that --report reads"},
    };
    for (const auto& [Arguments, Says] : Cases) {
        const TOutcome O = RunProgram(Arguments);
        EXPECT_EQ(O.Status, 2) << Arguments[1];
        EXPECT_NE(O.Err.find(Says), std::string::npos) << O.Err;
    }
    EXPECT_EQ(ReadAll(Dir + "/a.csv"), Csv);
    // A checkpoint still goes on in its own file.
    ASSERT_EQ(RunProgram({"--seed", "3", "--ticks", "40", "--save", Dir + "/c.ckpt"}).Status, 0);
    // Saving to the checkpoint that is being resumed is the allowed exception: the input is also
    // the output, and the command must succeed.
    const TOutcome Resumed =
        RunProgram({"--resume", Dir + "/c.ckpt", "--ticks", "40", "--save", Dir + "/c.ckpt"});
    EXPECT_EQ(Resumed.Status, 0) << Resumed.Err;
}

// Started with standard output closed, the program writes its files where they belong and
// its output nowhere, instead of failing on a stream that a file took over.
TEST(Runner, ClosedStandardStreamsAreNotTakenByFiles) {
    const std::string Csv = TestFolder() + "/closed-stdout.csv";
    ::unlink(Csv.c_str());
    const std::string Err = TestFolder() + "/closed-stdout.err";
    // A newly opened file gets the lowest free descriptor. Standard input is kept open on
    // /dev/null, so with output closed the free number is 1, and an unprepared program would open
    // its CSV there and print the summary into it.
    const std::string Command = QUENLOR_RUN_EMULATOR "'" QUENLOR_RUN_PATH
                                                     "' --study 2 --ticks 50 --csv '" +
                                Csv + "' </dev/null >&- 2>'" + Err + "'";
    const int Raw = std::system(Command.c_str());
    // std::system returns a wait status and not an exit code, so it has to be taken apart before
    // it is compared with 0.
    EXPECT_TRUE(WIFEXITED(Raw) && WEXITSTATUS(Raw) == 0) << Raw << ": " << ReadAll(Err);
    EXPECT_EQ(ReadAll(Err), "");
    const auto Rows = Lines(ReadAll(Csv));
    // Two seeds give a header and two rows. A summary line that had slipped into the file would
    // make the count too high.
    ASSERT_EQ(Rows.size(), 3u) << ReadAll(Csv);
    EXPECT_EQ(Rows[0], "seed,solved,generations,ticks,stop");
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
        // The test relies on 200 seeds making each of the files larger than the limit set below.
        // With a small study the files could fit, and the command would then succeed.
        std::vector<std::string> Args = {"--study", "200", "--ticks", "2000"};
        Args.insert(Args.end(), Case.Files.begin(), Case.Files.end());
        const TOutcome O = RunProgram(Args, {"trap '' XFSZ; ulimit -f 4", ""});
        EXPECT_EQ(O.Status, 1) << O.Err;
        EXPECT_EQ(O.Out.rfind("{\"runs\":200,", 0), 0u) << O.Out;
        // One line is due for each file that failed, the CSV before the picture, so the loop can
        // match lines to names by position.
        ASSERT_EQ(Lines(O.Err).size(), Case.Failed.size()) << O.Err;
        for (std::size_t I = 0; I < Case.Failed.size(); ++I)
            EXPECT_NE(Lines(O.Err)[I].find(Case.Failed[I] + ": write failed: File too large"),
                      std::string::npos)
                << O.Err;
    }
    // Empty means that neither a temporary file nor a part-written CSV or picture was left at the
    // paths that were asked for.
    EXPECT_EQ(std::system(("test -z \"$(ls -A '" + Dir + "')\"").c_str()), 0)
        << "files left in " << Dir;
}

// Ctrl-C or SIGTERM on a study keeps the rows of the whole seeds done, in order, every cell of
// a seed or none; the CSV and picture of those replace what stood at their paths; the summary
// lines say at which seed to go on; the status is 128 + the signal; no temporary file is left.
TEST(Runner, InterruptedStudyKeepsItsWholeSeeds) {
    for (const int Signal : {SIGINT, SIGTERM}) {
        const std::string Dir = TestFolder() + "/interrupted";
        std::system(("rm -rf '" + Dir + "' && mkdir '" + Dir + "'").c_str());
        const std::string Csv = Dir + "/runs.csv", Svg = Dir + "/runs.svg";
        const std::string Out = Dir + "/out.txt", Err = Dir + "/err.txt";
        // The older file shows that the result really replaces what was there: if it stayed, the
        // CSV would have one line and the count of rows below would fail.
        WriteAll(Csv, "an older file\n");
        // The program is started by hand because the test needs its process number, both to send
        // the signal and to recognise its temporary file.
        const pid_t Child = ::fork();
        // A successful execl does not return, so _exit is reached when the program could not be
        // started. It ends the child at once; otherwise the copy of the test process would go on
        // to run the rest of the tests.
        if (Child == 0) {
            ::dup2(::open(Out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDOUT_FILENO);
            ::dup2(::open(Err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDERR_FILENO);
            // Under an emulator the shell's exec keeps the process, and so its number.
            if (sizeof(QUENLOR_RUN_EMULATOR) > 1)
                ::execl("/bin/sh", "sh", "-c",
                        "exec " QUENLOR_RUN_EMULATOR "'" QUENLOR_RUN_PATH "' \"$@\"", "sh",
                        "--study", "1000000000", "--ticks", "3000", "--seed-from", "5", "--vary",
                        "hidden=1,2,3", "--csv", Csv.c_str(), "--plot", Svg.c_str(),
                        static_cast<char*>(nullptr));
            ::execl(QUENLOR_RUN_PATH, QUENLOR_RUN_PATH, "--study", "1000000000", "--ticks", "3000",
                    "--seed-from", "5", "--vary", "hidden=1,2,3", "--csv", Csv.c_str(), "--plot",
                    Svg.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // The program's temporary names carry its process number, so this prefix belongs to the
        // child just started and to no other run.
        const std::string Mark = ".quenlor-" + std::to_string(Child) + "-";
        bool Seen = false;
        // The temporary file is the sign that the study is under way, and a signal sent before it
        // could arrive while the program is still starting. The wait is 1000 tries of 10 ms, about
        // 10 seconds in sleep alone, and then the test reports that nothing appeared.
        for (int Try = 0; Try < 1000 && !Seen; ++Try) {
            Seen = std::system(("ls -A '" + Dir + "' | grep -q '^" + Mark + "'").c_str()) == 0;
            if (!Seen)
                ::usleep(10000);
        }
        EXPECT_TRUE(Seen) << "no " << Mark << "* appeared";
        ::usleep(300000); // some seeds get done
        ::kill(Child, Signal);
        int Status = 0;
        ::waitpid(Child, &Status, 0);
        // The program must catch the signal and exit by itself; one killed by the signal would not
        // count as exited. The status is then 130 for SIGINT, which is 2, and 143 for SIGTERM,
        // which is 15.
        ASSERT_TRUE(WIFEXITED(Status)) << Status;
        EXPECT_EQ(WEXITSTATUS(Status), 128 + Signal);

        const auto Rows = Lines(ReadAll(Csv));
        // A header and the three cells of one seed are the least that shows something was kept.
        ASSERT_GE(Rows.size(), 4u) << "no whole seed kept";
        EXPECT_EQ(Rows[0], "seed,hidden,solved,generations,ticks,stop");
        ASSERT_EQ((Rows.size() - 1) % 3, 0u) << "a seed was cut";
        // Three values of hidden give three rows a seed, so a file of 10 lines holds 9 rows and 3
        // whole seeds.
        const std::size_t Seeds = (Rows.size() - 1) / 3;
        // The seed moves on every third row and hidden goes round within it: row 1 must start with
        // "5,1," and row 4 with "6,1,". A gap, a repeated seed or rows in the order in which the
        // workers finished would fail here.
        for (std::size_t I = 1; I < Rows.size(); ++I)
            EXPECT_EQ(Rows[I].rfind(std::to_string(5 + (I - 1) / 3) + "," +
                                        std::to_string(1 + (I - 1) % 3) + ",",
                                    0),
                      0u)
                << Rows[I];
        // The first seed not done: with 3 seeds kept from 5 on, those are 5, 6 and 7, and the next
        // is 8.
        const std::string Next = std::to_string(5 + Seeds);
        const auto Summary = Lines(ReadAll(Out));
        ASSERT_EQ(Summary.size(), 3u) << ReadAll(Out);
        // There is one summary line for each value of hidden, and each must give the same number
        // of runs, as a seed counts for all cells or for none.
        for (const std::string& Line : Summary) {
            EXPECT_NE(Line.find("\"runs\":" + std::to_string(Seeds) + ",\"seedFrom\":5,"),
                      std::string::npos)
                << Line;
            EXPECT_NE(Line.find(",\"interrupted\":true,\"nextSeed\":" + Next + ","),
                      std::string::npos)
                << Line;
        }
        // The last line is the one that matters, as others may come before it. The command it
        // suggests has to cover just the rest: after 3 seeds it is --seed-from 8 --study
        // 999999997.
        EXPECT_EQ(Lines(ReadAll(Err)).back(),
                  std::string("quenlor-run: stopped by ") +
                      (Signal == SIGINT ? "SIGINT" : "SIGTERM") + " after " +
                      std::to_string(Seeds) + " of 1000000000 seeds; go on with --seed-from " +
                      Next + " --study " + std::to_string(1000000000 - Seeds));
        EXPECT_NE(ReadAll(Svg).find("<svg "), std::string::npos);
        EXPECT_NE(ReadAll(Svg).find(std::to_string(Seeds) + " runs in every cell"),
                  std::string::npos);
        EXPECT_EQ(std::system(("ls -A '" + Dir + "' | grep -q '^\\.quenlor-'").c_str()) == 0, false)
            << "a temporary file was left in " << Dir;
    }
}

// A study takes no more workers than the processors it may use, so --jobs 1024 on one
// processor holds one population; one whose workers cannot have the memory they need is
// refused before it starts, in one line.
TEST(Runner, StudyMemoryIsBounded) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory does not fit under the address-space limit";
#endif
    // Population and hidden are both at the top of their ranges, which makes the memory for one
    // worker as large as these two options can make it.
    const std::vector<std::string> Large = {"--population", "1000",    "--hidden",
                                            "64",           "--ticks", "20"};
    // 50 workers at about 30 MB each would pass the limit; one worker is far below it.
    std::vector<std::string> Args = {"--study", "50", "--jobs", "1024"};
    Args.insert(Args.end(), Large.begin(), Large.end());
    // Both settings apply to the shell, whose number is $$, and pass to the program started from
    // it. The limit is counted in units of 1024 bytes, so it is roughly 600 MB, against some 1500
    // MB for 50 workers. The run succeeds only if the workers are held to the one processor
    // allowed.
    const TOutcome Pinned =
        RunProgram(Args, {"ulimit -v 600000; taskset -p -c 0 $$ >/dev/null", ""});
    EXPECT_EQ(Pinned.Status, 0) << Pinned.Err;
    EXPECT_EQ(Pinned.Out.rfind("{\"runs\":50,", 0), 0u) << Pinned.Out;

    Args = {"--study", "4", "--jobs", "1"};
    Args.insert(Args.end(), Large.begin(), Large.end());
    // One worker is the fewest a study can have, so there is nothing left to reduce and the
    // program must refuse instead of failing part of the way through.
    const TOutcome Refused = RunProgram(Args, {"ulimit -v 100000", ""});
    EXPECT_EQ(Refused.Status, 2);
    EXPECT_TRUE(Refused.Out.empty());
    ASSERT_EQ(Lines(Refused.Err).size(), 1u) << Refused.Err;
    // The text stops before the amount, which is not fixed by this test.
    EXPECT_NE(Refused.Err.find("quenlor-run: --study: 1 worker would need about "),
              std::string::npos)
        << Refused.Err;
}

// The settings' options reach the run, its trace and its verification; given at their defaults
// they change nothing.
TEST(Runner, CycleSettingsReachTheRun) {
    // A population of 3: a generation turns over every 3 ticks (the first after tick 2, as the
    // window's first tick evaluates network 1).
    const TOutcome O = RunProgram(
        {"--seed", "4", "--population", "3", "--mutation-rate", "0", "--ticks", "12", "--trace"});
    ASSERT_EQ(O.Status, 0) << O.Err;
    const auto L = Lines(O.Out);
    ASSERT_FALSE(L.empty());
    // The header names the settings that differ from their defaults. The crossover rate, left at
    // its default, does not come between these two, and the header of the plain run in
    // SummaryAndTraceTellTheSameRun names none of them.
    EXPECT_NE(L[0].find("\"population\":3,\"mutationRate\":0}"), std::string::npos) << L[0];
    std::vector<std::string> TickBeforeTurnover;
    // For each turnover the line before it is kept up to its first comma, for example {"tick":2. A
    // turnover is written ahead of the tick that causes it, so turnovers in ticks 3, 6, 9 and 12
    // follow the lines of ticks 2, 5, 8 and 11.
    for (std::size_t I = 1; I < L.size(); ++I)
        if (L[I].starts_with("{\"generation\":"))
            TickBeforeTurnover.push_back(L[I - 1].substr(0, L[I - 1].find(',')));
    EXPECT_EQ(TickBeforeTurnover, (std::vector<std::string>{"{\"tick\":2", "{\"tick\":5",
                                                            "{\"tick\":8", "{\"tick\":11"}));
    const std::string Trace = TestFolder() + "/population-3.jsonl";
    WriteAll(Trace, O.Out);
    // Nothing but the file is given, so the verification has to take the population and the
    // mutation rate from the header of the trace.
    const TOutcome Verified = RunProgram({"--verify", Trace});
    EXPECT_EQ(Verified.Status, 0) << Verified.Out << Verified.Err;

    // Another setting changes the run; the defaults written out do not.
    const std::vector<std::string> Plain = {"--seed", "1", "--trace"};
    std::vector<std::string> Defaults = Plain;
    Defaults.insert(Defaults.end(), {"--population", "20", "--hidden", "1", "--crossover-rate",
                                     "0.70", "--mutation-rate", "0.05"});
    const std::string Today = RunProgram(Plain).Out;
    ASSERT_FALSE(Today.empty());
    // The traces are compared inside EXPECT_TRUE, and not with EXPECT_EQ, so that a failure does
    // not print two whole traces.
    EXPECT_TRUE(RunProgram(Defaults).Out == Today);
    EXPECT_FALSE(RunProgram({"--seed", "1", "--trace", "--hidden", "2"}).Out == Today);
    EXPECT_FALSE(RunProgram({"--seed", "1", "--trace", "--crossover-rate", "0.5"}).Out == Today);
}

namespace {

// The fields of a CSV row (no quoted commas in the fields compared here).
std::vector<std::string> Fields(const std::string& Row) {
    // A row always gives at least one field, which is empty for an empty row.
    std::vector<std::string> Out;
    for (std::size_t From = 0;;) {
        const auto Comma = Row.find(',', From);
        Out.push_back(Row.substr(From, Comma - From));
        // Splitting stops at the sixth field, the last one compared in a sweep of two settings.
        // The stop sentence comes after it and is not touched. On the last field Comma is npos,
        // and the length above then takes whatever is left.
        if (Comma == std::string::npos || Out.size() == 6)
            break;
        From = Comma + 1;
    }
    return Out;
}

} // namespace

// Every row of a sweep is the single run of its seed with its cell's settings.
TEST(Runner, SweepRowsAreSingleRunsWithTheCellsSettings) {
    const std::string Csv = TestFolder() + "/rows.csv";
    const TOutcome O =
        RunProgram({"--study", "3", "--seed-from", "7", "--ticks", "3000", "--population", "12",
                    "--vary", "hidden=1,3", "--vary", "mutation-rate=0,0.3", "--csv", Csv});
    ASSERT_EQ(O.Status, 0) << O.Err;
    const auto Rows = Lines(ReadAll(Csv));
    // Three seeds with two by two cells give 12 rows, and the header makes 13.
    ASSERT_EQ(Rows.size(), 13u);
    EXPECT_EQ(Rows[0], "seed,hidden,mutation-rate,solved,generations,ticks,stop");
    int Solved = 0;
    for (std::size_t I = 1; I < Rows.size(); ++I) {
        const auto F = Fields(Rows[I]); // seed, hidden, rate, solved, generations, ticks
        // Four cells share a seed before the next one starts: rows 1 to 4 are seed 7 and row 5 is
        // seed 8.
        EXPECT_EQ(F[0], std::to_string(7 + (I - 1) / 4)) << Rows[I]; // seed-major
        // The settings are passed on as the text that stands in the CSV, so the row itself is
        // enough to repeat its run. The population is not varied and has to be given again.
        const TOutcome Single = RunProgram({"--seed", F[0], "--ticks", "3000", "--population", "12",
                                            "--hidden", F[1], "--mutation-rate", F[2]});
        ASSERT_EQ(Single.Status, 0) << Single.Err;
        EXPECT_NE(Single.Out.find("\"ticks\":" + F[5] + ",\"generations\":" + F[4] + ","),
                  std::string::npos)
            << Rows[I] << " vs " << Single.Out;
        // A single run reports null when it came to its tick limit, and a sentence when it stopped
        // on a solution, which is what the solved column records.
        const bool Stopped = Single.Out.find("\"stop\":null") == std::string::npos;
        EXPECT_EQ(F[3], Stopped ? "true" : "false") << Rows[I];
        Solved += Stopped;
    }
    EXPECT_GT(Solved, 0); // the comparison covers solved runs
    // A line per cell, the first axis slowest.
    const auto Summary = Lines(O.Out);
    ASSERT_EQ(Summary.size(), 4u) << O.Out;
    // Position 1 is the second cell. The setting named first changes slowest, so the order is
    // hidden 1 with rates 0 and 0.3, then hidden 3 with the same two.
    EXPECT_EQ(Summary[1].rfind("{\"settings\":{\"hidden\":1,\"mutation-rate\":0.3},\"runs\":3,"
                               "\"seedFrom\":7,",
                               0),
              0u)
        << Summary[1];
}

// A sweep's CSV, summary lines and picture are the same for any --jobs, and pieces split by
// --seed-from join into the whole CSV.
TEST(Runner, SweepIsTheSameForAnyJobsAndJoinsFromPieces) {
    const std::string Dir = TestFolder();
    const std::vector<std::string> Sweep = {
        "--vary", "mutation-rate=0.01,0.2", "--vary", "population=10,20,30", "--ticks", "2000"};
    // Runs one piece of the same sweep into files called after Name and returns its standard
    // output. Dir and Sweep are taken by reference, so the pieces differ in nothing but seeds,
    // workers and names.
    const auto Study = [&](const std::string& Runs, const std::string& From,
                           const std::string& Jobs, const std::string& Name) {
        std::vector<std::string> Args = {"--study", Runs, "--seed-from", From,
                                         "--jobs",  Jobs, "--csv",       Dir + "/" + Name + ".csv"};
        Args.insert(Args.end(), Sweep.begin(), Sweep.end());
        // A picture is asked for where it can be compared. The pieces are joined as CSV, and a
        // picture of part of the seeds has no counterpart in the whole study.
        if (Name == "whole" || Name.starts_with("jobs"))
            Args.insert(Args.end(), {"--plot", Dir + "/" + Name + ".svg"});
        const TOutcome O = RunProgram(Args);
        EXPECT_EQ(O.Status, 0) << O.Err;
        return O.Out;
    };
    // One worker does the cells in a fixed order, which makes this the reference for the runs with
    // more workers.
    const std::string Whole = Study("9", "3", "1", "whole");
    ASSERT_EQ(Lines(Whole).size(), 6u) << Whole;
    // A speed would differ from one run to the next and break the comparison of whole outputs, so
    // a sweep must not report one.
    EXPECT_EQ(Whole.find("runsPerSecond"), std::string::npos);
    for (const char* Jobs : {"2", "3"}) {
        const std::string Name = std::string("jobs") + Jobs;
        EXPECT_EQ(Study("9", "3", Jobs, Name), Whole) << Jobs;
        EXPECT_EQ(ReadAll(Dir + "/" + Name + ".csv"), ReadAll(Dir + "/whole.csv")) << Jobs;
        EXPECT_EQ(ReadAll(Dir + "/" + Name + ".svg"), ReadAll(Dir + "/whole.svg")) << Jobs;
    }
    // The pieces must meet without a gap: four seeds from 3 are 3 to 6, five from 7 are 7 to 11,
    // and together they are the nine seeds of the whole study.
    Study("4", "3", "2", "piece-a");
    Study("5", "7", "3", "piece-b");
    auto Joined = Lines(ReadAll(Dir + "/piece-a.csv"));
    const auto B = Lines(ReadAll(Dir + "/piece-b.csv"));
    // The second piece has a header of its own, which is left out here so that the joined file has
    // just one.
    Joined.insert(Joined.end(), B.begin() + 1, B.end());
    const auto All = Lines(ReadAll(Dir + "/whole.csv"));
    ASSERT_EQ(All.size(), 1u + 9 * 6);
    EXPECT_EQ(Joined, All);
    // The sweep's picture: a row per cell, labelled by its settings.
    const std::string Svg = ReadAll(Dir + "/whole.svg");
    EXPECT_NE(Svg.find("per cell</text>"), std::string::npos);
    EXPECT_NE(Svg.find("9 runs in every cell, seeds from 3"), std::string::npos);
    EXPECT_NE(Svg.find("<title>mutation-rate=0.2 population=30: "), std::string::npos);
}

// Each bad sweep is refused before anything runs: one line, status 2, no file.
// GCC 12 sees an overlap in std::string's operator+ that cannot happen (its bug 105651).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
TEST(Runner, BadSweepIsRefusedAndWritesNothing) {
    // The loop writes 101 rates from 0.00 to 1.00 digit by digit: 57 becomes 0.57 and 100 becomes
    // 1.00. All of them are in range, so the case that uses them twice is refused for its size
    // alone, as 101 x 101 is 10201 cells.
    std::string Rates;
    for (int N = 0; N <= 100; ++N)
        Rates += (N > 0 ? "," : "") + std::to_string(N / 100) + "." + std::to_string(N % 100 / 10) +
                 std::to_string(N % 10);
    const std::vector<std::pair<std::vector<std::string>, std::string>> Cases = {
        {{"--vary", "speed=1,2"}, "--vary: unknown setting \"speed\""},
        {{"--vary", "hidden=0,1"}, "--vary: hidden: 0 is out of range (1 to 64)"},
        {{"--vary", "mutation-rate=0.5,2"}, "--vary: mutation-rate: 2 is out of range (0 to 1)"},
        // A double would round these into the range, or onto 0.
        {{"--vary", "mutation-rate=0.5,1.0000000000000000000000001"},
         "--vary: mutation-rate: 1.0000000000000000000000001 is out of range (0 to 1)"},
        {{"--vary", "crossover-rate=0.5,0." + std::string(330, '0') + "1"},
         "--vary: crossover-rate: 0." + std::string(330, '0') +
             "1 is too close to 0 to be told from it"},
        {{"--vary", "hidden="}, "--vary: hidden: no values"},
        {{"--vary", "hidden=1,,2"}, "--vary: hidden: an empty value in \"1,,2\""},
        {{"--vary", "hidden=1\n2"}, "--vary: hidden: \"1\\x0A2\" is not a whole number"},
        {{"--vary", "hidden=1,2", "--vary", "hidden=3"}, "--vary: hidden is varied twice"},
        {{"--vary", "crossover-rate=" + Rates, "--vary", "mutation-rate=" + Rates},
         "--vary: the grid of 101 x 101 values has more than 10000 cells"},
        {{"--vary", "hidden=1,2", "--hidden", "2"},
         "--vary: hidden is also given as --hidden; a setting is either varied or given once"},
    };
    // The reader is called in this process and nothing is run, so refused.csv serves just as a
    // valid name beside --study.
    for (const auto& [Vary, Says] : Cases) {
        std::vector<std::string> Args = {"--study", "5", "--csv", "refused.csv"};
        Args.insert(Args.end(), Vary.begin(), Vary.end());
        // The start of the message is compared, not the whole, so it may go on with further help
        // after the part given in the table.
        EXPECT_EQ(ReadArgs(Args).Error.rfind(Says, 0), 0u) << ReadArgs(Args).Error;
    }
    // A refused sweep starts nothing: its files are not made.
    const std::string Csv = TestFolder() + "/refused.csv", Svg = TestFolder() + "/refused.svg";
    // The valid file names are given together with the bad sweep, so files made before the sweep
    // is checked would be found below.
    const TOutcome O = RunProgram({"--study", "5", "--csv", Csv, "--plot", Svg, "--vary",
                                   "hidden=1,2", "--vary", "hidden=3"});
    EXPECT_EQ(O.Status, 2);
    EXPECT_TRUE(O.Out.empty()) << O.Out;
    EXPECT_EQ(O.Err, "quenlor-run: --vary: hidden is varied twice (see --help)\n");
    // access gives -1 for a path that does not exist, which is the wanted result for both files.
    EXPECT_EQ(::access(Csv.c_str(), F_OK), -1);
    EXPECT_EQ(::access(Svg.c_str(), F_OK), -1);
    const TOutcome Alone = RunProgram({"--vary", "hidden=1,2"});
    EXPECT_EQ(Alone.Err, "quenlor-run: --vary needs --study (see --help)\n");
    EXPECT_EQ(Alone.Status, 2);
    // Another setting than the varied one may be given once.
    EXPECT_EQ(
        RunProgram({"--study", "2", "--ticks", "40", "--vary", "hidden=1,2", "--population", "4"})
            .Status,
        0);
}
#pragma GCC diagnostic pop
