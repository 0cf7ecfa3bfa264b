#include <Quenlor/NetworkFile.h>

#include "FloatSettings.h"
#include "PopulationText.h"
#include "TextFormat.h"

#include <Quenlor/Errors.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <utility>
#include <vector>

// The population format, with the scores, record and hall of fame of its later versions.
namespace Quenlor {

using Detail::FormatVersion;
using Detail::LeastPopulationBytes;
using Detail::PopulationHeader;
using Detail::ReadFile;
using Detail::ReadHeader;
using Detail::ReadShape;
using Detail::ReadWeights;
using Detail::RecordedPopulationVersion;
using Detail::RequireMemory;
using Detail::ScoredPopulationVersion;
using Detail::Times;
using Detail::TReader;
using Detail::TShape;
using Detail::WriteFile;
using Detail::WriteNumber;
using Detail::WriteShape;
using Detail::WriteWeights;

namespace {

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

} // namespace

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

void SavePopulation(const TPopulation& Population, const std::string& Path) {
    WriteFile(Path, PopulationToText(Population));
}

TPopulation LoadPopulation(const std::string& Path) {
    return PopulationFromText(ReadFile(Path), Path);
}

} // namespace Quenlor
