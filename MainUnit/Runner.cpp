#include "Runner.h"

#include "Json.h"
#include "Random.h"

#include <charconv>
#include <cstring>
#include <exception>
#include <vector>

namespace MainUnit {

void TLineWriter::EndLine() {
    Buffer += '\n';
    if (Buffer.size() >= (1u << 16))
        Flush();
}

bool TLineWriter::Flush() {
    if (!Buffer.empty()) {
        std::fwrite(Buffer.data(), 1, Buffer.size(), Stream);
        Buffer.clear();
    }
    return std::fflush(Stream) == 0 && !std::ferror(Stream);
}

void AppendTurnoverLine(std::string& Out, const TEvaluationCycle& Cycle, bool WithGenes) {
    Out += "{\"generation\":";
    AppendJsonInteger(Out, Cycle.GenerationCount);
    Out += ",\"total\":";
    AppendJsonInteger(Out, Cycle.TotalFitness);
    Out += ",\"average\":";
    AppendJsonString(Out, AverageFitnessText(Cycle.TotalFitness));
    Out += ",\"colors\":[";
    for (std::size_t K = 0; K < 4; ++K) {
        if (K > 0)
            Out += ',';
        AppendJsonString(Out, CaptionOfColor(Cycle.ChosenColors[K]));
    }
    Out += ']';
    if (WithGenes) {
        Out += ",\"genes\":[";
        for (std::size_t I = 0; I < Cycle.Chromosomes.size(); ++I) {
            Out += I > 0 ? ",[" : "[";
            // The networks hold what the turnover loaded into them.
            std::vector<double> Genes(static_cast<std::size_t>(Cycle.NumWeights));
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

TRunResult Run(const TRunConfig& Config, TLineWriter* Trace) {
    TEvaluationCycle Cycle(Config.Seed);
    Cycle.ChosenColors = Config.Colors;
    const TRunOptions Options(Config);
    TRunResult Result;
    Result.Seed = Cycle.InitialSeed;
    const bool Tracing = Config.Trace && Trace != nullptr;
    if (Tracing) {
        Trace->Line() += "{\"seed\":";
        AppendJsonInteger(Trace->Line(), Result.Seed);
        Trace->Line() += '}';
        Trace->EndLine();
    }
    for (std::uint64_t N = 1; N <= Config.Ticks; ++N) {
        const TTickReport Report = Cycle.Tick(Options);
        Result.Ticks = N;
        if (Tracing) {
            if (Report.TurnedOver) {
                AppendTurnoverLine(Trace->Line(), Cycle, Config.Weights);
                Trace->EndLine();
            }
            AppendTickLine(Trace->Line(), N, Report, Cycle);
            Trace->EndLine();
        }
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
    Result.Generations = Cycle.GenerationCount;
    Result.TotalFitness = Cycle.TotalFitness;
    return Result;
}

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
           "  --help                show this text\n"
           "\n"
           "Without --trace one JSON line sums the run up: seed, ticks, generations, total\n"
           "fitness and stop message (null when the ticks ran out). Bad input exits with\n"
           "status 2. The same seed and options always give the same run.\n";
}

TRunArgs ParseRunArgs(std::span<const std::string_view> Args) {
    TRunArgs Parsed;
    auto Fail = [&Parsed](std::string Message) {
        if (Parsed.Error.empty())
            Parsed.Error = std::move(Message);
    };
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
                const auto N = ParseWhole(*V, 1000000000000000000u);
                if (N && *N >= 1)
                    Parsed.Config.Ticks = *N;
                else
                    Fail("--ticks: " + Quoted(*V) + " is not a whole number of at least 1");
            }
        } else if (Name == "--randomize-every") {
            if (const auto V = Value()) {
                const auto N = ParseWhole(*V, 2147483647u);
                if (N && *N >= 1)
                    Parsed.Config.RandomizeEvery = static_cast<std::int32_t>(*N);
                else
                    Fail("--randomize-every: " + Quoted(*V) +
                         " is not a whole number of at least 1");
            }
        } else if (Name == "--colors") {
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
                            Parsed.Config.Colors[K] = *C;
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
    if (Parsed.Error.empty() && Parsed.Config.Weights && !Parsed.Config.Trace)
        Fail("--weights needs --trace");
    return Parsed;
}

int RunMain(int Argc, char** Argv) {
    try {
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
        TLineWriter Out(stdout);
        const TRunResult Result = Run(Parsed.Config, &Out);
        if (!Parsed.Config.Trace) {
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
