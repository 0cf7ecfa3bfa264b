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
    if (Config.Version >= 2) {
        Out += "{\"format\":";
        Json::AppendJsonString(Out, TraceFormat);
        Out += ",\"version\":";
        Json::AppendJsonInteger(Out, Config.Version);
        if (Config.Version >= 3 && Config.WrittenBy)
            AppendWrittenBy(Out, *Config.WrittenBy);
        Out += ",\"seed\":";
    } else {
        Out += "{\"seed\":";
    }
    Json::AppendJsonInteger(Out, Cycle.InitialSeed);
    Out += ",\"colors\":";
    AppendJsonColorNames(Out, Cycle.ChosenColors);
    Out += ",\"randomizeEvery\":";
    if (Config.RandomizeEvery)
        Json::AppendJsonInteger(Out, *Config.RandomizeEvery);
    else
        Out += "null";
    Out += Config.PerfectOnly ? ",\"perfectOnly\":true" : ",\"perfectOnly\":false";
    Out += Config.Weights ? ",\"weights\":true" : ",\"weights\":false";
    AppendCycleSettings(Out, Config.Cycle);
    if (Config.ResumedFrom) {
        Out += ",\"resumedFrom\":";
        Json::AppendJsonInteger(Out, static_cast<std::int64_t>(*Config.ResumedFrom));
    }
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
    Out += "{\"generation\":";
    Json::AppendJsonInteger(Out, Cycle.GenerationCount);
    Out += ",\"total\":";
    Json::AppendJsonInteger(Out, Cycle.TotalFitness);
    Out += ",\"average\":";
    Json::AppendJsonString(Out, MainUnit::AverageFitnessText(Cycle.TotalFitness));
    Out += ",\"colors\":";
    AppendJsonColorNames(Out, Cycle.ChosenColors);
    Out += ",\"fingerprint\":\"";
    Out += FingerprintText(Fingerprint(Cycle));
    Out += '"';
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
    Out += "{\"tick\":";
    Json::AppendJsonInteger(Out, static_cast<std::int64_t>(TickNumber));
    Out += ",\"index\":";
    Json::AppendJsonInteger(Out, Report.Index);
    Out += ",\"guesses\":[";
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
    Out += "],\"fitness\":";
    Json::AppendJsonInteger(Out, Cycle.Nets[static_cast<std::size_t>(Report.Index)].Fitness);
    Out += '}';
}

void AppendStopLine(std::string& Out, const std::string& Message) {
    Out += "{\"stop\":";
    Json::AppendJsonString(Out, Message);
    Out += '}';
}

void AppendEndLine(std::string& Out, TEnd Why, std::uint64_t Ticks) {
    Out += Why == TEnd::TickLimit ? "{\"end\":\"tick limit\",\"ticks\":"
                                  : "{\"end\":\"generation limit\",\"ticks\":";
    Json::AppendJsonInteger(Out, static_cast<std::int64_t>(Ticks));
    Out += '}';
}

} // namespace Headless::Formats
