/*
 * Runs the evolution without a window and reports it as JSON lines and an exit status. The command
 * line is parsed into one configuration, and the entry point then picks a single mode: verify,
 * replay, study or a plain run. A plain run builds or restores a cycle, ticks it until a stop or
 * the tick limit, and appends its lines to a buffering writer. Verifying takes that same path with
 * a writer that has no stream and compares the text, so a change to the form of a trace line makes
 * traces saved earlier fail to match.
 */
#include "Runner.h"

#include "Json.h"
#include "Session.h"
#include "Study.h"
#include <Quenlor/Random.h>

#include <chrono>
#include <functional>
#include <thread>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

#include <charconv>
#include <cstring>
#include <exception>
#include <vector>

namespace MainUnit {

// Ends the line being built and writes the buffer out once it holds 65536 bytes, so a long trace
// costs few writes. A failed write is not reported here: the stream's error flag stays set, and a
// later Flush, such as the last one in RunMain, gives false for it.
void TLineWriter::EndLine() {
    Buffer += '\n';
    if (Stream != nullptr && Buffer.size() >= (1u << 16))
        Flush();
}

// Tells whether the stream has been free of errors so far, not just in this call, because ferror
// stays set after an earlier failure. Without a stream the buffer is left as it is, so the text
// can still be read, as VerifyTrace does through Kept.
bool TLineWriter::Flush() {
    if (Stream == nullptr)
        return true;
    if (!Buffer.empty()) {
        std::fwrite(Buffer.data(), 1, Buffer.size(), Stream);
        Buffer.clear();
    }
    return std::fflush(Stream) == 0 && !std::ferror(Stream);
}

// Builds the first line of a trace without its line end, which the caller adds through EndLine.
// ConfigFromHeader reads the same keys back, so a key renamed or dropped here must change there
// too.
void AppendHeaderLine(std::string& Out, const TEvaluationCycle& Cycle, const TRunConfig& Config,
                      std::optional<std::uint64_t> ResumedFrom) {
    // The cycle's seed is written rather than the configured one, so a run seeded from the clock
    // can be repeated from its trace as well.
    Out += "{\"seed\":";
    AppendJsonInteger(Out, Cycle.InitialSeed);
    Out += ",\"colors\":";
    AppendJsonColorNames(Out, Cycle.ChosenColors);
    Out += ",\"randomizeEvery\":";
    if (Config.RandomizeEvery)
        AppendJsonInteger(Out, *Config.RandomizeEvery);
    else
        Out += "null";
    Out += Config.PerfectOnly ? ",\"perfectOnly\":true" : ",\"perfectOnly\":false";
    Out += Config.Weights ? ",\"weights\":true" : ",\"weights\":false";
    // The key is there only for a resumed run. Its mere presence makes ConfigFromHeader refuse the
    // trace, as the seed alone does not lead to the state the run went on from.
    if (ResumedFrom) {
        Out += ",\"resumedFrom\":";
        AppendJsonInteger(Out, static_cast<std::int64_t>(*ResumedFrom));
    }
    Out += '}';
}

// Describes a turnover from the cycle as Tick left it. By then the generation count is already
// raised, while the total is that of the generation just ended: with 20 networks, the line for
// generation 1 is written after tick 20 and carries the sum of the scores from before the
// breeding.
void AppendTurnoverLine(std::string& Out, const TEvaluationCycle& Cycle, bool WithGenes) {
    Out += "{\"generation\":";
    AppendJsonInteger(Out, Cycle.GenerationCount);
    Out += ",\"total\":";
    AppendJsonInteger(Out, Cycle.TotalFitness);
    Out += ",\"average\":";
    AppendJsonString(Out, AverageFitnessText(Cycle.TotalFitness));
    Out += ",\"colors\":";
    AppendJsonColorNames(Out, Cycle.ChosenColors);
    Out += ",\"fingerprint\":\"";
    Out += FingerprintText(Fingerprint(Cycle));
    Out += '"';
    // One inner array per network, in the order of Nets. With one hidden neuron each holds 5 x 1 +
    // 2 x 12 = 29 numbers.
    if (WithGenes) {
        Out += ",\"genes\":[";
        // The networks hold what the turnover loaded into them.
        std::vector<double> Genes(static_cast<std::size_t>(Cycle.NumWeights));
        for (std::size_t I = 0; I < Cycle.Nets.size(); ++I) {
            Out += I > 0 ? ",[" : "[";
            Cycle.Nets[I].GetWeights(Genes);
            for (std::size_t K = 0; K < Genes.size(); ++K) {
                if (K > 0)
                    Out += ',';
                AppendJsonNumber(Out, Genes[K]);
            }
            Out += ']';
        }
        Out += ']';
    }
    Out += '}';
}

// Must be called before the next tick: the guesses are read from the cycle, which holds only those
// of the latest one. The tick number has to stay the first key, since TickOfLine knows a tick line
// by how it begins.
void AppendTickLine(std::string& Out, std::uint64_t TickNumber, const TTickReport& Report,
                    const TEvaluationCycle& Cycle) {
    Out += "{\"tick\":";
    AppendJsonInteger(Out, static_cast<std::int64_t>(TickNumber));
    Out += ",\"index\":";
    AppendJsonInteger(Out, Report.Index);
    Out += ",\"guesses\":[";
    for (std::size_t K = 0; K < 4; ++K) {
        if (K > 0)
            Out += ',';
        AppendJsonString(Out, Cycle.Guesses[K].Text());
    }
    Out += "],\"fitness\":";
    AppendJsonInteger(Out, Cycle.Nets[static_cast<std::size_t>(Report.Index)].Fitness);
    Out += '}';
}

void AppendSummaryLine(std::string& Out, const TRunResult& Result) {
    Out += "{\"seed\":";
    AppendJsonInteger(Out, Result.Seed);
    Out += ",\"ticks\":";
    AppendJsonInteger(Out, static_cast<std::int64_t>(Result.Ticks));
    Out += ",\"generations\":";
    AppendJsonInteger(Out, Result.Generations);
    Out += ",\"total\":";
    AppendJsonInteger(Out, Result.TotalFitness);
    Out += ",\"stop\":";
    if (Result.StopMessage)
        AppendJsonString(Out, *Result.StopMessage);
    else
        Out += "null";
    Out += '}';
}

// MaxTicks counts the ticks of this call, whereas the result reports the cycle's own TickCount:
// for a cycle already at tick 500, a MaxTicks of 100 runs at most ticks 501 to 600. With a
// MaxTicks of 0 nothing is run and the result describes the cycle as it stands.
TRunResult RunTicks(TEvaluationCycle& Cycle, const TRunConfig& Config, std::uint64_t MaxTicks,
                    TLineWriter* Trace) {
    const TRunOptions Options(Config);
    TRunResult Result;
    Result.Seed = Cycle.InitialSeed;
    const bool Tracing = Config.Trace && Trace != nullptr;
    for (std::uint64_t N = 1; N <= MaxTicks; ++N) {
        const TTickReport Report = Cycle.Tick(Options);
        if (Tracing) {
            // Within a tick the turnover comes before the evaluation, so its line is written
            // first.
            if (Report.TurnedOver) {
                AppendTurnoverLine(Trace->Line(), Cycle, Config.Weights);
                Trace->EndLine();
            }
            AppendTickLine(Trace->Line(), Cycle.TickCount, Report, Cycle);
            Trace->EndLine();
        }
        // A stop ends the loop after the line of the tick that found it. StopMessage stays unset
        // when the ticks run out, which the summary shows as null.
        if (Report.Stop != TStop::None) {
            Result.StopMessage = Report.Message;
            if (Tracing) {
                Trace->Line() += "{\"stop\":";
                AppendJsonString(Trace->Line(), Report.Message);
                Trace->Line() += '}';
                Trace->EndLine();
            }
            break;
        }
    }
    Result.Ticks = Cycle.TickCount;
    Result.Generations = Cycle.GenerationCount;
    Result.TotalFitness = Cycle.TotalFitness;
    return Result;
}

// Makes the cycle, runs it and saves it when a path is given. The configuration is copied because
// a checkpoint overrules its randomize interval and perfect-only option; the tick limit, trace,
// weights and save path still come from the caller.
TRunResult Run(const TRunConfig& Config, TLineWriter* Trace, const TCheckpoint* Resume,
               Quenlor::TRandom* Source) {
    TRunConfig Effective = Config;
    std::optional<std::uint64_t> ResumedFrom;
    std::optional<TEvaluationCycle> Cycle;
    if (Resume != nullptr) {
        // The population is replaced at once, so the seed it is built from does not matter.
        Cycle.emplace(Resume->InitialSeed, Source);
        RestoreCheckpoint(*Resume, *Cycle);
        // Taken over before the header is written, so that the header shows the options in force
        // and a checkpoint saved later carries them on.
        Effective.RandomizeEvery = Resume->RandomizeEvery;
        Effective.PerfectOnly = Resume->PerfectOnly;
        ResumedFrom = Resume->Ticks;
    } else {
        Cycle.emplace(Config.Seed, Source);
        // A new cycle starts with four reds, so the configured colours have to be in place before
        // the header shows them and the first tick uses them.
        Cycle->ChosenColors = Config.Colors;
    }
    if (Effective.Trace && Trace != nullptr) {
        AppendHeaderLine(Trace->Line(), *Cycle, Effective, ResumedFrom);
        Trace->EndLine();
    }
    TRunResult Result = RunTicks(*Cycle, Effective, Config.Ticks, Trace);
    if (!Config.SavePath.empty()) {
        std::string Error;
        // The state after the last tick is saved whether the run stopped or ran out of ticks. A
        // failure is thrown, so the caller gets no result then.
        if (!SaveCheckpointFile(
                Config.SavePath,
                CaptureCheckpoint(*Cycle, Effective.RandomizeEvery, Effective.PerfectOnly), Error))
            throw std::runtime_error(Config.SavePath + ": " + Error);
    }
    return Result;
}

namespace {

// Reads a number made of digits only, from 0 to Max. The test for an empty text must come first,
// as front may not be called on one. The end test turns away leftovers: "12x" is read as 12 with
// the x remaining. A number too large for 64 bits fails through Error instead of wrapping, and
// "007" gives 7.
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

// The limits, defaults and population size quoted here are plain text, not taken from the
// constants, so a change to one of them needs the same change here.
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

// Works in two steps: the loop reads each option on its own, then the checks after it refuse
// combinations. Only the first error is kept and the loop ends with it, so the later checks can
// call Fail without hiding that message. When an option is given twice, the later value counts.
TRunArgs ParseRunArgs(std::span<const std::string_view> Args) {
    TRunArgs Parsed;
    auto Fail = [&Parsed](std::string Message) {
        if (Parsed.Error.empty())
            Parsed.Error = std::move(Message);
    };
    // Colours and ticks have defaults, so their values cannot show whether they were given:
    // --colors Red,Red,Red,Red equals the default and still clashes with --resume.
    bool ColorsGiven = false;
    bool TicksGiven = false;
    for (std::size_t I = 0; I < Args.size() && Parsed.Error.empty(); ++I) {
        std::string_view Name = Args[I];
        std::optional<std::string_view> Inline;
        // Splits --seed=5 into the name --seed and the inline value 5. The cut is at the first
        // equals sign, so a file name given this way may hold further ones.
        if (const auto Eq = Name.find('=');
            Name.starts_with("--") && Eq != std::string_view::npos) {
            Inline = Name.substr(Eq + 1);
            Name = Name.substr(0, Eq);
        }
        // Makes --trace=no an error, where ignoring the value would switch the trace on.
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
            Parsed.Config.Trace = true;
        } else if (Name == "--weights") {
            Flag();
            Parsed.Config.Weights = true;
        } else if (Name == "--perfect-only") {
            Flag();
            Parsed.Config.PerfectOnly = true;
        } else if (Name == "--seed") {
            if (const auto V = Value()) {
                if (const auto N = ParseWhole(*V, 4294967295u))
                    Parsed.Config.Seed = static_cast<std::uint32_t>(*N);
                else
                    Fail("--seed: " + Quoted(*V) + " is not a whole number from 0 to 4294967295");
            }
        } else if (Name == "--ticks") {
            if (const auto V = Value()) {
                // The cap of 10 to the 18th fits a signed 64-bit integer, the type in which tick
                // counts are written out.
                const auto N = ParseWhole(*V, 1000000000000000000u);
                TicksGiven = true;
                if (N && *N >= 1)
                    Parsed.Config.Ticks = *N;
                else
                    Fail("--ticks: " + Quoted(*V) + " is not a whole number of at least 1");
            }
        } else if (Name == "--randomize-every") {
            if (const auto V = Value()) {
                // The cap is the largest value of the 32-bit interval it is cast to. A 0 is
                // refused, as Tick takes an interval of 0 to mean never.
                const auto N = ParseWhole(*V, 2147483647u);
                if (N && *N >= 1)
                    Parsed.Config.RandomizeEvery = static_cast<std::int32_t>(*N);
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
                // An empty path stands for "no file asked for" in the rest of the code, so --csv=
                // would otherwise be dropped without a word.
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
                // The last branch takes whatever the first three do not name, so an option added
                // to the condition above needs a branch of its own here.
                std::string& Path = Name == "--save"     ? Parsed.Config.SavePath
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
                // Cuts at each comma, which gives one name more than there are commas. Empty
                // pieces count as names: "Red,,Blue,Red" passes the test for four, and its empty
                // second name is left to ColorOfCaption to judge.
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
                            Parsed.Config.Colors[K] = *C;
                        else
                            Fail("--colors: " + Quoted(Names[K]) +
                                 " is not a colour (Red, Violet, Blue, Green, Yellow, Olive)");
                    }
                }
            }
        } else {
            // No value has been taken at this point, so Args[I] is still the whole argument and
            // the message shows it as typed.
            Fail("unknown option " + Quoted(Args[I]));
        }
    }
    if (Parsed.Error.empty() && Parsed.Config.Weights && !Parsed.Config.Trace)
        Fail("--weights needs --trace");
    // Options that a mode takes from its file cannot also be given.
    const TRunConfig& C = Parsed.Config;
    // The options that decide how a run unfolds. --ticks is not among them, since a resumed run
    // still takes its own limit.
    const bool Course = C.Seed || C.RandomizeEvery || C.PerfectOnly || ColorsGiven;
    if (!C.ResumePath.empty() && Course)
        Fail("--resume takes the seed, colours and options from the checkpoint; "
             "--seed, --colors, --randomize-every and --perfect-only cannot be added");
    // Each test is 0 or 1, so the sum counts the modes given. --save is not one of them and may go
    // with --resume, which carries a run on from one checkpoint to the next.
    const int Modes = !C.VerifyPath.empty() + !C.ReplayPath.empty() + !C.ResumePath.empty();
    if (Modes > 1)
        Fail("--verify, --replay and --resume cannot be combined");
    // A study's last seed is the first plus the runs minus 1, added in 64 bits so that the sum
    // cannot wrap: from 4294967290, 6 runs end at 4294967295 and pass, while 7 would need
    // 4294967296 and are refused.
    if (C.StudyRuns) {
        if (C.Seed)
            Fail("--study takes its seeds from --seed-from, not --seed");
        else if (C.Trace || C.Weights || Modes > 0 || !C.SavePath.empty())
            Fail("--study cannot be combined with --trace, --weights, --save, --resume, "
                 "--verify or --replay");
        else if (static_cast<std::uint64_t>(C.SeedFrom.value_or(1)) + *C.StudyRuns - 1 >
                 4294967295u)
            Fail("--study: the seeds from --seed-from " + std::to_string(C.SeedFrom.value_or(1)) +
                 " on would pass 4294967295");
    } else if (C.Jobs || C.SeedFrom || !C.CsvPath.empty() || !C.PlotPath.empty()) {
        Fail("--jobs, --seed-from, --csv and --plot belong to --study");
    }
    // TicksGiven is needed here because the tick limit has a default; even a --ticks equal to it
    // is refused rather than ignored.
    if ((!C.VerifyPath.empty() || !C.ReplayPath.empty()) &&
        (Course || C.Trace || C.Weights || TicksGiven || !C.SavePath.empty()))
        Fail(std::string(!C.VerifyPath.empty() ? "--verify" : "--replay") +
             " takes everything from its file and no other option");
    return Parsed;
}

