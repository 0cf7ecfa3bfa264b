/*
 * Rebuilds the counts of each cell from CSV files and joins them by seed. ReadStudyCsvFiles feeds
 * each file line by line to a TStudyCsvPiece, calls Finish once, then hands the pieces to
 * JoinStudyCsvPieces. Within a piece the rows of the first seed define the cells; KnowCells turns
 * them into a grid, and the rows of later seeds must repeat them in the same order. Values and
 * Counts share one index, the cell's place within a seed. The first refusal ends the reading,
 * since a piece that refused a line may be half updated.
 */
#include "reports/StudyCsvReport.h"

#include "files/InputFile.h"
#include "reports/StudyCsv.h"

#include <algorithm>
#include <limits>

namespace Headless::Reports {

namespace {

std::string Joined(const std::vector<std::string>& Items, std::string_view Between) {
    std::string Out;
    for (const std::string& Item : Items)
        Out += (Out.empty() ? "" : std::string(Between)) + Item;
    return Out;
}

// "hidden=2 mutation-rate=0.05" for the values of one cell.
std::string CellText(const std::vector<std::string>& Settings,
                     const std::vector<std::string>& Values) {
    // A plain study has no settings, so its cell has no pairs to show. Otherwise Values must have
    // an entry for each setting.
    std::vector<std::string> Pairs;
    for (std::size_t A = 0; A < Settings.size(); ++A)
        Pairs.push_back(Settings[A] + "=" + Values[A]);
    return Pairs.empty() ? "all runs" : Joined(Pairs, " ");
}

} // namespace

// Moves through three states: the header, the rows of the first seed (CellsKnown still false), and
// the rows of later seeds. A row is first placed by its seed, then added to the cells or compared
// with them, and only then counted.
bool TStudyCsvPiece::AddLine(std::string_view Line, std::string& Error) {
    ++LineNumber;
    const std::string Where = "line " + std::to_string(LineNumber) + ": ";
    if (!HaveHeader) {
        auto Header = ParseStudyCsvHeader(Line, Error);
        if (!Header) {
            Error = Where + Error;
            return false;
        }
        Columns = std::move(*Header);
        HaveHeader = true;
        return true;
    }
    // One blank line may end a file, as editors leave it; not stand between rows.
    if (BlankLine != 0) {
        Error = "line " + std::to_string(BlankLine) + ": a blank line before the rows end";
        return false;
    }
    if (Line.empty()) {
        BlankLine = LineNumber;
        return true;
    }
    auto Row = ParseStudyCsvRow(Line, Columns, Error);
    if (!Row) {
        Error = Where + Error;
        return false;
    }
    if (!First) {
        // The first row goes on to the part below, which stores it as the first cell.
        First = Current = Row->Seed;
    } else if (!CellsKnown) {
        // The first seed's rows name the cells; the next seed closes them.
        if (Row->Seed == Current + std::uint64_t{1}) {
            // KnowCells runs before Current moves on, because its messages name the seed just
            // ended. It also sets CellsKnown, so the row that brought the new seed is compared
            // with the first cell below instead of being added as another one.
            if (!KnowCells(Error))
                return false;
            Current = Row->Seed;
            InSeed = 0;
        } else if (Row->Seed != Current) {
            Error = Where + "seed " + std::to_string(Row->Seed) + " follows seed " +
                    std::to_string(Current) + "; the rows go seed by seed, each seed once";
            return false;
        }
    } else if (InSeed == Values.size()) {
        // The current seed is complete, so only its successor may follow. The sum is made in 64
        // bits: after seed 4294967295 it is 4294967296, which no row can have, where 32 bits would
        // wrap to seed 0.
        if (Row->Seed != Current + std::uint64_t{1}) {
            Error = Where + "seed " + std::to_string(Row->Seed) + " follows seed " +
                    std::to_string(Current) + "; the rows go seed by seed, each seed once";
            return false;
        }
        Current = Row->Seed;
        InSeed = 0;
    } else if (Row->Seed != Current) {
        // The seed changed too early: with 4 cells and InSeed at 3, one row is missing.
        Error = Where + "seed " + std::to_string(Current) + " has " + std::to_string(InSeed) +
                " of its " + std::to_string(Values.size()) + " cells when seed " +
                std::to_string(Row->Seed) + " begins";
        return false;
    }
    if (!CellsKnown) {
        // Tested before the cell is added, so that one seed with very many rows cannot grow the
        // memory past the limit.
        if (Values.size() == Runs::MaxSweepCells) {
            Error = Where + "seed " + std::to_string(Current) + " has more than " +
                    std::to_string(Runs::MaxSweepCells) + " rows";
            return false;
        }
        // Both vectors grow together, which gives a cell the same index in each.
        Values.push_back(Row->Values);
        Counts.emplace_back();
    } else if (Row->Values != Values[InSeed]) {
        // Values are compared as text, so 0.05 and 0.050 count as different cells.
        Error = Where + "seed " + std::to_string(Row->Seed) + " has " +
                CellText(Columns, Row->Values) + " where the first seed has " +
                CellText(Columns, Values[InSeed]);
        return false;
    }
    // During the first seed the row's cell is the one just added. Later it is InSeed, which is
    // below Values.size() because a full seed has set it back to 0.
    Runs::TRunCounts& Cell = Counts[CellsKnown ? InSeed : Values.size() - 1];
    // Written as a subtraction because the sum itself could wrap and then pass the test.
    if (Cell.TickSum > std::numeric_limits<std::uint64_t>::max() - Row->Ticks) {
        Error = Where + "the ticks add up to more than a count can hold";
        return false;
    }
    Runs::TRunResult Result;
    Result.Seed = Row->Seed;
    Result.Generations = Row->Generations;
    Result.Ticks = Row->Ticks;
    Result.StopMessage = std::move(Row->Stop);
    Cell.Add(Result);
    ++InSeed;
    return true;
}

// Runs once per piece, from AddLine when a second seed begins or from Finish when there is only
// one. It collects each column's distinct values into a grid, then checks that the grid gives back
// the rows exactly. Rows 2/0.1, 2/0.2, 4/0.1, 4/0.2 give the axes 2, 4 and 0.1, 0.2 and pass. With
// the middle two swapped the axes are the same, but the order is not a sweep's and the rows are
// refused.
bool TStudyCsvPiece::KnowCells(std::string& Error) {
    CellsKnown = true;
    // Each setting's values in the order they first appear: the order --vary gave them, as
    // the first setting changes slowest.
    Runs::TSweepGrid Grid;
    for (std::size_t A = 0; A < Columns.size(); ++A) {
        Runs::TSweepAxis Axis;
        // The setting and the values below are used without a test, because the header and the
        // rows were accepted only after the same look-ups succeeded.
        Axis.Setting = Runs::FindSweepSetting(Columns[A]);
        for (const std::vector<std::string>& Cell : Values)
            if (std::none_of(Axis.Values.begin(), Axis.Values.end(),
                             [&](const Runs::TSweepValue& V) { return V.Text == Cell[A]; }))
                Axis.Values.push_back(*Runs::ParseSweepValue(*Axis.Setting, Cell[A], Error));
        if (!Grid.AddAxis(std::move(Axis), Error)) {
            Error = "seed " + std::to_string(Current) + ": " + Error;
            return false;
        }
    }
    // The counts are compared first, so that the loops ask only for cells the grid has.
    bool Whole = Grid.CellCount() == Values.size();
    for (std::size_t C = 0; Whole && C < Values.size(); ++C)
        for (std::size_t A = 0; Whole && A < Columns.size(); ++A)
            Whole = Grid.Axes()[A].Values[Grid.ValueIndex(C, A)].Text == Values[C][A];
    if (!Whole) {
        Error = "the " + std::to_string(Values.size()) + " rows of seed " +
                std::to_string(Current) + " are not every combination of " + Joined(Columns, ", ") +
                " in a sweep's order";
        return false;
    }
    // Stored only after the check, so a refusal leaves CellGrid as it was constructed.
    CellGrid = std::move(Grid);
    return true;
}

// To be called after the last line. A piece with a single seed never reaches the point in AddLine
// where the cells become known, so KnowCells runs here, and its grid check finds missing rows. A
// header without rows is accepted and leaves the grid as constructed.
bool TStudyCsvPiece::Finish(std::string& Error) {
    if (!HaveHeader) {
        Error = "it is empty: no header line";
        return false;
    }
    if (!First)
        return true;
    if (!CellsKnown)
        return KnowCells(Error);
    if (InSeed != Values.size()) {
        Error = "it ends with " + std::to_string(InSeed) + " of the " +
                std::to_string(Values.size()) + " cells of seed " + std::to_string(Current) +
                "; a piece holds whole seeds";
        return false;
    }
    return true;
}

// Sorts the pieces by first seed, so that comparing neighbours is enough to find overlaps and
// gaps, then merges the counts cell by cell. Each piece must have passed Finish, because that may
// be what builds its grid.
std::optional<TStudyCsvReport> JoinStudyCsvPieces(std::vector<TNamedStudyCsvPiece> Pieces,
                                                  std::string& Error) {
    if (Pieces.empty()) {
        Error = "no CSV file given";
        return std::nullopt;
    }
    // Every piece, rows or none, has the first piece's columns.
    const TNamedStudyCsvPiece& Model = Pieces.front();
    for (const TNamedStudyCsvPiece& P : Pieces)
        if (P.Piece.Settings() != Model.Piece.Settings()) {
            Error = Model.Name + " and " + P.Name + " have different columns (seed," +
                    Joined(Model.Piece.Settings(), ",") +
                    (Model.Piece.Settings().empty() ? "" : ",") + "... and seed," +
                    Joined(P.Piece.Settings(), ",") + (P.Piece.Settings().empty() ? "" : ",") +
                    "...)";
            return std::nullopt;
        }
    // Pieces without rows are dropped only after the columns are compared, so a bare header with
    // other columns is still refused. Model refers to an element of Pieces and must not be used
    // from here on.
    std::erase_if(Pieces, [](const TNamedStudyCsvPiece& P) { return !P.Piece.FirstSeed(); });
    if (Pieces.empty()) {
        Error = "no file has a row";
        return std::nullopt;
    }
    std::stable_sort(Pieces.begin(), Pieces.end(), [](const auto& A, const auto& B) {
        return *A.Piece.FirstSeed() < *B.Piece.FirstSeed();
    });
    // Taken after the erasing and sorting, which move the elements; Pieces must stay unchanged
    // while Base is in use.
    const TStudyCsvPiece& Base = Pieces.front().Piece;
    TStudyCsvReport Report;
    Report.Grid = Base.Grid();
    Report.SeedFrom = *Base.FirstSeed();
    Report.Cells.resize(Base.Cells().size());
    for (std::size_t I = 0; I < Pieces.size(); ++I) {
        const TNamedStudyCsvPiece& P = Pieces[I];
        if (P.Piece.CellValues() != Base.CellValues()) {
            const auto& A = Base.CellValues();
            const auto& B = P.Piece.CellValues();
            // Looks for the first cell that differs. When one list is just the beginning of the
            // other there is none, and the message gives the two sizes instead.
            std::size_t C = 0;
            while (C < A.size() && C < B.size() && A[C] == B[C])
                ++C;
            Error =
                Pieces.front().Name + " and " + P.Name + " have different cells: " +
                (C < A.size() && C < B.size()
                     ? "cell " + std::to_string(C + 1) + " is " + CellText(Base.Settings(), A[C]) +
                           " in one and " + CellText(Base.Settings(), B[C]) + " in the other"
                     : std::to_string(A.size()) + " and " + std::to_string(B.size()) + " cells");
            return std::nullopt;
        }
        if (I > 0) {
            const TNamedStudyCsvPiece& Before = Pieces[I - 1];
            // Held in 64 bits so that End + 1 does not wrap when a piece ends at the largest seed.
            const std::uint64_t End = Before.Piece.LastSeed(), Start = *P.Piece.FirstSeed();
            if (Start <= End) {
                // Seeds 1 to 100 and 50 to 80 share 50 to 80: the smaller of the two ends closes
                // the range.
                Error = Before.Name + " and " + P.Name + " overlap: seeds " +
                        std::to_string(Start) + " to " +
                        std::to_string(std::min<std::uint64_t>(End, P.Piece.LastSeed())) +
                        " are in both";
                return std::nullopt;
            }
            if (Start > End + 1) {
                // One piece ending at 100 and the next starting at 111 leave 101 to 110 missing.
                Error = "seeds " + std::to_string(End + 1) + " to " + std::to_string(Start - 1) +
                        " are in no file: " + Before.Name + " ends at seed " + std::to_string(End) +
                        ", " + P.Name + " starts at seed " + std::to_string(Start);
                return std::nullopt;
            }
        }
        for (std::size_t C = 0; C < Report.Cells.size(); ++C) {
            // Pieces whose sums each fit may not fit together, so the test is made again before
            // each merge.
            if (Report.Cells[C].TickSum >
                std::numeric_limits<std::uint64_t>::max() - P.Piece.Cells()[C].TickSum) {
                Error = P.Name + ": the ticks add up to more than a count can hold";
                return std::nullopt;
            }
            Report.Cells[C].Merge(P.Piece.Cells()[C]);
        }
        // Seeds 0 to 4294967295 are 4294967296 runs per cell, one more than 32 bits can hold.
        Report.Seeds += std::uint64_t{P.Piece.LastSeed()} - *P.Piece.FirstSeed() + 1;
    }
    return Report;
}

std::optional<TStudyCsvReport> ReadStudyCsvFiles(std::span<const std::string> Paths,
                                                 std::string& Error) {
    std::vector<TNamedStudyCsvPiece> Pieces;
    for (const std::string& Path : Paths) {
        // The piece is filled in place. The reference holds only until the next emplace_back,
        // which may move the elements.
        TNamedStudyCsvPiece& Named = Pieces.emplace_back();
        Named.Name = Path;
        Files::TLineReader Reader(Path);
        if (!Reader.Open()) {
            Error = Path + ": " + Reader.Error();
            return std::nullopt;
        }
        std::string_view Line;
        while (Reader.Next(Line))
            if (!Named.Piece.AddLine(Line, Error)) {
                Error = Path + ": " + Error;
                return std::nullopt;
            }
        // The loop also ends when reading fails. That is tested before Finish, which could
        // otherwise accept a file cut off at the end of a seed.
        if (Reader.TooLong() || !Reader.Error().empty()) {
            Error = Path + ": " +
                    (Reader.TooLong() ? std::string("a line is longer than a study writes")
                                      : Reader.Error());
            return std::nullopt;
        }
        if (!Named.Piece.Finish(Error)) {
            Error = Path + ": " + Error;
            return std::nullopt;
        }
    }
    return JoinStudyCsvPieces(std::move(Pieces), Error);
}

} // namespace Headless::Reports
