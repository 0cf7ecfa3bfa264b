#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Quenlor {

/// One generation of an evolution's record, as the loop keeps it in TPopulation::Record.
///
/// Best and Worst are the generation's highest and lowest scores x_0 .. x_{N-1}; Mean is their
/// mean M = (x_0 + ... + x_{N-1}) / N and Spread the square root of
/// ((x_0 - M)^2 + ... + (x_{N-1} - M)^2) / N (the population's standard deviation, as
/// numpy.std gives by default), each computed exactly and then correctly rounded to a double
/// (halves to even). The same scores in any order give the same bits on every machine, the mean
/// of equal scores is that score, and worst <= mean <= best; a mean or spread of infinite scores
/// may be not-a-number.
struct TGenerationRecord {
    /// The generation, counted from 1.
    std::int64_t Generation = 0;
    /// The highest score.
    double Best = 0.0;
    /// The mean score.
    double Mean = 0.0;
    /// The standard deviation of the scores about their mean.
    double Spread = 0.0;
    /// The lowest score.
    double Worst = 0.0;
    /// Fitness evaluations (one per member scored) from the record's first generation up to
    /// and including this one.
    std::int64_t Evaluations = 0;
    /// Wall time in seconds from the end of the generation before (or from the start of the
    /// evolution call) to the end of this one: breeding, scoring and the callback. It is the one
    /// value that differs between two runs of the same seed: compare runs without it.
    double Seconds = 0.0;
};

/// One member of the hall of fame: the best members ever seen by an evolution.
struct TFameEntry {
    /// The member's genes, its network's weights in flat order.
    std::vector<double> Genes;
    /// Its score.
    double Score = 0.0;
    /// The generation in which it was scored.
    std::int64_t Generation = 0;
    /// Its index in that generation.
    std::int32_t Member = 0;
};

/// True when A goes before B in a hall of fame: the higher score, then the earlier generation,
/// then the lower member index.
bool BeforeInHallOfFame(const TFameEntry& A, const TFameEntry& B);

/// The record as CSV: the header line
/// `generation,best,mean,spread,worst,evaluations,seconds`, then one line per generation. A
/// number is written in the shortest form that reads back to the same double (`inf`, `-inf`
/// and `nan` for those values), so that the file reads back to the same bits.
std::string RecordToCsv(std::span<const TGenerationRecord> Record);

/// Writes RecordToCsv(Record) to the file at Path as WriteFileAtomically does
/// (<Quenlor/OutputFile.h>); throws EFileError (<Quenlor/NetworkFile.h>) naming the file and
/// the reason when it cannot, and then what stood at Path is as it was.
void SaveRecord(std::span<const TGenerationRecord> Record, const std::string& Path);

} // namespace Quenlor
