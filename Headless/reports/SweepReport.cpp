/*
 * Turns the results of a sweep into text: CSV rows per run, a JSON summary line per cell and an
 * SVG picture over the cells. Each function walks the grid's axes in the same order and asks the
 * grid which value of an axis a cell has, so a cell number means the same in the three outputs.
 * The text functions append to one string from left to right and keep no state between calls. The
 * picture is made in two passes: first the cells are summarized and measured to fix the axis and
 * the column positions, then the elements are written from back to front, because SVG paints later
 * elements over earlier ones.
 */
#include "reports/SweepReport.h"

#include "reports/StudyReport.h"
#include "json/JsonWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace Headless::Reports {

std::string SweepCsvHeader(const Runs::TSweepGrid& Grid) {
    std::string Out = "seed";
    // These columns must come in the order in which AppendSweepCsvRow writes the values, or values
    // would stand under the wrong names.
    for (const Runs::TSweepAxis& Axis : Grid.Axes()) {
        Out += ',';
        Out += Axis.Setting->Name;
    }
    Out += ",solved,generations,ticks,stop\n";
    return Out;
}

// A run counts as solved when it has a stop message. Without one the last field stays empty but
// its comma is still written, so that rows have as many fields as the header: with one varied
// setting, seed 7, value 0.5, 12 generations and 3400 ticks give 7,0.5,false,12,3400, and nothing
// after the last comma.
void AppendSweepCsvRow(std::string& Out, const Runs::TSweepGrid& Grid, std::size_t Cell,
                       const Runs::TRunResult& Result) {
    Json::AppendJsonInteger(Out, Result.Seed);
    // A value's text is digits and a point only, so it needs no quotes.
    for (std::size_t A = 0; A < Grid.Axes().size(); ++A) {
        Out += ',';
        Out += Grid.Axes()[A].Values[Grid.ValueIndex(Cell, A)].Text;
    }
    Out += Result.StopMessage ? ",true," : ",false,";
    Json::AppendJsonInteger(Out, Result.Generations);
    Out += ',';
    Json::AppendJsonInteger(Out, static_cast<std::int64_t>(Result.Ticks));
    Out += ',';
    if (Result.StopMessage) {
        Out += '"';
        for (const char C : *Result.StopMessage) {
            if (C == '"')
                Out += '"'; // CSV doubles a quote inside a quoted field
            Out += C;
        }
        Out += '"';
    }
    Out += '\n';
}

std::string SweepCellSummaryJson(const Runs::TSweepGrid& Grid, std::size_t Cell,
                                 const Runs::TRunCounts& Counts, std::uint32_t SeedFrom,
                                 std::optional<std::uint32_t> NextSeed) {
    std::string Out = "{";
    Json::TJsonMembers Members(Out);
    // The nested object is written in place as the value of "settings", so it must be filled and
    // closed before Members gets its next member.
    std::string& Settings = Members.Key("settings") += '{';
    Json::TJsonMembers Values(Settings);
    for (std::size_t A = 0; A < Grid.Axes().size(); ++A) {
        const Runs::TSweepAxis& Axis = Grid.Axes()[A];
        const double Value = Axis.Values[Grid.ValueIndex(Cell, A)].Number;
        // Grid values are held as doubles; a whole setting is cast so that it goes out as a JSON
        // integer.
        if (Axis.Setting->Whole)
            Values.Integer(Axis.Setting->Name, static_cast<std::int64_t>(Value));
        else
            Values.Number(Axis.Setting->Name, Value);
    }
    Settings += '}';
    AppendStudySummaryMembers(Members, Counts, SeedFrom, NextSeed);
    AppendVersionMember(Members);
    Out += '}';
    return Out;
}

