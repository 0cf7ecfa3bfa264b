#pragma once

#include "runs/Run.h"
#include "runs/RunCounts.h"
#include "runs/Sweep.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

// What a sweep writes: its CSV rows, one summary line per cell and the picture of its cells.
namespace Headless::Reports {

// The CSV header line, newline included: seed, one column per varied setting named as in
// --vary, then solved,generations,ticks,stop. Without axes it is a study's header.
std::string SweepCsvHeader(const Runs::TSweepGrid& Grid);

// Appends the CSV row, newline included, of one run of Cell: the varied settings' values as the
// user wrote them, and the stop message quoted as CSV quotes.
void AppendSweepCsvRow(std::string& Out, const Runs::TSweepGrid& Grid, std::size_t Cell,
                       const Runs::TRunResult& Result);

// The summary line of Cell (without its newline): "settings" with each varied setting's value,
// then what a study's summary line reports (runs, seedFrom, solved, generations, meanTicks, and
// with NextSeed that the sweep was interrupted), then the version.
std::string SweepCellSummaryJson(const Runs::TSweepGrid& Grid, std::size_t Cell,
                                 const Runs::TRunCounts& Counts, std::uint32_t SeedFrom,
                                 std::optional<std::uint32_t> NextSeed = std::nullopt);

// An SVG picture with a row per cell, labelled by its settings: the median and the 10th to
// 90th percentile of generations to solution, and the share of runs solved. Cells[C] holds the
// counts of cell C.
std::string SweepPlotSvg(const Runs::TSweepGrid& Grid, std::span<const Runs::TRunCounts> Cells,
                         std::uint32_t SeedFrom);

} // namespace Headless::Reports
