// libFuzzer target: the study CSV reader must refuse or accept any text without a fault, and
// what it accepts must report without one.
#include "reports/StudyCsvReport.h"
#include "reports/StudyReport.h"
#include "reports/SweepReport.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    std::string_view Text(reinterpret_cast<const char*>(Data), Size);
    // Two pieces: the text up to a form feed and the text after it, so that joining is fuzzed too.
    std::vector<Headless::Reports::TNamedStudyCsvPiece> Pieces;
    std::string Error;
    for (int K = 0; K < 2 && (K == 0 || !Text.empty()); ++K) {
        const auto Cut = Text.find('\f');
        std::string_view Part = Text.substr(0, Cut);
        Text = Cut == std::string_view::npos ? std::string_view() : Text.substr(Cut + 1);
        auto& Named = Pieces.emplace_back();
        Named.Name = "piece" + std::to_string(K);
        bool Refused = false;
        while (!Part.empty() && !Refused) {
            const auto End = Part.find('\n');
            Refused = !Named.Piece.AddLine(Part.substr(0, End), Error);
            Part = End == std::string_view::npos ? std::string_view() : Part.substr(End + 1);
        }
        if (Refused || !Named.Piece.Finish(Error)) {
            if (Error.empty())
                __builtin_trap(); // a refusal must say why
            return 0;
        }
    }
    Error.clear();
    const auto Report = Headless::Reports::JoinStudyCsvPieces(std::move(Pieces), Error);
    if (!Report) {
        if (Error.empty())
            __builtin_trap();
        return 0;
    }
    if (Report->Cells.size() != Report->Grid.CellCount())
        __builtin_trap();
    if (Report->Grid.Axes().empty())
        (void)Headless::Reports::StudyHistogramSvg(Report->Cells.front());
    else
        (void)Headless::Reports::SweepPlotSvg(Report->Grid, Report->Cells, Report->SeedFrom);
    for (std::size_t C = 0; C < Report->Cells.size(); ++C)
        (void)Headless::Reports::SweepCellSummaryJson(Report->Grid, C, Report->Cells[C],
                                                      Report->SeedFrom);
    return 0;
}
