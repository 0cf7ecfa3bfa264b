#include "reports/RecordChart.h"

#include "reports/StudyReport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <vector>

namespace Headless::Reports {

namespace {

constexpr int Width = 640, Height = 400, Left = 70, Right = 110, Top = 40, Bottom = 50;
constexpr int PlotW = Width - Left - Right, PlotH = Height - Top - Bottom;
constexpr std::size_t MostPoints = 1000;

struct TSeries {
    const char* Name;
    const char* Colour;
    double Quenlor::TGenerationRecord::*Value;
};

constexpr TSeries Series[] = {{"best", "#4a7ab5", &Quenlor::TGenerationRecord::Best},
                              {"mean", "#9bbb59", &Quenlor::TGenerationRecord::Mean},
                              {"worst", "#c0504d", &Quenlor::TGenerationRecord::Worst}};

} // namespace

std::string RecordChartSvg(std::span<const Quenlor::TGenerationRecord> Record) {
    std::string Svg;
    const auto Add = [&Svg](const char* Format, auto... Args) {
        AppendFormatted(Svg, Format, Args...);
    };
    Svg += SvgOpening(Width, Height);
    Svg += SvgAxes(Left, Top, PlotW, PlotH);
    if (Record.empty()) {
        Add("<text x=\"%d\" y=\"22\" text-anchor=\"middle\" font-size=\"14\">Scores by "
            "generation</text>\n",
            Width / 2);
        Add("<text x=\"%d\" y=\"%d\" text-anchor=\"middle\">no generation recorded</text>\n",
            Left + PlotW / 2, Top + PlotH / 2);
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
    double Low = std::numeric_limits<double>::infinity(), High = -Low;
    for (const std::size_t I : Drawn)
        for (const TSeries& S : Series) {
            const double V = Record[I].*S.Value;
            if (std::isfinite(V)) {
                Low = std::min(Low, V);
                High = std::max(High, V);
            }
        }
    if (!(Low <= High)) // nothing finite to draw
        Low = High = 0;
    // A flat run still gets an axis of some height, the line in its middle.
    const double Pad = Low == High ? std::max(1.0, std::abs(Low)) : 0.0;
    Low -= Pad;
    High += Pad;
    const auto X = [&](double G) {
        return Last == First ? Left + PlotW / 2.0 : Left + PlotW * (G - First) / (Last - First);
    };
    const auto Y = [&](double V) { return Top + PlotH * (High - V) / (High - Low); };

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
    Add("<text x=\"%d\" y=\"%d\" text-anchor=\"end\">%.6g</text>\n", Left - 6, Top + 4, High);
    Add("<text x=\"%d\" y=\"%d\" text-anchor=\"end\">%.6g</text>\n", Left - 6, Top + PlotH, Low);
    Add("<text x=\"16\" y=\"%d\" transform=\"rotate(-90 16 %d)\" text-anchor=\"middle\">score"
        "</text>\n",
        Top + PlotH / 2, Top + PlotH / 2);
    Svg += "</svg>\n";
    return Svg;
}

} // namespace Headless::Reports
