/*
 * Turns the counts of a study into an SVG histogram and a JSON summary. StudyHistogramSvg starts
 * from SvgOpening and SvgAxes, adds the bars and labels, and closes the document itself.
 * StudySummaryJson puts braces around the members that AppendStudySummaryMembers writes and adds
 * the speed and the version. Picture and summary both get the version from AppendVersionMember,
 * and none of the functions keeps state between calls.
 */
#include "reports/StudyReport.h"

#include "json/JsonWriter.h"

#include <Quenlor/Version.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <vector>

namespace Headless::Reports {

// Scales the bars so that the highest fills the plot. Each entry of SolvedAt must count at least
// one run, as that peak is a divisor.
std::string StudyHistogramSvg(const Runs::TRunCounts& Counts) {
    const std::map<std::int32_t, std::uint64_t>& Generations = Counts.SolvedAt;
    // The local Runs does not get in the way of Runs:: below, because the look-up of a name before
    // :: skips variables.
    const std::uint64_t Solved = Counts.Solved, Runs = Counts.Runs;

    const int Width = 640, Height = 400, Left = 60, Right = 20, Top = 40, Bottom = 50;
    const int PlotW = Width - Left - Right, PlotH = Height - Top - Bottom;
    std::string Svg;
    // The arguments go to a printf-style format, so each must have the type its specifier names;
    // hence the casts to long long and unsigned long long at the calls.
    const auto Add = [&Svg](const char* Format, auto... Args) {
        AppendFormatted(Svg, Format, Args...);
    };
    Svg += SvgOpening(Width, Height);
    Add("<text x=\"%d\" y=\"22\" text-anchor=\"middle\" font-size=\"14\">Generations to solution "
        "(%llu of %llu runs solved)</text>\n",
        Width / 2, static_cast<unsigned long long>(Solved), static_cast<unsigned long long>(Runs));
    Svg += SvgAxes(Left, Top, PlotW, PlotH);
    // Returns early because the first generation, the percentile and the peak below need at least
    // one solved run.
    if (Generations.empty()) {
        Add("<text x=\"%d\" y=\"%d\" text-anchor=\"middle\">no run was solved</text>\n",
            Left + PlotW / 2, Top + PlotH / 2);
        Svg += "</svg>\n";
        return Svg;
    }

    // A long tail would squeeze the bulk into one bar: bin up to the 95th percentile and
    // gather what lies beyond the last bin into one bar of its own colour. The bin width is
    // rounded up to a whole number of generations, so fewer bins may cover the range; the last
    // one may then reach past the percentile, and what it covers is counted in it.
    const std::int64_t Lo = Generations.begin()->first;
    // With Lo 1 and a percentile of 100 there are 100 values: at most 40 bins, a width of (99 +
    // 40) / 40 = 3, so (99 + 3) / 3 = 34 bins, the last ending at 1 + 102 - 1 = 102. When Lo
    // equals Hi there is one bin of width 1. The 64-bit type keeps these sums from overflowing.
    const std::int64_t Hi = Runs::GenerationPercentile(Counts, 95);
    const std::int64_t MostBins = std::min<std::int64_t>(40, Hi - Lo + 1);
    const std::int64_t BinWidth = (Hi - Lo + MostBins) / MostBins; // ceiling of range / MostBins
    const std::int64_t Bins = (Hi - Lo + BinWidth) / BinWidth;     // ceiling of range / BinWidth
    const std::int64_t End = Lo + Bins * BinWidth - 1;             // the last bin's last value
    // Rounding up can carry End past the largest 32-bit value, so it is cut back before it serves
    // as a key. The search then starts at the first generation after End.
    std::uint64_t Beyond = 0;
    for (auto At = Generations.upper_bound(static_cast<std::int32_t>(
             std::min<std::int64_t>(End, std::numeric_limits<std::int32_t>::max())));
         At != Generations.end(); ++At)
        Beyond += At->second;
    // The extra bar exists only when some run lies beyond the bins, and its index is then Bins.
    std::vector<std::uint64_t> Bars(static_cast<std::size_t>(Bins) + (Beyond > 0), 0);
    // A generation above End occurs only when the extra bar exists, so the last index is the
    // tail's. End itself gives (End - Lo) / BinWidth = Bins - 1, the last ordinary bin.
    for (const auto& [G, Count] : Generations)
        Bars[G > End ? Bars.size() - 1 : static_cast<std::size_t>((G - Lo) / BinWidth)] += Count;
    const std::uint64_t Peak = *std::max_element(Bars.begin(), Bars.end());
    const double BarW = static_cast<double>(PlotW) / static_cast<double>(Bars.size());
    for (std::size_t B = 0; B < Bars.size(); ++B) {
        // SVG's y grows downward, so a bar of height H has its top at Top + PlotH - H and stands
        // on the x axis.
        const double H =
            static_cast<double>(PlotH) * static_cast<double>(Bars[B]) / static_cast<double>(Peak);
        const bool Tail = static_cast<std::int64_t>(B) == Bins;
        const std::int64_t From = Tail ? End + 1 : Lo + static_cast<std::int64_t>(B) * BinWidth;
        const std::int64_t To = Tail ? Generations.rbegin()->first : From + BinWidth - 1;
        Add("<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"%s\" "
            "stroke=\"white\"><title>%lld to %lld generations: %llu runs</title></rect>\n",
            Left + BarW * static_cast<double>(B), Top + PlotH - H, BarW, H,
            Tail ? "#c0504d" : "#4a7ab5", static_cast<long long>(From), static_cast<long long>(To),
            static_cast<unsigned long long>(Bars[B]));
    }
    // The axis is labelled where the bins start and end; the tail's bar says what it holds.
    const double BinsEndX = Left + BarW * static_cast<double>(Bins);
    Add("<text x=\"%d\" y=\"%d\" text-anchor=\"start\">%lld</text>\n", Left, Top + PlotH + 16,
        static_cast<long long>(Lo));
    if (Beyond > 0) {
        Add("<text x=\"%.2f\" y=\"%d\" text-anchor=\"middle\">%lld</text>\n", BinsEndX,
            Top + PlotH + 16, static_cast<long long>(End));
        Add("<text x=\"%d\" y=\"%d\" text-anchor=\"end\" fill=\"#c0504d\">over %lld: %llu "
            "runs</text>\n",
            Left + PlotW, Height - 12, static_cast<long long>(End),
            static_cast<unsigned long long>(Beyond));
    } else {
        // Without a tail the bins fill the plot, so the label ends flush with its right edge.
        Add("<text x=\"%d\" y=\"%d\" text-anchor=\"end\">%lld</text>\n", Left + PlotW,
            Top + PlotH + 16, static_cast<long long>(End));
    }
    Add("<text x=\"%d\" y=\"%d\" text-anchor=\"middle\">generations</text>\n", Left + PlotW / 2,
        Height - 12);
    Add("<text x=\"%d\" y=\"%d\" text-anchor=\"end\">%llu</text>\n", Left - 6, Top + 4,
        static_cast<unsigned long long>(Peak));
    Add("<text x=\"%d\" y=\"%d\" text-anchor=\"end\">0</text>\n", Left - 6, Top + PlotH);
    Add("<text x=\"16\" y=\"%d\" transform=\"rotate(-90 16 %d)\" text-anchor=\"middle\">runs"
        "</text>\n",
        Top + PlotH / 2, Top + PlotH / 2);
    Svg += "</svg>\n";
    return Svg;
}

// Gives all that stands before the drawing itself; the caller must add the closing svg tag.
std::string SvgOpening(int Width, int Height) {
    char Buffer[256];
    std::snprintf(Buffer, sizeof Buffer,
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
                  "viewBox=\"0 0 %d %d\" font-family=\"sans-serif\" font-size=\"12\">\n",
                  Width, Height, Width, Height);
    std::string Svg = Buffer;
    Svg += SvgVersionMetadata();
    // SVG paints in document order, so the white background has to come before anything the caller
    // draws.
    std::snprintf(Buffer, sizeof Buffer, "<rect width=\"%d\" height=\"%d\" fill=\"white\"/>\n",
                  Width, Height);
    return Svg += Buffer;
}

// The two lines meet at the bottom left corner of the plot, (Left, Top + PlotHeight), where both
// scales start.
std::string SvgAxes(int Left, int Top, int PlotWidth, int PlotHeight) {
    char Buffer[256];
    std::snprintf(Buffer, sizeof Buffer,
                  "<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"black\"/>\n"
                  "<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"black\"/>\n",
                  Left, Top + PlotHeight, Left + PlotWidth, Top + PlotHeight, Left, Top, Left,
                  Top + PlotHeight);
    return Buffer;
}

// The JSON goes into the XML as it is, so a member added here must hold no less-than sign or
// ampersand.
std::string SvgVersionMetadata() {
    std::string Out = "<metadata>{";
    Json::TJsonMembers Members(Out);
    AppendVersionMember(Members);
    Out += "}</metadata>\n";
    return Out;
}

// The one place that names this key, so that the summary and the pictures agree on it.
void AppendVersionMember(Json::TJsonMembers& Members) {
    Members.String("quenlor", Quenlor::Version);
}

// Writes the members without the braces around them, so that a caller can add its own to the same
// object.
void AppendStudySummaryMembers(Json::TJsonMembers& Members, const Runs::TRunCounts& Counts,
                               std::uint32_t SeedFrom, std::optional<std::uint32_t> NextSeed) {
    const Runs::TCountsSummary S = Runs::SummarizeCounts(Counts);
    Members.Integer("runs", static_cast<std::int64_t>(S.Runs))
        .Integer("seedFrom", SeedFrom)
        .Integer("solved", static_cast<std::int64_t>(S.Solved));
    // Without a solved run there are no generations to solution; a 0 would read as instant.
    const auto Solved = [&S](std::int32_t Value) {
        return S.Solved == 0 ? std::nullopt : std::optional<std::int64_t>(Value);
    };
    // Key gives the string to append a value to, so the nested object is written by hand; its
    // closing brace must be added before the next member of the outer one.
    std::string& Out = Members.Key("generations") += '{';
    Json::TJsonMembers(Out)
        .OptionalInteger("min", Solved(S.Min))
        .OptionalInteger("median", Solved(S.Median))
        .OptionalInteger("p90", Solved(S.P90))
        .OptionalInteger("max", Solved(S.Max));
    Out += '}';
    char Buffer[64];
    std::snprintf(Buffer, sizeof Buffer, "%.2f", S.MeanTicks);
    Members.Key("meanTicks") += Buffer;
    // Without NextSeed neither key is written, so a reader must take a missing "interrupted" as
    // false.
    if (NextSeed)
        Members.Bool("interrupted", true).Integer("nextSeed", *NextSeed);
}

std::string StudySummaryJson(const Runs::TRunCounts& Counts, std::uint32_t SeedFrom,
                             double RunsPerSecond, std::optional<std::uint32_t> NextSeed) {
    std::string Out = "{";
    Json::TJsonMembers Members(Out);
    AppendStudySummaryMembers(Members, Counts, SeedFrom, NextSeed);
    // A negative rate leaves the key out, as NaN would, since it fails the comparison too; 0 is
    // written as 0.0.
    if (RunsPerSecond >= 0) {
        char Buffer[64];
        std::snprintf(Buffer, sizeof Buffer, "%.1f", RunsPerSecond);
        Members.Key("runsPerSecond") += Buffer;
    }
    AppendVersionMember(Members);
    Out += '}';
    return Out;
}

} // namespace Headless::Reports