namespace {

// The arguments go straight to printf-style formatting, so strings must be passed as C strings and
// the types must match the format. A call such as Escaped(...).c_str() is fine as an argument,
// because the temporary lives until the whole statement ends.
template <typename... TArgs> void Add(std::string& Svg, const char* Format, TArgs... Args) {
    AppendFormatted(Svg, Format, Args...);
}

// Works character by character on the input, so the ampersand of an inserted entity is not escaped
// again: a<b becomes a&lt;b. Names and values need this before they go into the SVG, where a bare
// < or & would break the XML.
std::string Escaped(std::string_view Text) {
    std::string Out;
    for (const char C : Text) {
        if (C == '&')
            Out += "&amp;";
        else if (C == '<')
            Out += "&lt;";
        else if (C == '>')
            Out += "&gt;";
        else if (C == '"')
            Out += "&quot;";
        else
            Out += C;
    }
    return Out;
}

// A round step for about Parts gridlines up to Max: 1, 2 or 5 times a power of ten.
std::int64_t NiceStep(std::int64_t Max, int Parts) {
    // At least 1, so the step is never zero: SweepPlotSvg divides by it and advances its gridline
    // loop by it.
    const double Raw = std::max(1.0, static_cast<double>(Max) / Parts);
    std::int64_t Power = 1;
    // Finds the largest power of ten not above Raw. For Max 130 and 5 parts Raw is 26 and Power
    // 10; then 10 and 20 are too small and the step is 50.
    while (static_cast<double>(Power) * 10 <= Raw)
        Power *= 10;
    for (const std::int64_t M : {1, 2, 5, 10})
        if (static_cast<double>(Power * M) >= Raw)
            return Power * M;
    return Power * 10;
}

// Text width in pixels at 12 px sans-serif, on the generous side so that nothing overlaps.
double TextWidth(std::string_view Text) {
    // Counts bytes, so a character of several bytes is taken as wider than it is, which only adds
    // space.
    return 7.0 * static_cast<double>(Text.size());
}

} // namespace

