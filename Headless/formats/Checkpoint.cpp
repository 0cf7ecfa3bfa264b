#include "Checkpoint.h"

#include "CycleSettingsJson.h"
#include "FileKind.h"
#include "Fingerprint.h"
#include "InputFile.h"
#include "JsonColors.h"
#include "JsonWriter.h"
#include "OutputFile.h"
#include <Quenlor/Random.h>

namespace MainUnit {

TCheckpoint CaptureCheckpoint(const TEvaluationCycle& Cycle,
                              std::optional<std::int32_t> RandomizeEvery, bool PerfectOnly) {
    TCheckpoint C;
    C.InitialSeed = Cycle.InitialSeed;
    C.RandSeed = Cycle.RandomSource().Seed();
    C.Ticks = Cycle.TickCount;
    C.Tag = Cycle.Tag;
    C.GenerationCount = Cycle.GenerationCount;
    C.TotalFitness = Cycle.TotalFitness;
    C.Colors = Cycle.ChosenColors;
    C.RandomizeEvery = RandomizeEvery;
    C.PerfectOnly = PerfectOnly;
    C.Cycle = Cycle.Settings;
    for (const Quenlor::TNeuralNet& Net : Cycle.Nets) {
        std::vector<double> Genes(static_cast<std::size_t>(Net.GetNumberOfWeights()));
        Net.GetWeights(Genes);
        C.Genes.push_back(std::move(Genes));
        C.Fitness.push_back(Net.Fitness);
    }
    return C;
}

void RestoreCheckpoint(const TCheckpoint& C, TEvaluationCycle& Cycle) {
    Cycle.InitialSeed = C.InitialSeed;
    Cycle.TickCount = C.Ticks;
    Cycle.Tag = C.Tag;
    Cycle.GenerationCount = C.GenerationCount;
    Cycle.TotalFitness = C.TotalFitness;
    Cycle.ChosenColors = C.Colors;
    for (std::size_t I = 0; I < Cycle.Nets.size(); ++I) {
        Cycle.Nets[I].PutWeights(C.Genes.at(I));
        Cycle.Nets[I].Fitness = C.Fitness.at(I);
    }
    Cycle.RandomSource().SetSeed(C.RandSeed);
}

std::uint64_t CheckpointFingerprint(const TCheckpoint& C) {
    return Fingerprint(C.Genes, C.Fitness, C.RandSeed);
}

std::string CheckpointToJson(const TCheckpoint& C) {
    std::string Out = "{\"format\":";
    AppendJsonString(Out, CheckpointFormat);
    Out += ",\"version\":";
    AppendJsonInteger(Out, CheckpointVersion);
    Out += ",\"fingerprint\":\"";
    Out += FingerprintText(CheckpointFingerprint(C));
    Out += "\",\"initialSeed\":";
    AppendJsonInteger(Out, C.InitialSeed);
    Out += ",\"randSeed\":";
    AppendJsonInteger(Out, C.RandSeed);
    Out += ",\"ticks\":";
    AppendJsonInteger(Out, static_cast<std::int64_t>(C.Ticks));
    Out += ",\"index\":";
    AppendJsonInteger(Out, C.Tag);
    Out += ",\"generationCount\":";
    AppendJsonInteger(Out, C.GenerationCount);
    Out += ",\"totalFitness\":";
    AppendJsonInteger(Out, C.TotalFitness);
    Out += ",\"colors\":";
    AppendJsonColorNames(Out, C.Colors);
    Out += ",\"randomizeEvery\":";
    if (C.RandomizeEvery)
        AppendJsonInteger(Out, *C.RandomizeEvery);
    else
        Out += "null";
    Out += ",\"perfectOnly\":";
    Out += C.PerfectOnly ? "true" : "false";
    AppendCycleSettings(Out, C.Cycle);
    Out += ",\n\"nets\":[";
    for (std::size_t I = 0; I < C.Genes.size(); ++I) {
        Out += I > 0 ? ",\n{\"fitness\":" : "\n{\"fitness\":";
        AppendJsonInteger(Out, C.Fitness[I]);
        Out += ",\"genes\":[";
        for (std::size_t K = 0; K < C.Genes[I].size(); ++K) {
            if (K > 0)
                Out += ',';
            AppendJsonNumber(Out, C.Genes[I][K]);
        }
        Out += "]}";
    }
    Out += "]}\n";
    return Out;
}

namespace {

// Reads one member of a checkpoint, or says what is wrong with it.
class TReader {
  public:
    TReader(const TJsonValue& Root, std::string& Error) : Root(Root), Error(Error) {}

