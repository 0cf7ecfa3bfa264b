#pragma once

#include "MainUnit/CycleSettings.h"
#include "runs/Run.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The layout of a sweep: which settings it varies over which values, the cells that every
// combination gives, and the order in which its runs are numbered.
namespace Headless::Runs {

// A setting that a sweep can vary, named as its option without the dashes.
struct TSweepSetting {
    std::string_view Name; // "mutation-rate"
    bool Whole = false;    // a whole number; otherwise a real
    double Min = 0;        // the range, both ends included: the cycle's own (CycleSettings.h)
    double Max = 0;
};

// The settings a sweep can vary: crossover-rate and mutation-rate (reals from 0 to 1), hidden
// (1 to 64) and population (2 to 1000).
std::span<const TSweepSetting> SweepSettings();

// The setting called Name, or nullptr.
const TSweepSetting* FindSweepSetting(std::string_view Name);

// A value as the user wrote it, kept for labels and CSV columns, and the number it means.
struct TSweepValue {
    std::string Text;
    double Number = 0;
};

// Why a plain decimal value in range is refused when it is nearer to 0 than a double can hold.
inline constexpr std::string_view TooSmallToHold =
    "is too close to 0 to be told from it (give 0, or a larger value)";

// Parses Text as a value of Setting. Only plain decimal is taken: digits, and for a real an
// optional point with digits after it ("0.05", "1"); no sign, exponent, or spaces. A real is
// read exactly (the nearest double, as the JSON files read it). Nothing with Error set when
// refused.
std::optional<TSweepValue> ParseSweepValue(const TSweepSetting& Setting, std::string_view Text,
                                           std::string& Error);

// Puts Value, which ParseSweepValue gave for Setting, into the member of Cycle it names.
void ApplySweepValue(const TSweepSetting& Setting, double Value, MainUnit::TCycleSettings& Cycle);

// Parses Text as the value of the setting called Name and puts it into Cycle: what a
// single-setting option (--hidden 2) needs. False with Error set when refused.
bool ApplySettingText(std::string_view Name, std::string_view Text, MainUnit::TCycleSettings& Cycle,
                      std::string& Error);

// One varied setting and its values in the order given.
struct TSweepAxis {
    const TSweepSetting* Setting = nullptr;
    std::vector<TSweepValue> Values;
};

// Parses "NAME=V1,V2,...": a known setting, at least one value, no value empty, out of range or
// given twice. Nothing with Error set when refused.
std::optional<TSweepAxis> ParseSweepAxis(std::string_view Text, std::string& Error);

// A value given as a number rather than text (by the Python module): the number, and the text
// that labels and messages show for it ("0.05", "2"). Refused as ParseSweepValue refuses the text
// a user would have typed for it.
std::optional<TSweepValue> SweepNumber(const TSweepSetting& Setting, double Value,
                                       std::string& Error);

// The axis of the setting called Name over Values in the order given, refused as ParseSweepAxis
// refuses its text: a known setting, at least one value, none twice.
std::optional<TSweepAxis> SweepAxisOf(std::string_view Name, std::span<const TSweepValue> Values,
                                      std::string& Error);

inline constexpr std::size_t MaxSweepCells = 10000;

// Every combination of the axes' values, one cell each. Cells are numbered with the first axis
// varying slowest, as nested loops in the order the axes were given. Without axes the grid has
// one cell, the settings as they are: a plain study.
class TSweepGrid {
  public:
    // Adds an axis after the others; refuses a setting that is varied already and a grid of more
    // than MaxSweepCells cells, leaving the grid as it was.
    bool AddAxis(TSweepAxis Axis, std::string& Error);

    // The refusal that AddAxis gives an axis of Count values for the grid's size, or an empty
    // text when it fits.
    std::string SizeRefusal(std::size_t Count) const;

    // Whether an axis of Count values of the setting called Name fits the grid, asked before its
    // values are read so that a list far too long is refused by its length alone: false with
    // Error set (as AddAxis words it) when it would not. An unknown setting, or one varied
    // already, is left for reading its values to refuse.
    bool Fits(std::string_view Setting, std::size_t Count, std::string& Error) const;

    // The axes in the order given.
    const std::vector<TSweepAxis>& Axes() const { return AxisList; }

    // The product of the axes' value counts.
    std::size_t CellCount() const { return Cells; }

    // The index, into Axes()[Axis].Values, of the value that Cell takes.
    std::size_t ValueIndex(std::size_t Cell, std::size_t Axis) const;

    // The cell's values as NAME=VALUE separated by spaces ("mutation-rate=0.05 hidden=2"), in the
    // axes' order and as the user wrote them; empty without axes.
    std::string CellLabel(std::size_t Cell) const;

    // The cell's values put into Settings' cycle settings; what is not varied stays as it is.
    void ApplyCell(std::size_t Cell, TRunSettings& Settings) const;

  private:
    std::vector<TSweepAxis> AxisList;
    std::size_t Cells = 1;
};

// Parses each NAME=V1,V2,... text as an axis, in order, into one grid; the first refusal gives
// nothing and sets Error.
std::optional<TSweepGrid> ParseSweepGrid(std::span<const std::string> Texts, std::string& Error);

// A run of a sweep: its seed and the cell whose settings it runs with.
struct TSweepUnit {
    std::uint32_t Seed = 0;
    std::size_t Cell = 0;
};

// The runs of a sweep of Runs seeds in each of Cells cells.
std::uint64_t SweepUnitCount(std::uint64_t Runs, std::size_t Cells);

// Run Index (0 to SweepUnitCount - 1) of a sweep from seed SeedFrom over Cells cells. The runs
// are numbered seed-major: seed SeedFrom + Index / Cells, cell Index % Cells. So the runs of
// seeds S to T are one unbroken stretch, and the rows of a sweep split by seeds (--seed-from S
// --study N, then --seed-from S + N ...) put one after the other are the rows of the whole
// sweep; and each seed's cells sit side by side for comparing them pair by pair.
TSweepUnit SweepUnitAt(std::uint64_t Index, std::uint32_t SeedFrom, std::size_t Cells);

} // namespace Headless::Runs
