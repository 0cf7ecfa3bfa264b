/*
 * Orders hall-of-fame entries and saves the record of an evolution as CSV. SaveRecord has
 * RecordToCsv build the whole text in memory before WriteFileAtomically gets it, and turns a
 * reported failure into an EFileError that starts with the path.
 */
#include <Quenlor/Record.h>

#include <Quenlor/NetworkFile.h>
#include <Quenlor/OutputFile.h>

#include <charconv>
#include <cmath>

namespace Quenlor {

namespace {

// The shortest form that reads back to the same double; to_chars spells the specials inf, -inf
// and nan, which strtod and Python's float() read.
void AppendNumber(std::string& Out, double Value) {
    // The shortest form of a double takes at most 24 characters, so the conversion cannot run out
    // of room and Error needs no check.
    char Buffer[32];
    const auto [End, Error] = std::to_chars(Buffer, Buffer + sizeof Buffer, Value);
    Out.append(Buffer, End);
}

} // namespace

bool BeforeInHallOfFame(const TFameEntry& A, const TFameEntry& B) {
    if (A.Score != B.Score)
        return A.Score > B.Score;
    // Equal scores go to the earlier generation, then to the lower member.
    if (A.Generation != B.Generation)
        return A.Generation < B.Generation;
    return A.Member < B.Member;
}

std::string RecordToCsv(std::span<const TGenerationRecord> Record) {
    std::string Out = "generation,best,mean,spread,worst,evaluations,seconds\n";
    for (const TGenerationRecord& R : Record) {
        Out += std::to_string(R.Generation);
        for (const double X : {R.Best, R.Mean, R.Spread, R.Worst}) {
            Out += ',';
            AppendNumber(Out, X);
        }
        Out += ',';
        Out += std::to_string(R.Evaluations);
        Out += ',';
        AppendNumber(Out, R.Seconds);
        Out += '\n';
    }
    return Out;
}

void SaveRecord(std::span<const TGenerationRecord> Record, const std::string& Path) {
    std::string Error;
    if (!WriteFileAtomically(Path, RecordToCsv(Record), Error))
        throw EFileError(Path + ": " + Error);
}

} // namespace Quenlor