    const TJsonValue* Member(const char* Key, TJsonValue::TKind Kind) {
        const TJsonValue* V = Root.Find(Key);
        if (V == nullptr)
            return Fail(std::string("missing \"") + Key + "\""), nullptr;
        if (V->Kind != Kind)
            return Fail(std::string("\"") + Key + "\" has the wrong type"), nullptr;
        return V;
    }
    std::optional<std::int64_t> Integer(const char* Key, std::int64_t Min, std::int64_t Max) {
        const TJsonValue* V = Member(Key, TJsonValue::TKind::Number);
        if (V == nullptr)
            return std::nullopt;
        const auto N = V->AsInteger(Min, Max);
        if (!N)
            Fail(std::string("\"") + Key + "\" is not a whole number from " + std::to_string(Min) +
                 " to " + std::to_string(Max));
        return N;
    }
    bool Fail(const std::string& Message) {
        if (Error.empty())
            Error = Message;
        return false;
    }

  private:
    const TJsonValue& Root;
    std::string& Error;
};

} // namespace

std::optional<TCheckpoint> CheckpointFromJson(std::string_view Text, std::string& Error) {
    Error.clear();
    if (const std::string Wrong =
            WrongKindMessage(FileKindOf(Text.substr(0, Text.find('\n'))), TFileKind::Checkpoint);
        !Wrong.empty()) {
        Error = Wrong;
        return std::nullopt;
    }
    const auto Root = ParseJson(Text, Error);
    if (!Root) {
        Error = "not valid JSON: " + Error;
        return std::nullopt;
    }
    if (Root->Kind != TJsonValue::TKind::Object) {
        Error = "not a checkpoint object";
        return std::nullopt;
    }
    TReader R(*Root, Error);
    const TJsonValue* Format = R.Member("format", TJsonValue::TKind::String);
    if (Format == nullptr || Format->Text != CheckpointFormat) {
        Error = "not a checkpoint (format is not \"quenlor-checkpoint\")";
        return std::nullopt;
    }
    const TJsonValue* Version = Root->Find("version");
    const auto V = Version ? Version->AsInteger(1, CheckpointVersion) : std::nullopt;
    if (!V) {
        Error = "unsupported checkpoint version (this program reads versions 1 to " +
                std::to_string(CheckpointVersion) + ")";
        return std::nullopt;
    }

    TCheckpoint C;
    C.Version = *V;
    if (!ReadCycleSettings(*Root, C.Cycle, Error))
        return std::nullopt;
    const std::int32_t Population = C.Cycle.Population;
    const std::int64_t MaxInt = 2147483647;
    const auto InitialSeed = R.Integer("initialSeed", 0, 4294967295);
    const auto RandSeed = R.Integer("randSeed", 0, 4294967295);
    const auto Ticks = R.Integer("ticks", 0, 1000000000000000000);
    const auto Index = R.Integer("index", 0, Population - 1);
    const auto Generations = R.Integer("generationCount", 0, MostGenerations);
    const auto Total = R.Integer("totalFitness", 0, Population * 4);
    const TJsonValue* Colors = R.Member("colors", TJsonValue::TKind::Array);
    const TJsonValue* Perfect = R.Member("perfectOnly", TJsonValue::TKind::Bool);
    const TJsonValue* Every = Root->Find("randomizeEvery");
    const TJsonValue* Nets = R.Member("nets", TJsonValue::TKind::Array);
    if (!Error.empty())
        return std::nullopt;
    C.InitialSeed = static_cast<std::uint32_t>(*InitialSeed);
    C.RandSeed = static_cast<std::uint32_t>(*RandSeed);
    C.Ticks = static_cast<std::uint64_t>(*Ticks);
    C.Tag = static_cast<std::int32_t>(*Index);
    C.GenerationCount = static_cast<std::int32_t>(*Generations);
    C.TotalFitness = static_cast<std::int32_t>(*Total);
    C.PerfectOnly = Perfect->Bool;
    // Every tick raises the index and every 20th turns a generation over, from the first tick
    // on, whatever stops, resumes and colours came between.
    const std::string After = "after " + std::to_string(C.Ticks) + " ticks ";
    if (static_cast<std::uint64_t>(C.Tag) != C.Ticks % static_cast<std::uint64_t>(Population))
        return R.Fail("\"index\" " + std::to_string(C.Tag) + " does not agree with \"ticks\" " +
                      std::to_string(C.Ticks) + ": " + After + "it is " +
                      std::to_string(C.Ticks % static_cast<std::uint64_t>(Population))),
               std::nullopt;
    if (static_cast<std::uint64_t>(C.GenerationCount) !=
        C.Ticks / static_cast<std::uint64_t>(Population))
        return R.Fail("\"generationCount\" " + std::to_string(C.GenerationCount) +
                      " does not agree with \"ticks\" " + std::to_string(C.Ticks) + ": " + After +
                      "it is " + std::to_string(C.Ticks / static_cast<std::uint64_t>(Population))),
               std::nullopt;

    const auto ColorQuad = JsonColorNames(Colors);
    if (!ColorQuad)
        return R.Fail("\"colors\" must hold four colour names"), std::nullopt;
    C.Colors = *ColorQuad;
    if (Every == nullptr)
        return R.Fail("missing \"randomizeEvery\""), std::nullopt;
    if (Every->Kind != TJsonValue::TKind::Null) {
        const auto K = Every->AsInteger(1, MaxInt);
        if (!K)
            return R.Fail("\"randomizeEvery\" is neither null nor a whole number of at least 1"),
                   std::nullopt;
        C.RandomizeEvery = static_cast<std::int32_t>(*K);
    }

    if (Nets->Items.size() != static_cast<std::size_t>(Population))
        return R.Fail("\"nets\" must hold " + std::to_string(Population) + " networks, not " +
                      std::to_string(Nets->Items.size())),
               std::nullopt;
    const auto NumWeights = static_cast<std::size_t>(C.Cycle.WeightCount());
    for (std::size_t I = 0; I < Nets->Items.size(); ++I) {
        const TJsonValue& Net = Nets->Items[I];
        const std::string Where = "network " + std::to_string(I);
        if (Net.Kind != TJsonValue::TKind::Object)
            return R.Fail(Where + " is not an object"), std::nullopt;
        const TJsonValue* Fitness = Net.Find("fitness");
        const auto F = Fitness ? Fitness->AsInteger(0, 4) : std::nullopt;
        if (!F)
            return R.Fail(Where + ": \"fitness\" is not a whole number from 0 to 4"), std::nullopt;
        const TJsonValue* Genes = Net.Find("genes");
        if (Genes == nullptr || Genes->Kind != TJsonValue::TKind::Array ||
            Genes->Items.size() != NumWeights)
            return R.Fail(Where + ": \"genes\" must be an array of " + std::to_string(NumWeights) +
                          " numbers"),
                   std::nullopt;
        std::vector<double> Values;
        for (const TJsonValue& Gene : Genes->Items) {
            const auto V = Gene.AsDouble();
            if (!V)
                return R.Fail(Where + ": a gene is not a finite number"), std::nullopt;
            Values.push_back(*V);
        }
        C.Genes.push_back(std::move(Values));
        C.Fitness.push_back(static_cast<std::int32_t>(*F));
    }
    if (C.Version >= 2) {
        const TJsonValue* Stored = Root->Find("fingerprint");
        if (Stored == nullptr || Stored->Kind != TJsonValue::TKind::String)
            return R.Fail("missing \"fingerprint\""), std::nullopt;
        const std::string Actual = FingerprintText(CheckpointFingerprint(C));
        if (Stored->Text.size() != Actual.size() ||
            Stored->Text.find_first_not_of("0123456789abcdef") != std::string::npos)
            return R.Fail("\"fingerprint\" is not 16 lower-case hex digits"), std::nullopt;
        if (Stored->Text != Actual)
            return R.Fail("\"fingerprint\" is \"" + Stored->Text +
                          "\" but the networks and \"randSeed\" " + "give \"" + Actual +
                          "\": a gene, a fitness or the random seed was changed after saving"),
                   std::nullopt;
    }
    return C;
}

bool SaveCheckpointFile(const std::string& Path, const TCheckpoint& Checkpoint,
                        std::string& Error) {
    return WriteFileAtomically(Path, CheckpointToJson(Checkpoint), Error);
}

std::optional<TCheckpoint> LoadCheckpointFile(const std::string& Path, std::string& Error) {
    std::string Text;
    if (!ReadWholeFile(Path, Text, Error))
        return std::nullopt;
    return CheckpointFromJson(Text, Error);
}

} // namespace MainUnit