namespace {

// A line end at the close of the text adds no empty line: "a\nb\n" gives two lines, while "a\n\nb"
// gives three, the second empty. The lines are views into Text, so its storage must outlive them.
std::vector<std::string_view> SplitLines(std::string_view Text) {
    std::vector<std::string_view> Lines;
    while (!Text.empty()) {
        const auto End = Text.find('\n');
        Lines.push_back(Text.substr(0, End));
        if (End == std::string_view::npos)
            break;
        Text = Text.substr(End + 1);
    }
    return Lines;
}

// Reads the seed and options from the first line of a trace.
bool ConfigFromHeader(std::string_view Line, TRunConfig& Config, std::string& Error) {
    std::string JsonError;
    const auto V = ParseJson(Line, JsonError);
    if (!V || V->Kind != TJsonValue::TKind::Object) {
        Error = "line 1 is not a trace header: " + (V ? std::string("not an object") : JsonError);
        return false;
    }
    if (V->Find("resumedFrom") != nullptr) {
        Error = "a trace of a resumed run cannot be re-run on its own (it needs the checkpoint)";
        return false;
    }
    const TJsonValue* Seed = V->Find("seed");
    // Find gives null for a missing key, so the pointer is tested before it is used. A missing
    // seed and one out of range end in the same error.
    const auto S = Seed ? Seed->AsInteger(0, 4294967295) : std::nullopt;
    if (!S) {
        Error = "line 1 has no \"seed\" from 0 to 4294967295";
        return false;
    }
    Config.Seed = static_cast<std::uint32_t>(*S);
    const auto Colors = JsonColorNames(V->Find("colors"));
    if (!Colors) {
        Error = "line 1 has no \"colors\" with four colour names";
        return false;
    }
    Config.Colors = *Colors;
    const TJsonValue* Every = V->Find("randomizeEvery");
    // A missing key counts as null: RandomizeEvery stays unset and the re-run chooses no random
    // colours.
    if (Every != nullptr && Every->Kind != TJsonValue::TKind::Null) {
        const auto K = Every->AsInteger(1, 2147483647);
        if (!K) {
            Error = "line 1: \"randomizeEvery\" is neither null nor a whole number of at least 1";
            return false;
        }
        Config.RandomizeEvery = static_cast<std::int32_t>(*K);
    }
    // Each key is paired with the address of the field it fills. Neither may be missing, since
    // both change the lines that the re-run writes or the tick it stops at.
    for (const auto& [Key, Flag] :
         {std::pair<const char*, bool*>{"perfectOnly", &Config.PerfectOnly},
          std::pair<const char*, bool*>{"weights", &Config.Weights}}) {
        const TJsonValue* B = V->Find(Key);
        if (B == nullptr || B->Kind != TJsonValue::TKind::Bool) {
            Error = std::string("line 1 has no \"") + Key + "\" true or false";
            return false;
        }
        *Flag = B->Bool;
    }
    // The header has no key for the trace itself, yet without this the re-run would write no lines
    // to compare.
    Config.Trace = true;
    return true;
}

// The tick number of a tick line, if it is one.
std::optional<std::uint64_t> TickOfLine(std::string_view Line) {
    // Has to match what AppendTickLine writes byte for byte; a line with blanks put in is not
    // taken for a tick line. What follows the number is not checked, so {"tick":57,"index":17 is
    // enough to give 57.
    constexpr std::string_view Prefix = "{\"tick\":";
    if (!Line.starts_with(Prefix))
        return std::nullopt;
    std::uint64_t N = 0;
    const char* Begin = Line.data() + Prefix.size();
    const auto [End, Error] = std::from_chars(Begin, Line.data() + Line.size(), N);
    if (Error != std::errc() || End == Begin)
        return std::nullopt;
    return N;
}

} // namespace

