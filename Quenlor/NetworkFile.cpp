#include <Quenlor/NetworkFile.h>

#include "FloatSettings.h"
#include "Memory.h"
#include "PopulationText.h"
#include "TextReader.h"

#include <Quenlor/Errors.h>
#include <Quenlor/InputFile.h>
#include <Quenlor/OutputFile.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <system_error>
#include <utility>
#include <vector>

namespace Quenlor {

namespace {

using Detail::TReader;

constexpr std::string_view NetworkHeader = "quenlor-network";
constexpr std::string_view PopulationHeader = "quenlor-population";
constexpr std::int64_t FormatVersion = 1;
// A population file with the scores of the generation it holds.
constexpr std::int64_t ScoredPopulationVersion = 2;
// A population file with the record of its evolution and its hall of fame.
constexpr std::int64_t RecordedPopulationVersion = 3;
constexpr std::int64_t MaxLayers = 1024;

// A * B for counts of at least 0, the largest count when that would pass it.
std::int64_t Times(std::int64_t A, std::int64_t B) {
    constexpr std::int64_t Largest = std::numeric_limits<std::int64_t>::max();
    return B != 0 && A > Largest / B ? Largest : A * B;
}

struct TShape {
    std::int32_t NumInputs = 0;
    std::vector<std::int32_t> LayerSizes;
    bool BinaryOutput = true;
    std::int64_t NumWeights = 0;
};

// The file's first line: its kind and format version.
std::int64_t ReadHeader(TReader& In, std::string_view Kind, std::int64_t Newest = FormatVersion) {
    const std::string_view First = In.Word();
    if (First != Kind) {
        if (First == NetworkHeader || First == PopulationHeader)
            In.Fail("is a " + std::string(First.substr(8)) + " file, not a " +
                    std::string(Kind.substr(8)) + " file");
        In.Fail("not a " + std::string(Kind.substr(8)) + " file: it does not begin with \"" +
                std::string(Kind) + "\"");
    }
    return In.Whole("the format version", FormatVersion, Newest);
}

TShape ReadShape(TReader& In, std::int64_t MinSize) {
    TShape Shape;
    const std::int64_t Max = std::numeric_limits<std::int32_t>::max() - 1;
    In.Expect("inputs");
    Shape.NumInputs = static_cast<std::int32_t>(In.Whole("the input count", MinSize, Max));
    In.Expect("layers");
    const std::int64_t Layers = In.Whole("the layer count", 1, MaxLayers);
    std::int64_t Inputs = Shape.NumInputs;
    for (std::int64_t K = 0; K < Layers; ++K) {
        const std::int64_t Size = In.Whole("the size of layer " + std::to_string(K), MinSize, Max);
        Shape.NumWeights += Size * (Inputs + 1);
        // Every weight takes room in the text: a shape larger than the text is refused before
        // anything is built.
        In.RequireRoom(Shape.NumWeights, "weights");
        Shape.LayerSizes.push_back(static_cast<std::int32_t>(Size));
        Inputs = Size;
    }
    In.Expect("mode");
    const std::string_view Mode = In.Word();
    if (Mode == "binary")
        Shape.BinaryOutput = true;
    else if (Mode == "logistic")
        Shape.BinaryOutput = false;
    else
        In.Fail("the mode must be \"binary\" or \"logistic\"");
    return Shape;
}

// At least what a population of Members members of Shape holds once read: per member its genes
// and its Fitness, without what the allocator adds. Exact in 64 bits for any shape and count a
// file can declare.
std::uint64_t LeastPopulationBytes(const TShape& Shape, std::int64_t Members) {
    const auto Weights = static_cast<std::uint64_t>(Shape.NumWeights);
    const std::uint64_t PerMember = Weights * sizeof(double) + sizeof(std::int32_t);
    return PerMember * static_cast<std::uint64_t>(Members);
}

// Refuses, before anything is built, what cannot fit the memory this process can have beside
// the text it is read from (Needed counts both; What names it): the allocator would otherwise
// end the reading part of the way through, or the process.
void RequireMemory(TReader& In, std::uint64_t Needed, const std::string& What) {
    const std::uint64_t Reachable = Detail::ReachableMemoryBytes();
    if (Reachable == 0 || Needed <= Reachable)
        return;
    const auto MiB = [](std::uint64_t Bytes) { return std::to_string(Detail::MebibytesUp(Bytes)); };
    In.Fail(What + " would need at least " + MiB(Needed) + " MiB, more than the " + MiB(Reachable) +
            " MiB this process can have");
}

// At least what a network of Shape holds once built: its weights and its neurons.
std::uint64_t LeastNetworkBytes(const TShape& Shape) {
    std::uint64_t Neurons = 0;
    for (const std::int32_t Size : Shape.LayerSizes)
        Neurons += static_cast<std::uint64_t>(Size);
    return static_cast<std::uint64_t>(Shape.NumWeights) * sizeof(double) +
           Neurons * sizeof(TNeuron);
}

// Weights named from First on in messages.
void ReadWeights(TReader& In, std::span<double> Weights, const std::string& Whose,
                 std::size_t First = 0) {
    for (std::size_t K = 0; K < Weights.size(); ++K)
        Weights[K] = In.RealNamed([&] { return Whose + "weight " + std::to_string(First + K); });
}

void WriteNumber(std::string& Out, double Value) {
    char Buffer[32];
    const auto [End, Error] = std::to_chars(Buffer, Buffer + sizeof Buffer, Value);
    Out.append(Buffer, End);
}

void WriteShape(std::string& Out, std::int32_t NumInputs, std::span<const std::int32_t> LayerSizes,
                bool BinaryOutput) {
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on a literal + std::string.
    Out.append("inputs ").append(std::to_string(NumInputs));
    Out.append("\nlayers ").append(std::to_string(LayerSizes.size()));
    for (const std::int32_t Size : LayerSizes)
        Out.append(" ").append(std::to_string(Size));
    Out += BinaryOutput ? "\nmode binary\n" : "\nmode logistic\n";
}

void WriteShape(std::string& Out, const TNeuralNet& Net) {
    std::vector<std::int32_t> Sizes;
    for (const TNeuronLayer& Layer : Net.Layers)
        Sizes.push_back(Layer.NumNeurons);
    WriteShape(Out, Net.NumInputs, Sizes, Net.BinaryOutput);
}

// Writes Weights, a line per Line values; refuses what could not be read back.
void WriteWeights(std::string& Out, std::span<const double> Weights, std::size_t PerLine,
                  const std::string& Whose) {
    for (std::size_t K = 0; K < Weights.size(); ++K) {
        if (!std::isfinite(Weights[K]))
            throw EInvalidArgument(Whose + "weight " + std::to_string(K) +
                                   " is not a finite number and cannot be written");
        WriteNumber(Out, Weights[K]);
        Out += (K + 1) % PerLine == 0 || K + 1 == Weights.size() ? '\n' : ' ';
    }
}

// The record of a version 3 file, each line checked against the ones before it: generations
// up to Held (the generation the population holds), both counts increasing.
std::vector<TGenerationRecord> ReadRecord(TReader& In, std::int64_t Held) {
    In.Expect("record");
    const std::int64_t Lines = In.Whole("the record's line count", 0, Held);
    In.RequireRoom(Times(Lines, 7), "record values");
    std::vector<TGenerationRecord> Record;
    for (std::int64_t K = 0; K < Lines; ++K) {
        const std::string Which = "record line " + std::to_string(K);
        TGenerationRecord R;
        const std::int64_t Previous = Record.empty() ? 0 : Record.back().Generation;
        R.Generation = In.Whole(Which + "'s generation", 1, Held);
        if (R.Generation <= Previous)
            In.Fail(Which + "'s generation, " + std::to_string(R.Generation) +
                    ", does not follow the line before, " + std::to_string(Previous));
        R.Best = In.Score(Which + "'s best score");
        R.Mean = In.AnyNumber(Which + "'s mean score");
        R.Spread = In.AnyNumber(Which + "'s spread");
        R.Worst = In.Score(Which + "'s worst score");
        // The mean of infinite scores may be not-a-number; otherwise it lies between the two.
        if (R.Worst > R.Best || (!std::isnan(R.Mean) && (R.Mean < R.Worst || R.Mean > R.Best)))
            In.Fail(Which + ": the scores must be worst <= mean <= best");
        if (R.Spread < 0)
            In.Fail(Which + ": the spread must be at least 0");
        // The loop stops counting at the largest count, so lines there may repeat it.
        constexpr std::int64_t Largest = std::numeric_limits<std::int64_t>::max();
        const std::int64_t Counted = Record.empty() ? 0 : Record.back().Evaluations;
        R.Evaluations =
            In.Whole(Which + "'s evaluations", Counted == Largest ? Largest : Counted + 1, Largest);
        R.Seconds = In.Real(Which + "'s seconds");
        if (R.Seconds < 0)
            In.Fail(Which + ": the seconds must be at least 0");
        Record.push_back(R);
    }
    return Record;
}

// The hall of fame of a version 3 file, in its order and with genes of the population's count.
std::vector<TFameEntry> ReadHallOfFame(TReader& In, std::int64_t Held, std::int64_t Members,
                                       std::int64_t Genes) {
    In.Expect("fame");
    const std::int64_t Count =
        In.Whole("the hall of fame's size", 0, std::numeric_limits<std::int32_t>::max());
    In.RequireRoom(Times(Count, Genes + 3), "hall of fame values");
    std::vector<TFameEntry> Hall;
    for (std::int64_t K = 0; K < Count; ++K) {
        const std::string Which = "hall of fame entry " + std::to_string(K);
        TFameEntry E;
        E.Generation = In.Whole(Which + "'s generation", 1, Held);
        E.Member = static_cast<std::int32_t>(In.Whole(Which + "'s member", 0, Members - 1));
        E.Score = In.Score(Which + "'s score");
        E.Genes.resize(static_cast<std::size_t>(Genes));
        ReadWeights(In, E.Genes, Which + "'s ");
        if (!Hall.empty() && !BeforeInHallOfFame(Hall.back(), E))
            In.Fail(Which + " is out of order: the hall of fame goes by score (highest first), "
                            "then generation, then member");
        Hall.push_back(std::move(E));
    }
    return Hall;
}

std::string ReadFile(const std::string& Path) {
    std::string Text;
    std::string Error;
    TInputProblem Problem;
    if (ReadWholeFile(Path, Text, Error, &Problem))
        return Text;
    switch (Problem.Kind) {
    case TInputProblem::TKind::NotAFile:
        throw EFileError(Path + ": is not a regular file");
    case TInputProblem::TKind::TooLarge:
        throw EFileError(Path + ": is larger than the limit of " +
                         std::to_string(MaxNetworkFileBytes) + " bytes");
    case TInputProblem::TKind::CannotRead:
        throw EFileError(Path + ": cannot be read: " + std::strerror(Problem.Errno));
    default:
        throw EFileError(Path + ": cannot be opened: " + std::strerror(Problem.Errno));
    }
}

void WriteFile(const std::string& Path, const std::string& Text) {
    std::string Error;
    if (!WriteFileAtomically(Path, Text, Error))
        throw EFileError(Path + ": " + Error);
}

} // namespace

std::string NetworkToText(const TNeuralNet& Net) {
    std::string Out = std::string(NetworkHeader) + " " + std::to_string(FormatVersion) + "\n";
    WriteShape(Out, Net);
    Out += "weights " + std::to_string(Net.GetNumberOfWeights()) + "\n";
    std::vector<double> Weights(static_cast<std::size_t>(Net.GetNumberOfWeights()));
    Net.GetWeights(Weights);
    // One neuron per line, so that a reader sees the layers.
    std::size_t At = 0;
    for (const TNeuronLayer& Layer : Net.Layers)
        for (const TNeuron& Neuron : Layer.Neurons) {
            WriteWeights(Out, std::span<const double>(Weights).subspan(At, Neuron.Weights.size()),
                         Neuron.Weights.size(), "");
            At += Neuron.Weights.size();
        }
    Out += "end\n";
    return Out;
}

TNeuralNet NetworkFromText(std::string_view Text, const std::string& Name) {
    const Detail::TFloatSettingsGuard Settings;
    TReader In(Text, Name);
    ReadHeader(In, NetworkHeader);
    const TShape Shape = ReadShape(In, 0);
    In.Expect("weights");
    const std::int64_t Count = In.Whole("the weight count", 0, Shape.NumWeights);
    if (Count != Shape.NumWeights)
        In.Fail("the weight count " + std::to_string(Count) + " does not match the shape's " +
                std::to_string(Shape.NumWeights));
    RequireMemory(In, LeastNetworkBytes(Shape) + Text.size(),
                  "its " + std::to_string(Count) + " weights");
    // Read into the network's own weights, neuron by neuron in the flat order: no second copy
    // of them sits beside the network and the text.
    TNeuralNet Net = MakeNetwork(Shape.NumInputs, Shape.LayerSizes, Shape.BinaryOutput);
    std::size_t Next = 0;
    for (TNeuronLayer& Layer : Net.Layers)
        for (TNeuron& Neuron : Layer.Neurons) {
            ReadWeights(In, std::span<double>(Neuron.Weights.data(), Neuron.Weights.size()), "",
                        Next);
            Next += Neuron.Weights.size();
        }
    In.ExpectEnd();
    return Net;
}

namespace Detail {

std::string PopulationTextUnchecked(const TPopulation& Population) {
    // Each version adds what the one before could not hold: a population without it is written
    // as before, to the same bytes.
    const bool Recorded = !Population.Record.empty() || !Population.HallOfFame.empty();
    const bool Scored = !Population.Scores.empty();
    const std::int64_t Version = Recorded ? RecordedPopulationVersion
                                 : Scored ? ScoredPopulationVersion
                                          : FormatVersion;
    std::string Out = std::string(PopulationHeader) + " " + std::to_string(Version) + "\n";
    WriteShape(Out, Population.NumInputs(), Population.LayerSizes(), Population.BinaryOutput());
    const std::int32_t G = Population.NumGenes();
    Out += "members " + std::to_string(Population.Size()) + "\ngenes " + std::to_string(G) +
           "\nseed " + std::to_string(Population.Source.Seed()) + "\ngeneration " +
           std::to_string(Population.Generation) + "\n";
    if (Scored || Recorded) {
        if (Scored && Population.Scores.size() != static_cast<std::size_t>(Population.Size()))
            throw EInvalidArgument("the population holds " +
                                   std::to_string(Population.Scores.size()) + " scores for " +
                                   std::to_string(Population.Size()) + " members");
        Out += "scores " + std::to_string(Population.Scores.size()) + "\n";
        for (std::size_t I = 0; I < Population.Scores.size(); ++I) {
            if (std::isnan(Population.Scores[I]))
                throw EInvalidArgument("member " + std::to_string(I) +
                                       "'s score is not a number and cannot be written");
            WriteNumber(Out, Population.Scores[I]);
            Out += I + 1 == Population.Scores.size() ? '\n' : ' ';
        }
    }
    for (std::int32_t I = 0; I < Population.Size(); ++I) {
        const std::span<const double> Genes = Population.GenesOf(I);
        WriteWeights(Out, Genes, Genes.empty() ? 1 : Genes.size(),
                     "member " + std::to_string(I) + "'s ");
    }
    if (Recorded) {
        Out += "record " + std::to_string(Population.Record.size()) + "\n";
        for (const TGenerationRecord& R : Population.Record) {
            Out += std::to_string(R.Generation);
            for (const double X : {R.Best, R.Mean, R.Spread, R.Worst}) {
                Out += ' ';
                WriteNumber(Out, X);
            }
            Out += ' ' + std::to_string(R.Evaluations) + ' ';
            WriteNumber(Out, R.Seconds);
            Out += '\n';
        }
        Out += "fame " + std::to_string(Population.HallOfFame.size()) + "\n";
        for (std::size_t K = 0; K < Population.HallOfFame.size(); ++K) {
            const TFameEntry& E = Population.HallOfFame[K];
            if (E.Genes.size() != static_cast<std::size_t>(G))
                throw EInvalidArgument("hall of fame entry " + std::to_string(K) + " holds " +
                                       std::to_string(E.Genes.size()) + " genes, not " +
                                       std::to_string(G));
            Out += std::to_string(E.Generation) + ' ' + std::to_string(E.Member) + ' ';
            WriteNumber(Out, E.Score);
            Out += E.Genes.empty() ? '\n' : ' ';
            WriteWeights(Out, E.Genes, E.Genes.empty() ? 1 : E.Genes.size(),
                         "hall of fame entry " + std::to_string(K) + "'s ");
        }
    }
    Out += "end\n";
    return Out;
}

} // namespace Detail

std::string PopulationToText(const TPopulation& Population) {
    std::string Out = Detail::PopulationTextUnchecked(Population);
    // What the reader would refuse is refused here, before a file that cannot be read back
    // takes the place of a good one.
    CheckPopulationState(Population, "the population cannot be written: ");
    return Out;
}

TPopulation PopulationFromText(std::string_view Text, const std::string& Name) {
    const Detail::TFloatSettingsGuard Settings;
    TReader In(Text, Name);
    const std::int64_t Version = ReadHeader(In, PopulationHeader, RecordedPopulationVersion);
    const TShape Shape = ReadShape(In, 1);
    In.Expect("members");
    const std::int64_t Members =
        In.Whole("the member count", 1, std::numeric_limits<std::int32_t>::max());
    In.RequireRoom(Times(Members, Shape.NumWeights), "genes in all");
    RequireMemory(In, LeastPopulationBytes(Shape, Members) + Text.size(),
                  "its " + std::to_string(Members) + " members");
    In.Expect("genes");
    const std::int64_t Genes = In.Whole("the gene count", 0, Shape.NumWeights);
    if (Genes != Shape.NumWeights)
        In.Fail("the gene count " + std::to_string(Genes) + " does not match the shape's " +
                std::to_string(Shape.NumWeights) + " weights");
    In.Expect("seed");
    const auto Seed = static_cast<std::uint32_t>(
        In.Whole("the seed", 0, std::numeric_limits<std::uint32_t>::max()));
    In.Expect("generation");
    const std::int64_t Generation =
        // The largest count is refused: a population there could not evaluate another one.
        In.Whole("the generation", 0, std::numeric_limits<std::int64_t>::max() - 1);
    std::vector<double> Scores;
    if (Version >= ScoredPopulationVersion) {
        In.Expect("scores");
        // From version 3 on, a population that holds no scores says 0.
        const std::int64_t Count =
            In.Whole("the score count", Version == ScoredPopulationVersion ? Members : 0, Members);
        if (Count != 0 && Count != Members)
            In.Fail("the score count must be 0 or the member count, " + std::to_string(Members) +
                    ", got " + std::to_string(Count));
        Scores.reserve(static_cast<std::size_t>(Count));
        for (std::int64_t I = 0; I < Count; ++I)
            Scores.push_back(In.Score("member " + std::to_string(I) + "'s score"));
    }
    // The genes go straight into the block the population takes over: the reading holds no
    // more than the text and the population it becomes.
    const auto Row = static_cast<std::size_t>(Genes);
    std::vector<double> Block(static_cast<std::size_t>(Members) * Row);
    for (std::int64_t I = 0; I < Members; ++I) {
        double* const Member = Block.data() + static_cast<std::size_t>(I) * Row;
        for (std::size_t K = 0; K < Row; ++K)
            Member[K] = In.RealNamed(
                [&] { return "member " + std::to_string(I) + "'s weight " + std::to_string(K); });
    }
    std::vector<TGenerationRecord> Record;
    std::vector<TFameEntry> Hall;
    if (Version >= RecordedPopulationVersion) {
        Record = ReadRecord(In, Generation + 1);
        Hall = ReadHallOfFame(In, Generation + 1, Members, Genes);
    }
    In.ExpectEnd();
    TPopulation Population(Shape.NumInputs, Shape.LayerSizes, Shape.BinaryOutput, std::move(Block),
                           Seed);
    Population.Generation = Generation;
    Population.Scores = std::move(Scores);
    Population.Record = std::move(Record);
    Population.HallOfFame = std::move(Hall);
    // Every way a population comes in meets the same check; the lines above have already given
    // what it refuses a line number.
    CheckPopulationState(Population, Name + ": ");
    return Population;
}

void SaveNetwork(const TNeuralNet& Net, const std::string& Path) {
    WriteFile(Path, NetworkToText(Net));
}

TNeuralNet LoadNetwork(const std::string& Path) {
    return NetworkFromText(ReadFile(Path), Path);
}

void SavePopulation(const TPopulation& Population, const std::string& Path) {
    WriteFile(Path, PopulationToText(Population));
}

TPopulation LoadPopulation(const std::string& Path) {
    return PopulationFromText(ReadFile(Path), Path);
}

} // namespace Quenlor
