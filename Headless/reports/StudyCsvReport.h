#pragma once

#include "runs/RunCounts.h"
#include "runs/Sweep.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Turning the CSV of a study or sweep back into its counts, also when it was run in pieces split
// by seeds: what its summary lines and picture need.
namespace Headless::Reports {

// One CSV piece, read line by line into counts per cell: memory grows with the cells, never with
// the rows. The rows must be whole seeds in order, each seed's cells in the same order.
class TStudyCsvPiece {
  public:
    // Takes the next line, the header first; false with Error set (naming the line) when refused.
    bool AddLine(std::string_view Line, std::string& Error);
    // Checks that the piece ended with a whole seed; false with Error set when not.
    bool Finish(std::string& Error);

    // The varied settings as the header names them.
    const std::vector<std::string>& Settings() const { return Columns; }
    // Each cell's values as written, in the order of the seeds' rows.
    const std::vector<std::vector<std::string>>& CellValues() const { return Values; }
    // The seeds, first and last; nothing for a piece without rows.
    std::optional<std::uint32_t> FirstSeed() const { return First; }
    std::uint32_t LastSeed() const { return Current; }
    // The counts of each cell.
    const std::vector<Runs::TRunCounts>& Cells() const { return Counts; }
    // The grid that the header and the cells give (after Finish).
    const Runs::TSweepGrid& Grid() const { return CellGrid; }

  private:
    std::uint64_t LineNumber = 0;
    std::uint64_t BlankLine = 0; // the last line, when blank
    bool HaveHeader = false;
    std::vector<std::string> Columns;
    std::vector<std::vector<std::string>> Values;
    std::vector<Runs::TRunCounts> Counts;
    Runs::TSweepGrid CellGrid;
    std::optional<std::uint32_t> First;
    std::uint32_t Current = 0;
    bool CellsKnown = false; // the first seed's rows are all read
    std::size_t InSeed = 0;  // rows of the current seed read
    bool KnowCells(std::string& Error);
};

// What the pieces of one study or sweep come to together.
struct TStudyCsvReport {
    Runs::TSweepGrid Grid;
    std::uint32_t SeedFrom = 0;
    std::uint64_t Seeds = 0;
    std::vector<Runs::TRunCounts> Cells;
};

// A named piece, for the refusals.
struct TNamedStudyCsvPiece {
    std::string Name;
    TStudyCsvPiece Piece;
};

// Joins finished pieces, in any order, into the study they are parts of: the same columns, the
// same cells with the same values, the seeds one unbroken stretch. Nothing with Error set
// (naming the pieces, seeds or columns that disagree) when they are not one study's parts.
std::optional<TStudyCsvReport> JoinStudyCsvPieces(std::vector<TNamedStudyCsvPiece> Pieces,
                                                  std::string& Error);

// Reads the CSV files at Paths and joins them as JoinStudyCsvPieces does.
std::optional<TStudyCsvReport> ReadStudyCsvFiles(std::span<const std::string> Paths,
                                                 std::string& Error);

} // namespace Headless::Reports