// Rebuilds the configuration from the header, runs it again in memory and compares the lines.
// Gives 0 when they all match, 1 at the first difference, which goes to Out, and 2 when the file
// cannot be used, with the reason in Error.
int VerifyTrace(const std::string& Path, std::FILE* Out, std::string& Error) {
    std::string Text;
    if (!ReadWholeFile(Path, Text, Error))
        return 2;
    const std::vector<std::string_view> Lines = SplitLines(Text);
    if (Lines.empty()) {
        Error = "the file is empty";
        return 2;
    }
    TRunConfig Config;
    if (!ConfigFromHeader(Lines.front(), Config, Error))
        return 2;
    // The header does not tell the length of the run, so the highest tick number in the file
    // becomes the limit. The last line alone would not do, as it may be a stop line. A trace that
    // is only a header gives 0 ticks, and the re-run then writes just its header.
    Config.Ticks = 0;
    for (const std::string_view Line : Lines)
        if (const auto N = TickOfLine(Line))
            Config.Ticks = std::max(Config.Ticks, *N);

    // Without a stream the lines collect in the writer's buffer. The configuration has no save
    // path, so the re-run writes no checkpoint.
    TLineWriter Rerun(nullptr);
    Run(Config, &Rerun);
    const std::vector<std::string_view> Expected = SplitLines(Rerun.Kept());
    const std::size_t Common = std::min(Lines.size(), Expected.size());
    // Goes one step past the shorter list, so that a missing or extra line is found too: with 5
    // lines against 7 that agree so far, index 5 sets "(no line)" against the sixth.
    for (std::size_t I = 0; I <= Common; ++I) {
        const bool TraceEnds = I == Lines.size();
        const bool RerunEnds = I == Expected.size();
        if (TraceEnds && RerunEnds)
            break;
        if (!TraceEnds && !RerunEnds && Lines[I] == Expected[I])
            continue;
        // The views have no terminating zero, so each is printed with its length. The 11 is only
        // an upper bound, within which "(no line)" prints whole.
        std::fprintf(Out, "line %zu differs:\n  trace: %.*s\n  rerun: %.*s\n", I + 1,
                     static_cast<int>(TraceEnds ? 11 : Lines[I].size()),
                     TraceEnds ? "(no line)" : Lines[I].data(),
                     static_cast<int>(RerunEnds ? 11 : Expected[I].size()),
                     RerunEnds ? "(no line)" : Expected[I].data());
        return 1;
    }
    std::fprintf(Out, "identical: all %zu lines match a re-run of seed %u\n", Lines.size(),
                 *Config.Seed);
    return 0;
}

