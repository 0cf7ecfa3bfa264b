#include "Options.h"

#include <charconv>
#include <vector>

namespace MainUnit {

namespace {

std::optional<std::uint64_t> ParseWhole(std::string_view Text, std::uint64_t Max) {
    std::uint64_t Value = 0;
    if (Text.empty() || Text.front() < '0' || Text.front() > '9')
        return std::nullopt;
    const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
    if (Error != std::errc() || End != Text.data() + Text.size() || Value > Max)
        return std::nullopt;
    return Value;
}

std::string Quoted(std::string_view Text) {
    return "'" + std::string(Text) + "'";
}

} // namespace

std::string RunUsage() {
    return "Usage: quenlor-run [options]\n"
           "Runs the colour-guessing evolution of quenlor-test without a window: 20 networks,\n"
           "one evaluated per tick, a new generation every 20 ticks, until one network\n"
           "guesses the four colours or the ticks run out.\n"
           "\n"
           "Options:\n"
           "  --seed N              seed of the random source (0 to 4294967295); without it\n"
           "                        the clock seeds, and the seed used is reported\n"
           "  --ticks N             the most ticks to run (at least 1; default 1000000)\n"
           "  --colors A,B,C,D      the four colours to guess, by name: Red, Violet, Blue,\n"
           "                        Green, Yellow, Olive (any letter case; default all Red)\n"
           "  --randomize-every K   choose new colours at random every K generations (K >= 1)\n"
           "  --perfect-only        stop only when every network of a generation was perfect\n"
           "  --trace               print the run as JSON Lines: the seed, each turnover,\n"
           "                        each tick and the stop\n"
           "  --weights             with --trace: add every network's genes to turnover lines\n"
           "  --save FILE           at the end, write the whole state to FILE (a checkpoint)\n"
           "  --resume FILE         continue from the checkpoint FILE instead of a new\n"
           "                        population; --ticks counts the ticks to run from there\n"
           "  --verify TRACE        re-run the seed and options of a --trace output and say\n"
           "                        whether every line is the same (exit 0) or show the first\n"
           "                        line that differs (exit 1)\n"
           "  --replay FILE         reproduce a session recorded by quenlor-test --record:\n"
           "                        print its stops at their ticks and a summary\n"
           "  --study RUNS          RUNS runs with the seeds S, S+1, ... and the options\n"
           "                        above; prints a summary line (solved runs, generations to\n"
           "                        solution: min, median, 90th percentile, max; mean ticks;\n"
           "                        runs per second)\n"
           "  --jobs J              with --study: J worker threads (default: all cores)\n"
           "  --seed-from S         with --study: the first seed (default 1)\n"
           "  --csv FILE            with --study: one row per run (seed, solved, generations,\n"
           "                        ticks, stop message)\n"
           "  --plot FILE.svg       with --study: a histogram of generations to solution\n"
           "  --help                show this text\n"
           "\n"
           "Without --trace one JSON line sums the run up: seed, ticks, generations, total\n"
           "fitness and stop message (null when the ticks ran out). Bad input, or a file that\n"
           "cannot be used, exits with status 2. The same seed and options always give the\n"
           "same run.\n";
}

TRunArgs ParseRunArgs(std::span<const std::string_view> Args) {
    TRunArgs Parsed;
    auto Fail = [&Parsed](std::string Message) {
        if (Parsed.Error.empty())
            Parsed.Error = std::move(Message);
    };
    bool ColorsGiven = false;
    bool TicksGiven = false;
    for (std::size_t I = 0; I < Args.size() && Parsed.Error.empty(); ++I) {
        std::string_view Name = Args[I];
        std::optional<std::string_view> Inline;
        if (const auto Eq = Name.find('=');
            Name.starts_with("--") && Eq != std::string_view::npos) {
            Inline = Name.substr(Eq + 1);
            Name = Name.substr(0, Eq);
        }
        auto Flag = [&]() {
            if (Inline)
                Fail(std::string(Name) + " takes no value");
        };
        auto Value = [&]() -> std::optional<std::string_view> {
            if (Inline)
                return Inline;
            if (I + 1 >= Args.size()) {
                Fail(std::string(Name) + " needs a value");
                return std::nullopt;
            }
            return Args[++I];
        };

        if (Name == "--help" || Name == "-h") {
            Flag();
            Parsed.Help = true;
        } else if (Name == "--trace") {
            Flag();
            Parsed.Config.Run.Trace = true;
        } else if (Name == "--weights") {
            Flag();
            Parsed.Config.Run.Weights = true;
        } else if (Name == "--perfect-only") {
            Flag();
            Parsed.Config.Run.PerfectOnly = true;
        } else if (Name == "--seed") {
            if (const auto V = Value()) {
                if (const auto N = ParseWhole(*V, 4294967295u))
                    Parsed.Config.Run.Seed = static_cast<std::uint32_t>(*N);
                else
                    Fail("--seed: " + Quoted(*V) + " is not a whole number from 0 to 4294967295");
            }
        } else if (Name == "--ticks") {
            if (const auto V = Value()) {
                const auto N = ParseWhole(*V, 1000000000000000000u);
                TicksGiven = true;
                if (N && *N >= 1)
                    Parsed.Config.Run.Ticks = *N;
                else
                    Fail("--ticks: " + Quoted(*V) + " is not a whole number of at least 1");
            }
        } else if (Name == "--randomize-every") {
            if (const auto V = Value()) {
                const auto N = ParseWhole(*V, 2147483647u);
                if (N && *N >= 1)
                    Parsed.Config.Run.RandomizeEvery = static_cast<std::int32_t>(*N);
                else
                    Fail("--randomize-every: " + Quoted(*V) +
                         " is not a whole number of at least 1");
            }
        } else if (Name == "--study") {
            if (const auto V = Value()) {
                const auto N = ParseWhole(*V, 1000000000u);
                if (N && *N >= 1)
                    Parsed.Config.StudyRuns = *N;
                else
                    Fail("--study: " + Quoted(*V) +
                         " is not a whole number of runs from 1 to "
                         "1000000000");
            }
        } else if (Name == "--jobs") {
            if (const auto V = Value()) {
                const auto N = ParseWhole(*V, 1024u);
                if (N && *N >= 1)
                    Parsed.Config.Jobs = static_cast<unsigned>(*N);
                else
                    Fail("--jobs: " + Quoted(*V) + " is not a whole number from 1 to 1024");
            }
        } else if (Name == "--seed-from") {
            if (const auto V = Value()) {
                if (const auto N = ParseWhole(*V, 4294967295u))
                    Parsed.Config.SeedFrom = static_cast<std::uint32_t>(*N);
                else
                    Fail("--seed-from: " + Quoted(*V) +
                         " is not a whole number from 0 to 4294967295");
            }
        } else if (Name == "--csv" || Name == "--plot") {
            if (const auto V = Value()) {
                if (V->empty())
                    Fail(std::string(Name) + " needs a file name");
                (Name == "--csv" ? Parsed.Config.CsvPath : Parsed.Config.PlotPath) =
                    std::string(*V);
            }
        } else if (Name == "--save" || Name == "--resume" || Name == "--verify" ||
                   Name == "--replay") {
            if (const auto V = Value()) {
                if (V->empty())
                    Fail(std::string(Name) + " needs a file name");
                std::string& Path = Name == "--save"     ? Parsed.Config.Run.SavePath
                                    : Name == "--resume" ? Parsed.Config.ResumePath
                                    : Name == "--verify" ? Parsed.Config.VerifyPath
                                                         : Parsed.Config.ReplayPath;
                Path = std::string(*V);
            }
        } else if (Name == "--colors") {
            ColorsGiven = true;
            if (const auto V = Value()) {
                std::string_view Rest = *V;
                std::vector<std::string_view> Names;
                while (true) {
                    const auto Comma = Rest.find(',');
                    Names.push_back(Rest.substr(0, Comma));
                    if (Comma == std::string_view::npos)
                        break;
                    Rest = Rest.substr(Comma + 1);
                }
                if (Names.size() != 4) {
                    Fail("--colors: " + Quoted(*V) + " does not name four colours A,B,C,D");
                } else {
                    for (std::size_t K = 0; K < 4; ++K) {
                        if (const auto C = ColorOfCaption(Names[K]))
                            Parsed.Config.Run.Colors[K] = *C;
                        else
                            Fail("--colors: " + Quoted(Names[K]) +
                                 " is not a colour (Red, Violet, Blue, Green, Yellow, Olive)");
                    }
                }
            }
        } else {
            Fail("unknown option " + Quoted(Args[I]));
        }
    }
    if (Parsed.Error.empty() && Parsed.Config.Run.Weights && !Parsed.Config.Run.Trace)
        Fail("--weights needs --trace");
    // Options that a mode takes from its file cannot also be given.
    const TRunConfig& C = Parsed.Config;
    const bool Course = C.Run.Seed || C.Run.RandomizeEvery || C.Run.PerfectOnly || ColorsGiven;
    if (!C.ResumePath.empty() && Course)
        Fail("--resume takes the seed, colours and options from the checkpoint; "
             "--seed, --colors, --randomize-every and --perfect-only cannot be added");
    const int Modes = !C.VerifyPath.empty() + !C.ReplayPath.empty() + !C.ResumePath.empty();
    if (Modes > 1)
        Fail("--verify, --replay and --resume cannot be combined");
    if (C.StudyRuns) {
        if (C.Run.Seed)
            Fail("--study takes its seeds from --seed-from, not --seed");
        else if (C.Run.Trace || C.Run.Weights || Modes > 0 || !C.Run.SavePath.empty())
            Fail("--study cannot be combined with --trace, --weights, --save, --resume, "
                 "--verify or --replay");
        else if (static_cast<std::uint64_t>(C.SeedFrom.value_or(1)) + *C.StudyRuns - 1 >
                 4294967295u)
            Fail("--study: the seeds from --seed-from " + std::to_string(C.SeedFrom.value_or(1)) +
                 " on would pass 4294967295");
    } else if (C.Jobs || C.SeedFrom || !C.CsvPath.empty() || !C.PlotPath.empty()) {
        Fail("--jobs, --seed-from, --csv and --plot belong to --study");
    }
    if ((!C.VerifyPath.empty() || !C.ReplayPath.empty()) &&
        (Course || C.Run.Trace || C.Run.Weights || TicksGiven || !C.Run.SavePath.empty()))
        Fail(std::string(!C.VerifyPath.empty() ? "--verify" : "--replay") +
             " takes everything from its file and no other option");
    return Parsed;
}

} // namespace MainUnit