std::string SweepPlotSvg(const Runs::TSweepGrid& Grid, std::span<const Runs::TRunCounts> Cells,
                         std::uint32_t SeedFrom) {
    // Only cells that have both counts and a place in the grid get a row, which keeps the lookups
    // by C below in range.
    const std::size_t Rows = std::min(Cells.size(), Grid.CellCount());
    std::vector<Runs::TCountsSummary> Summaries;
    std::int64_t Highest = 0;
    // The minimum starts from the first cell, since starting from 0 would keep it at 0; without
    // rows both ends are 0.
    std::uint64_t FewestRuns = Rows > 0 ? Cells[0].Runs : 0, MostRuns = 0;
    for (std::size_t C = 0; C < Rows; ++C) {
        Summaries.push_back(Runs::SummarizeCounts(Cells[C]));
        // The axis follows the 90th percentile, where the bars end, and not the maximum, so a few
        // very slow runs do not squeeze the other rows. The maximum is given only in the bar's
        // title.
        Highest = std::max<std::int64_t>(Highest, Summaries.back().P90);
        FewestRuns = std::min(FewestRuns, Cells[C].Runs);
        MostRuns = std::max(MostRuns, Cells[C].Runs);
    }
    const std::int64_t Step = NiceStep(Highest, 5);
    // Rounds up to a whole number of steps: 130 with step 50 gives 150. When Highest is 0 the axis
    // still spans one step, so GenAt does not divide by zero.
    const std::int64_t AxisMax = std::max<std::int64_t>(1, (Highest + Step - 1) / Step) * Step;

    // The label columns: one per varied setting, headed by its name.
    struct TColumn {
        std::string Head;
        double X = 0, Width = 0;
    };
    // Columns[A] belongs to axis A, which the row loop below relies on.
    std::vector<TColumn> Columns;
    const double Margin = 20, Gap = 14;
    double X = Margin;
    for (const Runs::TSweepAxis& Axis : Grid.Axes()) {
        double Width = TextWidth(Axis.Setting->Name);
        for (const Runs::TSweepValue& V : Axis.Values)
            Width = std::max(Width, TextWidth(V.Text));
        Columns.push_back({std::string(Axis.Setting->Name), X, Width});
        X += Width + Gap;
    }
    // A grid without axes still needs a place for its row label, so one column stands in, as wide
    // as the "all runs" written there.
    if (Columns.empty()) {
        Columns.push_back({"cell", X, TextWidth("all runs")});
        X += Columns.back().Width + Gap;
    }
    // The numbers beside the bars get a column of their own, so that no bar runs into them.
    std::vector<std::string> Numbers;
    double NumbersW = TextWidth("median (10th to 90th)");
    for (const Runs::TCountsSummary& S : Summaries) {
        Numbers.push_back(S.Solved == 0 ? std::string("-")
                                        : std::to_string(S.Median) + " (" + std::to_string(S.P10) +
                                              " to " + std::to_string(S.P90) + ")");
        NumbersW = std::max(NumbersW, TextWidth(Numbers.back()));
    }
    // The panels are placed from left to right, each starting where the one before ends. Without
    // axes the label column ends at 76, X is 90 and GenX 106, so the numbers start at 562. The 70
    // pixels after the share bar hold its percentage.
    const double GenX = X + 16, GenW = 440, NumbersX = GenX + GenW + 16;
    const double ShareX = NumbersX + NumbersW + 16, ShareW = 150;
    const double Width = ShareX + ShareW + 70;
    // The title, legend and headings fit above RowsTop; the 52 pixels added below the rows take
    // the gridline labels and the axis caption.
    const double RowH = 26, RowsTop = 116, PlotH = RowH * static_cast<double>(Rows);
    const double Height = RowsTop + PlotH + 52;
    // Maps generations to a pixel position: with AxisMax 150, 75 lands 220 pixels right of GenX.
    const auto GenAt = [&](double Generations) {
        return GenX + GenW * Generations / static_cast<double>(AxisMax);
    };

    std::string Svg;
    Add(Svg,
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
        "viewBox=\"0 0 %.0f %.0f\" font-family=\"sans-serif\" font-size=\"12\">\n",
        Width, Height, Width, Height);
    Svg += SvgVersionMetadata();
    Add(Svg, "<rect width=\"%.0f\" height=\"%.0f\" fill=\"white\"/>\n", Width, Height);
    Add(Svg,
        "<text x=\"%.0f\" y=\"26\" font-size=\"16\" font-weight=\"bold\">Generations to solution "
        "and runs solved, per cell</text>\n",
        Margin);
    const std::string RunsText =
        FewestRuns == MostRuns
            ? std::to_string(MostRuns) + " runs in every cell"
            : std::to_string(FewestRuns) + " to " + std::to_string(MostRuns) + " runs per cell";
    Add(Svg,
        "<text x=\"%.0f\" y=\"46\" fill=\"#555\">%s, seeds from %u, the same seeds in every "
        "cell</text>\n",
        Margin, RunsText.c_str(), SeedFrom);

    // The legend.
    const double LegendY = 70;
    // The colours and the bar and line heights repeat those of the row loop below; change them
    // together, or the legend no longer matches the bars.
    Add(Svg,
        "<rect x=\"%.0f\" y=\"%.0f\" width=\"28\" height=\"12\" fill=\"#a9c8ea\"/>"
        "<line x1=\"%.0f\" y1=\"%.0f\" x2=\"%.0f\" y2=\"%.0f\" stroke=\"#1f4e8c\" "
        "stroke-width=\"3\"/>\n",
        Margin, LegendY - 10, Margin + 14, LegendY - 13, Margin + 14, LegendY + 5);
    Add(Svg,
        "<text x=\"%.0f\" y=\"%.0f\">median (line) and 10th to 90th percentile (bar) of "
        "generations to solution, over the solved runs</text>\n",
        Margin + 36, LegendY);
    Add(Svg,
        "<rect x=\"%.0f\" y=\"%.0f\" width=\"28\" height=\"12\" fill=\"#5b9f4a\"/>"
        "<text x=\"%.0f\" y=\"%.0f\">share of runs solved</text>\n",
        Margin, LegendY + 8, Margin + 36, LegendY + 18);

    // Headings over the label columns and the two panels.
    const double HeadY = RowsTop - 8;
    for (const TColumn& C : Columns)
        Add(Svg, "<text x=\"%.1f\" y=\"%.0f\" font-weight=\"bold\">%s</text>\n", C.X, HeadY,
            Escaped(C.Head).c_str());
    Add(Svg, "<text x=\"%.1f\" y=\"%.0f\" font-weight=\"bold\">generations to solution</text>\n",
        GenX, HeadY);
    Add(Svg, "<text x=\"%.1f\" y=\"%.0f\" font-weight=\"bold\">median (10th to 90th)</text>\n",
        NumbersX, HeadY);
    Add(Svg, "<text x=\"%.1f\" y=\"%.0f\" font-weight=\"bold\">runs solved</text>\n", ShareX,
        HeadY);

    // Row stripes and group lines under everything else.
    for (std::size_t C = 0; C < Rows; ++C) {
        const double Y = RowsTop + RowH * static_cast<double>(C);
        // Every second row is shaded, starting with the second.
        if (C % 2 == 1)
            Add(Svg,
                "<rect x=\"%.0f\" y=\"%.1f\" width=\"%.0f\" height=\"%.0f\" fill=\"#f3f5f8\"/>\n",
                Margin - 6, Y, Width - 2 * Margin + 12, RowH);
        // The first setting changes: a line sets the groups of the others apart.
        if (Grid.Axes().size() > 1 && C > 0 && Grid.ValueIndex(C, 0) != Grid.ValueIndex(C - 1, 0))
            Add(Svg,
                "<line x1=\"%.0f\" y1=\"%.1f\" x2=\"%.0f\" y2=\"%.1f\" stroke=\"#9aa\" "
                "stroke-width=\"1\"/>\n",
                Margin - 6, Y, Width - Margin + 6, Y);
    }

    // Gridlines and axes of the two panels.
    const double Bottom = RowsTop + PlotH;
    // AxisMax is a multiple of Step, so the last gridline falls exactly on the panel's right edge.
    for (std::int64_t G = 0; G <= AxisMax; G += Step) {
        const double GX = GenAt(static_cast<double>(G));
        Add(Svg,
            "<line x1=\"%.1f\" y1=\"%.0f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\"/>\n"
            "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" fill=\"#444\">%lld</text>\n",
            GX, RowsTop, GX, Bottom, G == 0 ? "#666" : "#d8d8d8", GX, Bottom + 16,
            static_cast<long long>(G));
    }
    for (const int Percent : {0, 50, 100}) {
        const double SX = ShareX + ShareW * Percent / 100.0;
        Add(Svg,
            "<line x1=\"%.1f\" y1=\"%.0f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\"/>\n"
            "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" fill=\"#444\">%d%%</text>\n",
            SX, RowsTop, SX, Bottom, Percent == 0 ? "#666" : "#d8d8d8", SX, Bottom + 16, Percent);
    }
    Add(Svg, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#666\"/>\n", GenX,
        Bottom, GenX + GenW, Bottom);
    Add(Svg, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#666\"/>\n", ShareX,
        Bottom, ShareX + ShareW, Bottom);
    Add(Svg,
        "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" fill=\"#444\">generations</text>\n",
        GenX + GenW / 2, Bottom + 36);

    for (std::size_t C = 0; C < Rows; ++C) {
        const Runs::TCountsSummary& S = Summaries[C];
        // The row's middle; bars reach 6 pixels to either side of it, and text baselines sit 4
        // below it so that the letters look centred.
        const double Mid = RowsTop + RowH * (static_cast<double>(C) + 0.5);
        if (Grid.Axes().empty())
            Add(Svg, "<text x=\"%.1f\" y=\"%.1f\">all runs</text>\n", Columns[0].X, Mid + 4);
        for (std::size_t A = 0; A < Grid.Axes().size(); ++A)
            Add(Svg, "<text x=\"%.1f\" y=\"%.1f\">%s</text>\n", Columns[A].X, Mid + 4,
                Escaped(Grid.Axes()[A].Values[Grid.ValueIndex(C, A)].Text).c_str());

        // A cell without solved runs has no percentiles to draw; a bar at 0 would read as solved
        // at once, so it gets words instead.
        if (S.Solved > 0) {
            const double From = GenAt(S.P10), To = GenAt(S.P90);
            // The group's title is what viewers show as a tooltip over the bar. The bar is at
            // least 1 pixel wide, so it stays visible when P10 equals P90, and the median line
            // comes after it to lie on top.
            Add(Svg,
                "<g><title>%s: median %d, 10th to 90th percentile %d to %d, min %d, max %d "
                "generations</title>\n"
                "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"12\" fill=\"#a9c8ea\"/>\n"
                "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#1f4e8c\" "
                "stroke-width=\"3\"/></g>\n",
                Escaped(Grid.CellLabel(C)).c_str(), S.Median, S.P10, S.P90, S.Min, S.Max, From,
                Mid - 6, std::max(To - From, 1.0), GenAt(S.Median), Mid - 9, GenAt(S.Median),
                Mid + 9);
        } else {
            Add(Svg, "<text x=\"%.1f\" y=\"%.1f\" fill=\"#999\">no run solved</text>\n", GenX + 8,
                Mid + 4);
        }

        Add(Svg, "<text x=\"%.1f\" y=\"%.1f\" fill=\"%s\">%s</text>\n", NumbersX, Mid + 4,
            S.Solved > 0 ? "#1f4e8c" : "#999", Numbers[C].c_str());

        // A cell without runs shows 0 percent instead of dividing by zero. With 3 of 4 runs solved
        // the share is 0.75: a green bar of 112.5 pixels over the grey one of 150, labelled 75.0%.
        const double Share =
            S.Runs == 0 ? 0.0 : static_cast<double>(S.Solved) / static_cast<double>(S.Runs);
        Add(Svg,
            "<g><title>%llu of %llu runs solved</title>\n"
            "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"12\" fill=\"#e4e4e4\"/>\n"
            "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"12\" fill=\"#5b9f4a\"/></g>\n",
            static_cast<unsigned long long>(S.Solved), static_cast<unsigned long long>(S.Runs),
            ShareX, Mid - 6, ShareW, ShareX, Mid - 6, ShareW * Share);
        Add(Svg, "<text x=\"%.1f\" y=\"%.1f\" fill=\"#2f6b22\">%.1f%%</text>\n",
            ShareX + ShareW + 8, Mid + 4, 100.0 * Share);
    }
    Svg += "</svg>\n";
    return Svg;
}

} // namespace Headless::Reports