// Plays a recorded session on a new cycle with the same seed and checks that the stops come at the
// same ticks with the same messages. Gives 0 when they do, 1 when they differ, with the summary
// line printed all the same, and 2 when the file cannot be read as a session.
int ReplaySession(const std::string& Path, std::FILE* Out, std::string& Error) {
    std::string Text;
    if (!ReadWholeFile(Path, Text, Error))
        return 2;
    const auto Session = SessionFromJsonLines(Text, Error);
    if (!Session)
        return 2;

    TEvaluationCycle Cycle(Session->Seed);
    TFixedOptions Options;
    // Relies on the events being in the order of their ticks: the last one sets how far to run,
    // and ApplyUpTo halts at the first that lies ahead.
    const std::uint64_t End = Session->Events.empty() ? 0 : Session->Events.back().Tick;
    std::vector<std::pair<std::uint64_t, std::string>> Recorded, Replayed;
    for (const TSessionEvent& E : Session->Events)
        if (E.Action == TSessionAction::Solution)
            Recorded.emplace_back(E.Tick, E.Message);

    TLineWriter Writer(Out);
    std::size_t Next = 0;
    // Next keeps its place between calls, so each event is applied once. An event recorded at tick
    // 40 is applied when 40 ticks are done, and tick 41 is the first to feel it.
    const auto ApplyUpTo = [&](std::uint64_t Done) {
        for (; Next < Session->Events.size() && Session->Events[Next].Tick <= Done; ++Next)
            ApplySessionEvent(Session->Events[Next], Cycle, Options);
    };
    while (Cycle.TickCount < End) {
        ApplyUpTo(Cycle.TickCount);
        const TTickReport Report = Cycle.Tick(Options);
        // Unlike in RunTicks, a stop does not end the loop: the recording may go on after it, and
        // the comparison needs the later stops as well.
        if (Report.Stop != TStop::None) {
            Replayed.emplace_back(Cycle.TickCount, Report.Message);
            Writer.Line() += "{\"tick\":";
            AppendJsonInteger(Writer.Line(), static_cast<std::int64_t>(Cycle.TickCount));
            Writer.Line() += ",\"stop\":";
            AppendJsonString(Writer.Line(), Report.Message);
            Writer.Line() += '}';
            Writer.EndLine();
        }
    }
    // The loop applies events only ahead of a further tick, so those of the last tick are still
    // due here, as are all of them when End is 0.
    ApplyUpTo(End);
    const bool Same = Recorded == Replayed;
    Writer.Line() += "{\"seed\":";
    AppendJsonInteger(Writer.Line(), Session->Seed);
    Writer.Line() += ",\"ticks\":";
    AppendJsonInteger(Writer.Line(), static_cast<std::int64_t>(Cycle.TickCount));
    Writer.Line() += ",\"generations\":";
    AppendJsonInteger(Writer.Line(), Cycle.GenerationCount);
    Writer.Line() += ",\"total\":";
    AppendJsonInteger(Writer.Line(), Cycle.TotalFitness);
    Writer.Line() += ",\"stops\":";
    AppendJsonInteger(Writer.Line(), static_cast<std::int64_t>(Replayed.size()));
    Writer.Line() += Same ? ",\"matchesRecording\":true}" : ",\"matchesRecording\":false}";
    Writer.EndLine();
    Writer.Flush();
    if (!Same) {
        Error = "the replayed stops differ from the recorded ones";
        return 1;
    }
    return 0;
}

