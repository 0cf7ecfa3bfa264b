/*
 * Checks a trace by running it again: the header line gives the settings, the tick lines give the
 * length, and the new lines are compared with the file's one by one. The result is 0 when all
 * lines match, 1 at the first difference, which is printed, and 2 when the file or its header
 * cannot be used.
 */
#include "Verify.h"

#include "CycleSettingsJson.h"
#include "JsonColors.h"
#include "JsonReader.h"
#include "Run.h"
#include "SafeFile.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <vector>

namespace MainUnit {

namespace {

// The pieces are views into Text, which must outlive them. A final newline adds no empty line:
// "a\nb\n" gives two lines, while an empty line in between is kept.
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
bool SettingsFromHeader(std::string_view Line, TRunSettings& Config, std::string& Error) {
    std::string JsonError;
    const auto V = ParseJson(Line, JsonError);
    if (!V || V->Kind != TJsonValue::TKind::Object) {
        Error = "line 1 is not a trace header: " + (V ? std::string("not an object") : JsonError);
        return false;
    }
    // Only the presence of the member is tested, so a null value is refused as well.
    if (V->Find("resumedFrom") != nullptr) {
        Error = "a trace of a resumed run cannot be re-run on its own (it needs the checkpoint)";
        return false;
    }
    const TJsonValue* Seed = V->Find("seed");
    // The range is that of 32 unsigned bits, so the cast below loses nothing.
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
    // A missing member and a null one both leave RandomizeEvery as Config had it.
    if (Every != nullptr && Every->Kind != TJsonValue::TKind::Null) {
        const auto K = Every->AsInteger(1, 2147483647);
        if (!K) {
            Error = "line 1: \"randomizeEvery\" is neither null nor a whole number of at least 1";
            return false;
        }
        Config.RandomizeEvery = static_cast<std::int32_t>(*K);
    }
    // Pairs each member name with the setting it fills, so both go through the same check; here a
    // missing member is an error.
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
    if (!ReadCycleSettings(*V, Config.Cycle, Error))
        return Error = "line 1: " + Error, false;
    // The re-run must write trace lines, or there would be nothing to compare.
    Config.Trace = true;
    return true;
}

// The tick number of a tick line, if it is one.
std::optional<std::uint64_t> TickOfLine(std::string_view Line) {
    constexpr std::string_view Prefix = "{\"tick\":";
    if (!Line.starts_with(Prefix))
        return std::nullopt;
    std::uint64_t N = 0;
    // Reads the digits right after the prefix and stops at the first other character, so a line
    // starting {"tick":12, gives 12 without parsing the rest.
    const char* Begin = Line.data() + Prefix.size();
    const auto [End, Error] = std::from_chars(Begin, Line.data() + Line.size(), N);
    if (Error != std::errc() || End == Begin)
        return std::nullopt;
    return N;
}

} // namespace

int VerifyTrace(const std::string& Path, std::FILE* Out, std::string& Error) {
    std::string Text;
    if (!ReadWholeFile(Path, Text, Error))
        return 2;
    const std::vector<std::string_view> Lines = SplitLines(Text);
    if (Lines.empty()) {
        Error = "the file is empty";
        return 2;
    }
    TRunSettings Config;
    if (!SettingsFromHeader(Lines.front(), Config, Error))
        return 2;
    // The length of the run is taken from the highest tick number in the file, so the re-run need
    // not go further than the trace did.
    Config.Ticks = 0;
    for (const std::string_view Line : Lines)
        if (const auto N = TickOfLine(Line))
            Config.Ticks = std::max(Config.Ticks, *N);

    // Without a stream the writer keeps all its lines in memory. Expected holds views into that
    // buffer, so Rerun must stay alive and unwritten until the comparison ends.
    TLineWriter Rerun(nullptr);
    Run(Config, &Rerun);
    const std::vector<std::string_view> Expected = SplitLines(Rerun.Kept());
    const std::size_t Common = std::min(Lines.size(), Expected.size());
    // Goes one step past the shorter list so that a missing line counts as a difference: with 3
    // lines against 5, I = 3 finds the trace at its end. One of the returns or breaks is reached
    // there at the latest, so no index goes out of range.
    for (std::size_t I = 0; I <= Common; ++I) {
        const bool TraceEnds = I == Lines.size();
        const bool RerunEnds = I == Expected.size();
        if (TraceEnds && RerunEnds)
            break;
        if (!TraceEnds && !RerunEnds && Lines[I] == Expected[I])
            continue;
        // The views have no terminating null, so each is printed with its length.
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

} // namespace MainUnit
