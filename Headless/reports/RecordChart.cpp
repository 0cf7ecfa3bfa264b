#include "reports/RecordChart.h"

#include "reports/StudyReport.h"

#include <Quenlor/FloatingPoint.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <vector>

namespace Headless::Reports {

namespace {

constexpr int Width = 640, Height = 400, MinLeft = 70, Right = 110, Top = 40, Bottom = 50;
constexpr int PlotH = Height - Top - Bottom;
constexpr std::size_t MostPoints = 1000;
// The y axis' labels are 12 px high; no digit, sign, point or exponent letter of a common
// sans-serif face is wider than 0.65 of that. The rotated axis title takes the leftmost 24 px.
constexpr double FontSize = 12, LabelEm = 0.65;
constexpr int TitleRoom = 24;
// Labels closer than this to another one are left out.
constexpr double LabelGap = 14;

struct TSeries {
    const char* Name;
    const char* Colour;
    double Quenlor::TGenerationRecord::*Value;
};

constexpr TSeries Series[] = {{"best", "#4a7ab5", &Quenlor::TGenerationRecord::Best},
                              {"mean", "#9bbb59", &Quenlor::TGenerationRecord::Mean},
                              {"worst", "#c0504d", &Quenlor::TGenerationRecord::Worst}};

// The y axis, in units of Factor (1, or 2^-10 where the scores come near the largest double, so
// that no difference of two of them overflows): from Low to High. Best and mean are always in
// it; the worst score as far as it keeps them at least half of its height, since a few members
// that fail outright would otherwise flatten every line but the worst's into one at the top.
struct TScale {
    double Factor = 1, Low = 0, High = 0;
    bool Clipped = false; // a worst score lies beyond the axis
};

TScale ScaleOf(std::span<const Quenlor::TGenerationRecord> Record,
               const std::vector<std::size_t>& Drawn) {
    const double Inf = std::numeric_limits<double>::infinity();
    double Largest = 0;
    for (const std::size_t I : Drawn)
        for (const TSeries& S : Series)
            if (const double V = Record[I].*S.Value; std::isfinite(V))
                Largest = std::max(Largest, std::abs(V));
    TScale Scale;
    if (Largest > std::numeric_limits<double>::max() / 1024)
        Scale.Factor = 0x1p-10;
    const double Most = std::numeric_limits<double>::max() * Scale.Factor;
    double Low = Inf, High = -Inf, WorstLow = Inf, WorstHigh = -Inf;
    for (const std::size_t I : Drawn)
        for (const TSeries& S : Series) {
            const double V = Record[I].*S.Value * Scale.Factor;
            if (!std::isfinite(V))
                continue;
            double& L = &S == &Series[2] ? WorstLow : Low;
            double& H = &S == &Series[2] ? WorstHigh : High;
            L = std::min(L, V);
            H = std::max(H, V);
        }
    if (!(Low <= High)) { // no best or mean to draw: the worst alone
        Low = WorstLow;
        High = WorstHigh;
    } else if (WorstLow <= WorstHigh) {
        const double Span = High == Low ? Inf : High - Low;
        const double Floor = std::max(WorstLow, Low - Span),
                     Ceiling = std::min(WorstHigh, High + Span);
        Scale.Clipped = Floor > WorstLow || Ceiling < WorstHigh;
        Low = std::min(Low, Floor);
        High = std::max(High, Ceiling);
    }
    if (!(Low <= High)) // nothing finite to draw
        Low = High = 0;
    // A flat run still gets an axis of some height, the line in its middle unless that would
    // pass the largest double.
    const double Pad = Low == High ? std::max(Scale.Factor, std::abs(Low)) : 0.0;
    Scale.Low = std::max(Low - Pad, -Most);
    Scale.High = std::min(High + Pad, Most);
    return Scale;
}

// A labelled value on the y axis.
struct TTick {
    double Value;
    std::string Label;
};

std::string Formatted(const char* Format, int Digits, double Value) {
    char Buffer[64];
    std::snprintf(Buffer, sizeof Buffer, Format, Digits, Value);
    return Buffer;
}

// The axis' ends as they are (six digits), and between them round values (1, 2 or 5 times a
// power of ten apart, about five to the axis) with the digits that tell them apart; a value
// whose label would touch another's is left out.
std::vector<TTick> TicksOf(const TScale& Scale) {
    const double Low = Scale.Low / Scale.Factor, High = Scale.High / Scale.Factor;
    std::vector<TTick> Ticks{{High, Formatted("%.*g", 6, High)}, {Low, Formatted("%.*g", 6, Low)}};
    const double Raw = (Scale.High - Scale.Low) / 5 / Scale.Factor;
    if (!(Raw > 0) || !std::isfinite(Raw))
        return Ticks;
    const double Power = std::pow(10.0, std::floor(std::log10(Raw)));
    double Step = Power * 10;
    for (const double Round : {1.0, 2.0, 5.0})
        if (Power * Round >= Raw) {
            Step = Power * Round;
            break;
        }
    if (!std::isfinite(Step) || Step == 0)
        return Ticks;
    const double Magnitude = std::max(std::abs(Low), std::abs(High));
    const int Digits = static_cast<int>(std::clamp(
        std::floor(std::log10(Magnitude)) - std::floor(std::log10(Step)) + 1, 1.0, 17.0));
    // Whole steps of whole numbers print whole (%g would write 10 as 1e+01).
    const bool Whole = Step >= 1 && Magnitude < 1e15;
    const double Span = Scale.High - Scale.Low;
    const auto Place = [&](double V) { return PlotH * (Scale.High - V * Scale.Factor) / Span; };
    // From the top down; at most 11 values, also where the steps are lost in the scores' size.
    const double From = std::floor(High / Step);
    double Previous = -LabelGap;
    for (int K = 0; K <= 10; ++K) {
        const double V = (From - K) * Step + 0.0; // no "-0"
        if (V < Low)
            break;
        const double At = Place(V);
        // Clear of the ends' labels: the top one hangs below the axis' top, the bottom one sits
        // on its bottom.
        if (At - Previous < LabelGap || At < LabelGap || PlotH - At < LabelGap + 4)
            continue;
        Previous = At;
        Ticks.push_back({V, Whole ? Formatted("%.*f", 0, V) : Formatted("%.*g", Digits, V)});
    }
    return Ticks;
}

} // namespace

static std::string DrawChart(std::span<const Quenlor::TGenerationRecord> Record) {
    std::string Svg;
    const auto Add = [&Svg](const char* Format, auto... Args) {
        AppendFormatted(Svg, Format, Args...);
    };
    Svg += SvgOpening(Width, Height);
    if (Record.empty()) {
        Svg += SvgAxes(MinLeft, Top, Width - MinLeft - Right, PlotH);
        Add("<text x=\"%d\" y=\"22\" text-anchor=\"middle\" font-size=\"14\">Scores by "
            "generation</text>\n",
            Width / 2);
        Add("<text x=\"%d\" y=\"%d\" text-anchor=\"middle\">no generation recorded</text>\n",
            MinLeft + (Width - MinLeft - Right) / 2, Top + PlotH / 2);
        Svg += "</svg>\n";
        return Svg;
    }

    // Every k-th line, the last one always: a long run keeps its shape in a small file.
    const std::size_t Step = (Record.size() + MostPoints - 1) / MostPoints;
    std::vector<std::size_t> Drawn;
    for (std::size_t I = 0; I < Record.size(); I += Step)
        Drawn.push_back(I);
    if (Drawn.back() != Record.size() - 1)
        Drawn.push_back(Record.size() - 1);

    const auto First = static_cast<double>(Record.front().Generation);
    const auto Last = static_cast<double>(Record.back().Generation);
    const TScale Scale = ScaleOf(Record, Drawn);
    const double Low = Scale.Low, High = Scale.High;
    const std::vector<TTick> Ticks = TicksOf(Scale);
    // Room left of the plot for the longest label, beside the axis title.
    std::size_t Longest = 0;
    for (const TTick& T : Ticks)
        Longest = std::max(Longest, T.Label.size());
    const int Left = std::max(
        MinLeft, TitleRoom + static_cast<int>(std::ceil(LabelEm * FontSize * Longest)) + 6);
    const int PlotW = Width - Left - Right;
    Svg += SvgAxes(Left, Top, PlotW, PlotH);
    const auto X = [&](double G) {
        return Last == First ? Left + PlotW / 2.0 : Left + PlotW * (G - First) / (Last - First);
    };
    // Scaled as the axis is, so that no difference overflows; a clipped worst score sits on
    // the edge it passes.
    const auto Y = [&](double V) {
        const double S = std::clamp(V * Scale.Factor, Low, High);
        return Top + PlotH * (High - S) / (High - Low);
    };

    Add("<text x=\"%d\" y=\"22\" text-anchor=\"middle\" font-size=\"14\">Scores by generation "
        "(%lld to %lld)</text>\n",
        Width / 2, static_cast<long long>(Record.front().Generation),
        static_cast<long long>(Record.back().Generation));
    for (std::size_t K = 0; K < std::size(Series); ++K) {
        const TSeries& S = Series[K];
        std::string Points;
        const auto Flush = [&] {
            if (Points.empty())
                return;
            Add("<polyline fill=\"none\" stroke=\"%s\" stroke-width=\"1.5\" class=\"%s\" "
                "points=\"",
                S.Colour, S.Name);
            Svg += Points;
            Svg += "\"/>\n";
            Points.clear();
        };
        for (const std::size_t I : Drawn) {
            const double V = Record[I].*S.Value;
            if (!std::isfinite(V)) {
                Flush();
                continue;
            }
            char Buffer[64];
            std::snprintf(Buffer, sizeof Buffer, "%s%.2f,%.2f", Points.empty() ? "" : " ",
                          X(static_cast<double>(Record[I].Generation)), Y(V));
            Points += Buffer;
        }
        Flush();
        const int LegendY = Top + 10 + 18 * static_cast<int>(K);
        Add("<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"%s\" stroke-width=\"2\"/>\n",
            Left + PlotW + 12, LegendY, Left + PlotW + 32, LegendY, S.Colour);
        Add("<text x=\"%d\" y=\"%d\">%s</text>\n", Left + PlotW + 38, LegendY + 4, S.Name);
    }
    Add("<text x=\"%d\" y=\"%d\" text-anchor=\"start\">%lld</text>\n", Left, Top + PlotH + 16,
        static_cast<long long>(Record.front().Generation));
    Add("<text x=\"%d\" y=\"%d\" text-anchor=\"end\">%lld</text>\n", Left + PlotW, Top + PlotH + 16,
        static_cast<long long>(Record.back().Generation));
    Add("<text x=\"%d\" y=\"%d\" text-anchor=\"middle\">generation</text>\n", Left + PlotW / 2,
        Height - 12);
    for (const TTick& T : Ticks) {
        const double At = Y(T.Value);
        Add("<line x1=\"%d\" y1=\"%.2f\" x2=\"%d\" y2=\"%.2f\" stroke=\"black\"/>\n", Left - 4, At,
            Left, At);
        // The ends as before: the top label hangs below its line, the bottom one sits on it.
        const int Baseline = &T == &Ticks[0]   ? Top + 4
                             : &T == &Ticks[1] ? Top + PlotH
                                               : static_cast<int>(std::lround(At)) + 4;
        Add("<text x=\"%d\" y=\"%d\" text-anchor=\"end\">%s</text>\n", Left - 6, Baseline,
            T.Label.c_str());
    }
    if (Scale.Clipped)
        Add("<text x=\"%d\" y=\"%d\" font-size=\"11\" fill=\"%s\">worst clipped</text>\n",
            Left + PlotW + 12, Top + 10 + 18 * 3 + 4, Series[2].Colour);
    Add("<text x=\"16\" y=\"%d\" transform=\"rotate(-90 16 %d)\" text-anchor=\"middle\">score"
        "</text>\n",
        Top + PlotH / 2, Top + PlotH / 2);
    Svg += "</svg>\n";
    return Svg;
}

std::string RecordChartSvg(std::span<const Quenlor::TGenerationRecord> Record) {
    // The arithmetic and the printing of numbers round to the nearest whatever the caller set,
    // so that a record gives the same bytes in every program, and traps nothing.
    std::string Svg;
    Quenlor::InLibraryFloatSettings([&] { Svg = DrawChart(Record); });
    return Svg;
}

} // namespace Headless::Reports
