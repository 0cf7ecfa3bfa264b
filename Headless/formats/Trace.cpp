#include "formats/Trace.h"

#include "MainUnit/Colors.h"
#include "formats/CycleSettingsJson.h"
#include "formats/Fingerprint.h"
#include "formats/JsonColors.h"
#include "formats/WrittenBy.h"
#include "json/JsonWriter.h"

#include <array>
#include <vector>

namespace Headless::Formats {

void AppendHeaderLine(std::string& Out, const MainUnit::TEvaluationCycle& Cycle,
                      const TTraceHeader& Config) {
    // Version 1 has no stamps; version 2 no build.
    std::optional<std::string_view> WrittenBy;
    if (Config.Version >= 3 && Config.WrittenBy)
        WrittenBy = *Config.WrittenBy;
    Json::TJsonMembers Members = Config.Version >= 2
                                     ? OpenFileHeader(Out, TraceFormat, Config.Version, WrittenBy)
                                     : Json::TJsonMembers(Out += '{');
    Members.Integer("seed", Cycle.InitialSeed);
    AppendJsonColorNames(Members.Key("colors"), Cycle.ChosenColors);
    Members.OptionalInteger("randomizeEvery", Config.RandomizeEvery)
        .Bool("perfectOnly", Config.PerfectOnly)
        .Bool("weights", Config.Weights);
    AppendCycleSettings(Members, Config.Cycle);
    if (Config.ResumedFrom)
        Members.Integer("resumedFrom", static_cast<std::int64_t>(*Config.ResumedFrom));
    Out += '}';
}

std::size_t MostTraceLineBytes(const MainUnit::TCycleSettings& Cycle, bool Weights) {
    // Every line but a turnover line with genes is short: a tick line's four guesses take a few
    // hundred bytes at most, a stop line a message of some sixty. The margin covers them and the
    // turnover line's own members.
    constexpr std::size_t Margin = 4096;
    if (!Weights)
        return Margin;
    // The longest shortest form of a double, "-2.2250738585072014e-308", and its comma; a
    // network's brackets and comma.
    constexpr std::size_t GeneBytes = 25;
    const auto Nets = static_cast<std::size_t>(Cycle.Population);
    const auto Genes = static_cast<std::size_t>(Cycle.WeightCount());
    return Margin + Nets * (Genes * GeneBytes + 3);
}

void AppendTurnoverLine(std::string& Out, const MainUnit::TEvaluationCycle& Cycle, bool WithGenes) {
    Out += '{';
    Json::TJsonMembers Members(Out);
    Members.Integer("generation", Cycle.GenerationCount)
        .Integer("total", Cycle.TotalFitness)
        .String("average", MainUnit::AverageFitnessText(Cycle.TotalFitness));
    AppendJsonColorNames(Members.Key("colors"), Cycle.ChosenColors);
    Members.String("fingerprint", FingerprintText(Fingerprint(Cycle)));
    if (WithGenes) {
        Members.Key("genes") += '[';
        // The networks hold what the turnover loaded into them.
        std::vector<double> Genes(static_cast<std::size_t>(Cycle.NumWeights));
        for (std::size_t I = 0; I < Cycle.Nets.size(); ++I) {
            Out += I > 0 ? ",[" : "[";
            Cycle.Nets[I].GetWeights(Genes);
            for (std::size_t K = 0; K < Genes.size(); ++K) {
                if (K > 0)
                    Out += ',';
                Json::AppendJsonNumber(Out, Genes[K]);
            }
            Out += ']';
        }
        Out += ']';
    }
    Out += '}';
}

void AppendTickLine(std::string& Out, std::uint64_t TickNumber, const MainUnit::TTickReport& Report,
                    const MainUnit::TEvaluationCycle& Cycle) {
    Out += '{';
    Json::TJsonMembers Members(Out);
    Members.Integer("tick", static_cast<std::int64_t>(TickNumber)).Integer("index", Report.Index);
    Members.Key("guesses") += '[';
    for (std::size_t K = 0; K < 4; ++K) {
        if (K > 0)
            Out += ',';
        const std::array<double, 3>& O = Cycle.Guesses[K].Outputs;
        if (MainUnit::AreBits(O[0], O[1], O[2])) {
            // A binary network's guess reads "0" or "1" per output and needs no escaping: written
            // straight into the line, it spares building the text of every guess of every tick.
            const char Text[] = {'"', O[0] == 1.0 ? '1' : '0', O[1] == 1.0 ? '1' : '0',
                                 O[2] == 1.0 ? '1' : '0', '"'};
            Out.append(Text, sizeof Text);
        } else {
            Json::AppendJsonString(Out, Cycle.Guesses[K].Text());
        }
    }
    Out += ']';
    Members.Integer("fitness", Cycle.Nets[static_cast<std::size_t>(Report.Index)].Fitness);
    Out += '}';
}

void AppendStopLine(std::string& Out, const std::string& Message) {
    Out += '{';
    Json::TJsonMembers(Out).String("stop", Message);
    Out += '}';
}

void AppendEndLine(std::string& Out, TEnd Why, std::uint64_t Ticks) {
    Out += '{';
    Json::TJsonMembers(Out)
        .String("end", Why == TEnd::TickLimit ? "tick limit" : "generation limit")
        .Integer("ticks", static_cast<std::int64_t>(Ticks));
    Out += '}';
}

} // namespace Headless::Formats