namespace {

// Rounds to whole seconds and gives hours, minutes and seconds: 3725.4 becomes 3725, shown as
// 1:02:05. Hours are not cut at a day, so 100 hours read 100:00:00.
std::string Duration(double Seconds) {
    const auto S = static_cast<long long>(Seconds + 0.5);
    char Buffer[32];
    std::snprintf(Buffer, sizeof Buffer, "%lld:%02lld:%02lld", S / 3600, S / 60 % 60, S % 60);
    return Buffer;
}

int StudyMain(const TRunConfig& Config) {
    std::string Error;
    // Both paths are tried before the first run, so that a long study does not end with results it
    // cannot write.
    for (const std::string* Path : {&Config.CsvPath, &Config.PlotPath})
        if (!Path->empty() && !CanWriteFileAtomically(*Path, Error)) {
            std::fprintf(stderr, "quenlor-run: %s: %s\n", Path->c_str(), Error.c_str());
            return 2;
        }
    const std::uint64_t Runs = *Config.StudyRuns;
    const std::uint32_t SeedFrom = Config.SeedFrom.value_or(1);
    // hardware_concurrency may give 0 when the number of cores is not known, hence the floor of 1.
    const unsigned Jobs = Config.Jobs.value_or(std::max(1u, std::thread::hardware_concurrency()));
    // A steady clock, so that setting the system time during the study cannot distort the rates.
    const auto Start = std::chrono::steady_clock::now();
    auto Seconds = [&Start] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    };
    // Stays empty unless the error output is a terminal, which keeps the carriage returns out of
    // log files. Whether it is empty is tested again after the study, to end the progress line.
    std::function<void(std::uint64_t)> Progress;
    if (::isatty(STDERR_FILENO))
        Progress = [&](std::uint64_t Done) {
            const double Elapsed = Seconds();
            // After 250 of 1000 runs in 10 seconds the rate is 25, so 750 / 25 = 30 seconds are
            // left, shown as 0:00:30. A rate of 0 cannot be divided by and shows a question mark.
            const double Rate = Elapsed > 0 ? static_cast<double>(Done) / Elapsed : 0.0;
            const std::string Left =
                Rate > 0 ? Duration(static_cast<double>(Runs - Done) / Rate) : "?";
            // The carriage return writes over the previous text, and the blanks at the end cover
            // what a longer one left behind.
            std::fprintf(stderr, "\r%llu/%llu runs, %.1f runs/s, %s left   ",
                         static_cast<unsigned long long>(Done),
                         static_cast<unsigned long long>(Runs), Rate, Left.c_str());
            std::fflush(stderr);
        };
    const std::vector<TStudyRun> Results = RunStudy(Config, Runs, SeedFrom, Jobs, Progress);
    const double Elapsed = Seconds();
    if (Progress)
        std::fputc('\n', stderr);

