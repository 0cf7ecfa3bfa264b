/*
 * Turns the state of a run into JSON text and back. A cycle is copied into a plain checkpoint,
 * which is written as a header with two stamps followed by a body; one function writes that body
 * both for saving and for computing the digest. Loading goes the other way: the text is parsed
 * once under a general limit to learn version and settings, then again in full, and values,
 * counts, networks and stamps are checked before anything is returned. Only then can the result be
 * put into a cycle of the same shape.
 */
#include "formats/Checkpoint.h"

#include "files/InputFile.h"
#include "files/OutputFile.h"
#include "formats/CycleSettingsJson.h"
#include "formats/FileKind.h"
#include "formats/Fingerprint.h"
#include "formats/JsonColors.h"
#include "formats/WrittenBy.h"
#include "json/JsonWriter.h"
#include <Quenlor/Random.h>

#include <functional>

namespace Headless::Formats {

TCheckpoint CaptureCheckpoint(const MainUnit::TEvaluationCycle& Cycle,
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

// Cycle must already have been built with the checkpoint's settings, as only its state is replaced
// here. The loop runs over Cycle's networks, and at() throws when the checkpoint has fewer, by
// which time the counts are already overwritten. The settings, RandomizeEvery and PerfectOnly are
// left for the caller to apply.
void RestoreCheckpoint(const TCheckpoint& C, MainUnit::TEvaluationCycle& Cycle) {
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
    // Set last, so that the random source ends at the saved seed whatever the steps above do.
    Cycle.RandomSource().SetSeed(C.RandSeed);
}

std::uint64_t CheckpointFingerprint(const TCheckpoint& C) {
    // Covers genes, fitness and randSeed only; the counts, colours and settings are covered by the
    // digest.
    return Fingerprint(C.Genes, C.Fitness, C.RandSeed);
}

std::int32_t TraceVersionOfCheckpoint(std::int64_t Version) {
    // The two formats moved on together: the fingerprint came with the trace's end line, the
    // digest with the trace's naming of its build.
    return Version < 2 ? 1 : Version < 3 ? 2 : 3;
}

namespace {

// The members after the stamps (fingerprint, digest and the build), in the order written: the
// digest is the hash of this text, so it covers whatever a checkpoint holds. Drain, when given,
// takes what Out holds after each network, so that the text need not be held whole.
void AppendBody(std::string& Out, const TCheckpoint& C,
                const std::function<void(std::string&)>& Drain = {}) {
    // CheckpointToJson puts this text straight after the header's members, so it is written as the
    // continuation of an open object, and the closing brace is left to that function.
    Json::TJsonMembers Members(Out, true);
    Members.Integer("initialSeed", C.InitialSeed)
        .Integer("randSeed", C.RandSeed)
        .Integer("ticks", static_cast<std::int64_t>(C.Ticks))
        .Integer("index", C.Tag)
        .Integer("generationCount", C.GenerationCount)
        .Integer("totalFitness", C.TotalFitness);
    AppendJsonColorNames(Members.Key("colors"), C.Colors);
    Members.OptionalInteger("randomizeEvery", C.RandomizeEvery).Bool("perfectOnly", C.PerfectOnly);
    AppendCycleSettings(Members, C.Cycle);
    // The networks a line each, for a reader's eye.
    Out += ",\n\"nets\":[";
    // Members is not used from here on, since Drain may empty Out between networks. Two networks
    // come out as a line each, with the comma ending the first.
    for (std::size_t I = 0; I < C.Genes.size(); ++I) {
        Out += I > 0 ? ",\n{" : "\n{";
        Json::TJsonMembers Net(Out);
        Net.Integer("fitness", C.Fitness[I]);
        Net.Key("genes") += '[';
        for (std::size_t K = 0; K < C.Genes[I].size(); ++K) {
            if (K > 0)
                Out += ',';
            Json::AppendJsonNumber(Out, C.Genes[I][K]);
        }
        Out += "]}";
        if (Drain)
            Drain(Out);
    }
    // Written after the last Drain, so a caller that drains must still take what is left in Out.
    Out += ']';
}

// The members that came with a later version than the first, by name.
struct TLaterMember {
    std::string_view Name;
    // The first version whose files may hold the member.
    std::int64_t Since;
};
// A version that adds a stamp needs a row here, or a file with its version number lowered would
// get past that stamp's check.
constexpr TLaterMember LaterMembers[] = {
    {"fingerprint", 2},
    {"digest", 3},
    {WrittenByMember, 3},
};

// The most JSON values that a checkpoint of these settings holds: per network its object,
// fitness, genes array and genes; the root's members, colours and the nets array beside them,
// with room for a few members of later versions.
std::size_t MostCheckpointValues(const MainUnit::TCycleSettings& Cycle) {
    constexpr std::size_t Header = 64;
    // The 3 stands for the network's object, its fitness and its genes array. 20 networks of 9
    // genes give 64 + 20 * (9 + 3) = 304. The casts come before the product, so it is worked out
    // in std::size_t and not in 32 bits.
    return Header + static_cast<std::size_t>(Cycle.Population) *
                        (static_cast<std::size_t>(Cycle.WeightCount()) + 3);
}

// Far more members than a checkpoint's header or network has.
constexpr std::size_t MostCheckpointMembers = 64;

} // namespace

// Hashes the body a network at a time. The result must equal the single HashBytes call over the
// whole body in CheckpointToJson, which holds because each call carries on from the hash of the
// part before.
std::uint64_t CheckpointDigest(const TCheckpoint& C) {
    std::uint64_t Hash = EmptyHash;
    const auto Drain = [&Hash](std::string& Part) {
        Hash = HashBytes(Part, Hash);
        // Without this the next part would still contain the bytes already hashed, and the text
        // would grow to its full length.
        Part.clear();
    };
    std::string Body;
    AppendBody(Body, C, Drain);
    // At least the bracket that closes the networks is still in Body here.
    return HashBytes(Body, Hash);
}

// The body is made first because its digest stands before it in the file. The version written is
// CheckpointVersion whatever C.Version says, so an old checkpoint saved again gets both stamps.
std::string CheckpointToJson(const TCheckpoint& C) {
    std::string Body;
    AppendBody(Body, C);
    std::string Out;
    OpenFileHeader(Out, CheckpointFormat, CheckpointVersion)
        .String("fingerprint", FingerprintText(CheckpointFingerprint(C)))
        .String("digest", FingerprintText(HashBytes(Body)));
    Out += Body;
    Out += "}\n";
    return Out;
}

namespace {

// Reads one member of a checkpoint, or says what is wrong with it.
class TReader {
  public:
    // Kept as pointers, not references, so that a reader can be assigned anew when the second
    // parse replaces the tree.
    TReader(const Json::TJsonValue& Root, std::string& Error) : Root(&Root), Error(&Error) {}

    // The result points into the tree and lasts only as long as the tree does.
    const Json::TJsonValue* Member(const char* Key, Json::TJsonValue::TKind Kind) {
        const Json::TJsonValue* V = Root->Find(Key);
        if (V == nullptr)
            return Fail(std::string("missing \"") + Key + "\""), nullptr;
        if (V->Kind != Kind)
            return Fail(std::string("\"") + Key + "\" has the wrong type"), nullptr;
        return V;
    }
    std::optional<std::int64_t> Integer(const char* Key, std::int64_t Min, std::int64_t Max) {
        const Json::TJsonValue* V = Member(Key, Json::TJsonValue::TKind::Number);
        if (V == nullptr)
            return std::nullopt;
        const auto N = V->AsInteger(Min, Max);
        if (!N)
            Fail(std::string("\"") + Key + "\" is not a whole number from " + std::to_string(Min) +
                 " to " + std::to_string(Max));
        return N;
    }
    // Keeps the first message and drops later ones, so that several members can be read in a row
    // and Error looked at once. The false it gives lets a caller fail and return in one statement.
    bool Fail(const std::string& Message) {
        if (Error->empty())
            *Error = Message;
        return false;
    }

  private:
    const Json::TJsonValue* Root;
    std::string* Error;
};

} // namespace

std::optional<TCheckpoint> CheckpointFromJson(std::string_view Text, std::string& Error) {
    // Needed because Fail keeps a message that is already there, and an empty Error is later taken
    // to mean that all members were read.
    Error.clear();
    if (const std::string Wrong =
            WrongKindMessage(FileKindOf(Text.substr(0, Text.find('\n'))), TFileKind::Checkpoint);
        !Wrong.empty()) {
        Error = Wrong;
        return std::nullopt;
    }
    // First the root's own members, with the settings that fix the networks' shape, counting
    // the rest without keeping it; then the whole, now that its size is known to fit them.
    std::size_t Values = 0;
    // The file's own settings are not known yet, so the first pass is limited by the largest ones
    // allowed.
    const std::size_t MostValues =
        MostCheckpointValues({MainUnit::MaxPopulation, MainUnit::MaxHidden});
    const auto Header = Json::ParseJson(
        Text, Error, Json::TJsonLimits{MostValues, true, MostCheckpointMembers}, &Values);
    // Tested before the general failure, so that a file stopped by the limit is not reported as
    // broken JSON.
    if (!Header && Values > MostValues) {
        Error = "holds more than " + std::to_string(MostValues) +
                " JSON values, more than a checkpoint of the largest settings can";
        return std::nullopt;
    }
    if (!Header) {
        Error = "not valid JSON: " + Error;
        return std::nullopt;
    }
    if (Header->Kind != Json::TJsonValue::TKind::Object) {
        Error = "not a checkpoint object";
        return std::nullopt;
    }
    TReader R(*Header, Error);
    const Json::TJsonValue* Format = R.Member("format", Json::TJsonValue::TKind::String);
    if (Format == nullptr || Format->Text != CheckpointFormat) {
        // Replaces the reader's message: a missing, mistyped or different format all mean the same
        // to the user.
        Error = "not a checkpoint (format is not \"quenlor-checkpoint\")";
        return std::nullopt;
    }
    const Json::TJsonValue* Version = Header->Find("version");
    const auto V = Version ? Version->AsInteger(1, CheckpointVersion) : std::nullopt;
    if (!V) {
        Error = "unsupported checkpoint version (this program reads versions 1 to " +
                std::to_string(CheckpointVersion) + ")";
        return std::nullopt;
    }
    // An older version skips a later version's checks: a file that says it is older than its
    // members had its version changed.
    for (const TLaterMember& Later : LaterMembers)
        if (*V < Later.Since && Header->Find(Later.Name) != nullptr)
            return R.Fail("\"" + std::string(Later.Name) + "\" came with checkpoint version " +
                          std::to_string(Later.Since) + " but the file says version " +
                          std::to_string(*V) + " (was its version changed?)"),
                   std::nullopt;

    TCheckpoint C;
    C.Version = *V;
    if (!ReadCycleSettings(*Header, C.Cycle, Error))
        return std::nullopt;
    // The same limit again, now for the file's own settings. A file of 20 networks of 9 genes may
    // hold 304 values, though the first pass let through as many as the largest settings need.
    if (const std::size_t Most = MostCheckpointValues(C.Cycle); Values > Most)
        return R.Fail("holds " + std::to_string(Values) +
                      " JSON values, more than a checkpoint of " +
                      std::to_string(C.Cycle.Population) + " networks of " +
                      std::to_string(C.Cycle.WeightCount()) + " genes can (" +
                      std::to_string(Most) + ")"),
               std::nullopt;
    // The count from the first pass is the limit here, as the same text is read again.
    auto Root =
        Json::ParseJson(Text, Error, Json::TJsonLimits{Values, false, MostCheckpointMembers, true});
    if (!Root) {
        Error = "not valid JSON: " + Error;
        return std::nullopt;
    }
    // From here on members are looked up in the full tree; the first one was only for the header.
    R = TReader(*Root, Error);
    const std::int32_t Population = C.Cycle.Population;
    const std::int64_t MaxInt = 2147483647;
    const auto InitialSeed = R.Integer("initialSeed", 0, 4294967295);
    const auto RandSeed = R.Integer("randSeed", 0, 4294967295);
    const auto Ticks = R.Integer("ticks", 0, 1000000000000000000);
    const auto Index = R.Integer("index", 0, Population - 1);
    const auto Generations = R.Integer("generationCount", 0, MainUnit::MostGenerations);
    // A network's fitness is at most 4, so 20 networks give at most 80.
    const auto Total = R.Integer("totalFitness", 0, Population * 4);
    const Json::TJsonValue* Colors = R.Member("colors", Json::TJsonValue::TKind::Array);
    const Json::TJsonValue* Perfect = R.Member("perfectOnly", Json::TJsonValue::TKind::Bool);
    // Looked up without the reader, which accepts one kind only, while this member may be null or
    // a number.
    const Json::TJsonValue* Every = Root->Find("randomizeEvery");
    const Json::TJsonValue* Nets = R.Member("nets", Json::TJsonValue::TKind::Array);
    // The values below are dereferenced without further tests; an empty Error means that each was
    // found with the right kind and range.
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
    // With 20 networks and 47 ticks the index must be 47 % 20 = 7 and the generation count 47 / 20
    // = 2.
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
    // Null means that the option is off, but the member itself must be there.
    if (Every == nullptr)
        return R.Fail("missing \"randomizeEvery\""), std::nullopt;
    if (Every->Kind != Json::TJsonValue::TKind::Null) {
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
    // The genes are moved out of the tree, which holds them packed, rather than copied.
    std::vector<Json::TJsonValue>& NetItems = Root->Find("nets")->Items;
    for (std::size_t I = 0; I < NetItems.size(); ++I) {
        Json::TJsonValue& Net = NetItems[I];
        const std::string Where = "network " + std::to_string(I);
        if (Net.Kind != Json::TJsonValue::TKind::Object)
            return R.Fail(Where + " is not an object"), std::nullopt;
        const Json::TJsonValue* Fitness = Net.Find("fitness");
        const auto F = Fitness ? Fitness->AsInteger(0, 4) : std::nullopt;
        if (!F)
            return R.Fail(Where + ": \"fitness\" is not a whole number from 0 to 4"), std::nullopt;
        Json::TJsonValue* Genes = Net.Find("genes");
        // The genes are taken from Numbers, their packed form; an array with anything in Items is
        // refused, as is one of the wrong length.
        if (Genes == nullptr || Genes->Kind != Json::TJsonValue::TKind::Array ||
            !Genes->Items.empty() || Genes->Numbers.size() != NumWeights)
            return R.Fail(Where + ": \"genes\" must be an array of " + std::to_string(NumWeights) +
                          " numbers"),
                   std::nullopt;
        C.Genes.push_back(std::move(Genes->Numbers));
        C.Fitness.push_back(static_cast<std::int32_t>(*F));
    }
    // The tree is let go before the digest writes the members out again.
    std::optional<std::string> StoredFingerprint, StoredDigest;
    // Copied, since pointers into the tree would not outlive it. A stamp that is not a string
    // stays empty and is later reported as missing.
    for (auto [Key, Into] :
         {std::pair{"fingerprint", &StoredFingerprint}, std::pair{"digest", &StoredDigest}})
        if (const Json::TJsonValue* Stored = Root->Find(Key);
            Stored != nullptr && Stored->Kind == Json::TJsonValue::TKind::String)
            *Into = Stored->Text;
    // Colors, Every, Nets, NetItems and the root inside R dangle after this. Only R.Fail may still
    // be called, as it touches nothing but Error.
    Root.reset();
    const auto Stamp = [&](const char* Key, const std::optional<std::string>& Stored,
                           std::uint64_t Hash, const char* Covers) {
        if (!Stored)
            return R.Fail(std::string("missing \"") + Key + "\"");
        const std::string Actual = FingerprintText(Hash);
        // The form is checked first, so that a shortened or upper-case stamp is named as such and
        // not taken for changed contents.
        if (Stored->size() != Actual.size() ||
            Stored->find_first_not_of("0123456789abcdef") != std::string::npos)
            return R.Fail(std::string("\"") + Key + "\" is not 16 lower-case hex digits");
        if (*Stored != Actual)
            return R.Fail(std::string("\"") + Key + "\" is \"" + *Stored + "\" but " + Covers +
                          " give \"" + Actual + "\": the file was changed after saving");
        return true;
    };
    // Checked before the digest because it covers less: a changed gene breaks both, and this
    // message points closer to the place. A version 1 file has neither check.
    if (C.Version >= 2 && !Stamp("fingerprint", StoredFingerprint, CheckpointFingerprint(C),
                                 "the networks' genes and fitness and \"randSeed\""))
        return std::nullopt;
    // The digest is made by writing C out again, not from the file's bytes. Numbers must therefore
    // survive reading and writing exactly, while the spacing and order of the members make no
    // difference.
    if (C.Version >= 3 && !Stamp("digest", StoredDigest, CheckpointDigest(C), "the members"))
        return std::nullopt;
    return C;
}

bool SaveCheckpointFile(const std::string& Path, const TCheckpoint& Checkpoint,
                        std::string& Error) {
    // The whole text is built in memory before the file is touched.
    return Files::WriteFileAtomically(Path, CheckpointToJson(Checkpoint), Error);
}

std::optional<TCheckpoint> LoadCheckpointFile(const std::string& Path, std::string& Error) {
    std::string Text;
    if (!Files::ReadWholeFile(Path, Text, Error))
        return std::nullopt;
    return CheckpointFromJson(Text, Error);
}

} // namespace Headless::Formats