    if (!Config.CsvPath.empty() && !WriteFileAtomically(Config.CsvPath, StudyCsv(Results), Error)) {
        std::fprintf(stderr, "quenlor-run: %s: %s\n", Config.CsvPath.c_str(), Error.c_str());
        return 2;
    }
    // The table is already on disk when the plot fails, and it stays there; only the summary line
    // is then not printed.
    if (!Config.PlotPath.empty() &&
        !WriteFileAtomically(Config.PlotPath, StudyHistogramSvg(Results), Error)) {
        std::fprintf(stderr, "quenlor-run: %s: %s\n", Config.PlotPath.c_str(), Error.c_str());
        return 2;
    }
    const std::string Line = StudySummaryJson(
        Summarize(Results), SeedFrom, Elapsed > 0 ? static_cast<double>(Runs) / Elapsed : 0.0);
    std::printf("%s\n", Line.c_str());
    // Standard output is buffered, so a failed write may show only at this flush.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace

// Chooses the mode and turns its outcome into the exit status. Option errors are tested before
// --help, so a bad option wins over it. An exception from any mode ends here as a message and
// status 1, which is how a failed save in Run and the cycle's generation limit are reported.
int RunMain(int Argc, char** Argv) {
    try {
        // Skips the program name when there is one; with an Argc of 0 the range is empty instead
        // of starting past its end.
        std::vector<std::string_view> Args(Argv + (Argc > 0 ? 1 : 0), Argv + Argc);
        const TRunArgs Parsed = ParseRunArgs(Args);
        if (!Parsed.Error.empty()) {
            std::fprintf(stderr, "quenlor-run: %s (see --help)\n", Parsed.Error.c_str());
            return 2;
        }
        if (Parsed.Help) {
            std::fputs(RunUsage().c_str(), stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        const TRunConfig& Config = Parsed.Config;
        std::string Error;
        if (!Config.VerifyPath.empty() || !Config.ReplayPath.empty()) {
            const std::string& Path =
                !Config.VerifyPath.empty() ? Config.VerifyPath : Config.ReplayPath;
            // ParseRunArgs refuses the two paths together, so an empty verify path means a replay.
            const int Status = !Config.VerifyPath.empty() ? VerifyTrace(Path, stdout, Error)
                                                          : ReplaySession(Path, stdout, Error);
            // Flushed before the error text is written, so that the two come out in order on a
            // terminal.
            std::fflush(stdout);
            if (Status != 0 && !Error.empty())
                std::fprintf(stderr, "quenlor-run: %s: %s\n", Path.c_str(), Error.c_str());
            return Status;
        }

        if (Config.StudyRuns)
            return StudyMain(Config);

        std::optional<TCheckpoint> Resume;
        if (!Config.ResumePath.empty()) {
            Resume = LoadCheckpointFile(Config.ResumePath, Error);
            if (!Resume) {
                std::fprintf(stderr, "quenlor-run: %s: %s\n", Config.ResumePath.c_str(),
                             Error.c_str());
                return 2;
            }
        }
        // Find out before running whether the checkpoint can be written at all.
        if (!Config.SavePath.empty() && !CanWriteFileAtomically(Config.SavePath, Error)) {
            std::fprintf(stderr, "quenlor-run: %s: %s\n", Config.SavePath.c_str(), Error.c_str());
            return 2;
        }

        TLineWriter Out(stdout);
        const TRunResult Result = Run(Config, &Out, Resume ? &*Resume : nullptr);
        // Without a trace Run leaves the writer empty, so this summary is the only line printed.
        if (!Config.Trace) {
            AppendSummaryLine(Out.Line(), Result);
            Out.EndLine();
        }
        if (!Out.Flush()) {
            std::fprintf(stderr, "quenlor-run: could not write the output: %s\n",
                         std::strerror(errno));
            return 1;
        }
        return 0;
    } catch (const std::exception& Error) {
        std::fprintf(stderr, "quenlor-run: %s\n", Error.what());
        return 1;
    }
}

} // namespace MainUnit
