#include "runs/Sweep.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace Headless::Runs {

namespace {

constexpr std::array<TSweepSetting, 4> KnownSettings = {{
    {"crossover-rate", false, 0.0, 1.0},
    {"mutation-rate", false, 0.0, 1.0},
    {"hidden", true, MainUnit::MinHidden, MainUnit::MaxHidden},
    {"population", true, MainUnit::MinPopulation, MainUnit::MaxPopulation},
}};

// Text in double quotes; what would not show, or would break the message's one line, escaped.
std::string Quoted(std::string_view Text) {
    std::string Out = "\"";
    for (const char C : Text) {
        const auto Byte = static_cast<unsigned char>(C);
        if (C == '"' || C == '\\') {
            Out += '\\';
            Out += C;
        } else if (Byte < 0x20 || Byte >= 0x7F) {
            char Buffer[8];
            std::snprintf(Buffer, sizeof Buffer, "\\x%02X", Byte);
            Out += Buffer;
        } else {
            Out += C;
        }
    }
    return Out + "\"";
}

std::string RangeText(const TSweepSetting& Setting) {
    char Buffer[64];
    std::snprintf(Buffer, sizeof Buffer, "%g to %g", Setting.Min, Setting.Max);
    return Buffer;
}

bool AllDigits(std::string_view Text) {
    return !Text.empty() &&
           std::all_of(Text.begin(), Text.end(), [](char C) { return C >= '0' && C <= '9'; });
}

// Compares a plain decimal Text (digits, maybe a point and digits) exactly with a whole Bound of
// at most 2^53: -1, 0 or 1 as Text is below, at or above it.
int CompareWithWhole(std::string_view Text, double Bound) {
    const auto Point = Text.find('.');
    std::string_view Whole = Text.substr(0, Point);
    const std::string_view Fraction =
        Point == std::string_view::npos ? std::string_view() : Text.substr(Point + 1);
    Whole.remove_prefix(std::min(Whole.find_first_not_of('0'), Whole.size()));
    const std::string Digits = Bound == 0 ? "" : std::to_string(static_cast<std::uint64_t>(Bound));
    if (Whole.size() != Digits.size())
        return Whole.size() < Digits.size() ? -1 : 1;
    if (const int Order = Whole.compare(Digits); Order != 0)
        return Order < 0 ? -1 : 1;
    return Fraction.find_first_not_of('0') == std::string_view::npos ? 0 : 1;
}

std::string UnknownSetting(std::string_view Name) {
    // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on a literal + string.
    std::string Error = "unknown setting ";
    Error.append(Quoted(Name)).append(" (one of");
    for (const TSweepSetting& S : KnownSettings)
        Error.append(" ").append(S.Name);
    return Error.append(")");
}

// Two cells with the same settings would only repeat each other. Refuses the first value of
// Axis that repeats an earlier one, naming the earlier (the first given of that number): found
// by sorting, since a list may be long. The values are finite.
bool NoRepeats(const TSweepAxis& Axis, std::string& Error) {
    const std::vector<TSweepValue>& Values = Axis.Values;
    std::vector<std::size_t> Order(Values.size());
    std::iota(Order.begin(), Order.end(), std::size_t{0});
    // Stable: each run of equal numbers lists its values in the order given.
    std::ranges::stable_sort(
        Order, [&](std::size_t A, std::size_t B) { return Values[A].Number < Values[B].Number; });
    std::optional<std::size_t> Repeat;
    std::size_t Earlier = 0;
    for (std::size_t K = 1; K < Order.size(); ++K)
        if (Values[Order[K]].Number == Values[Order[K - 1]].Number &&
            (K == 1 || Values[Order[K - 2]].Number != Values[Order[K]].Number) &&
            (!Repeat || Order[K] < *Repeat)) {
            Repeat = Order[K];
            Earlier = Order[K - 1];
        }
    if (!Repeat)
        return true;
    const TSweepValue& Value = Values[*Repeat];
    Error = std::string(Axis.Setting->Name) + ": " + Value.Text + " is the same value as " +
            (Values[Earlier].Text == Value.Text ? "before" : Values[Earlier].Text);
    return false;
}

// The values of a list Count long would make the grid too large: refused before they are read.
bool AxisFits(const TSweepGrid& Grid, const TSweepSetting& Setting, std::size_t Count,
              std::string& Error) {
    if (std::ranges::any_of(Grid.Axes(),
                            [&](const TSweepAxis& Other) { return Other.Setting == &Setting; }))
        return true; // refused as varied twice once read
    Error = Grid.SizeRefusal(Count);
    return Error.empty();
}

} // namespace

std::span<const TSweepSetting> SweepSettings() {
    return KnownSettings;
}

const TSweepSetting* FindSweepSetting(std::string_view Name) {
    for (const TSweepSetting& S : KnownSettings)
        if (S.Name == Name)
            return &S;
    return nullptr;
}

std::optional<TSweepValue> ParseSweepValue(const TSweepSetting& Setting, std::string_view Text,
                                           std::string& Error) {
    const std::string Where = std::string(Setting.Name) + ": ";
    if (Text.empty()) {
        Error = Where + "an empty value";
        return std::nullopt;
    }
    const auto Point = Text.find('.');
    const bool Plain =
        Setting.Whole ? AllDigits(Text)
                      : AllDigits(Text.substr(0, Point)) &&
                            (Point == std::string_view::npos || AllDigits(Text.substr(Point + 1)));
    if (!Plain) {
        Error = Where + Quoted(Text) +
                (Setting.Whole ? " is not a whole number in plain decimal (like 2)"
                               : " is not a number in plain decimal (like 0.05)");
        return std::nullopt;
    }
    double Number = 0;
    bool Unheld = false;
    if (Setting.Whole) {
        std::uint64_t N = 0;
        const auto [End, Failure] = std::from_chars(Text.data(), Text.data() + Text.size(), N);
        Unheld = Failure == std::errc::result_out_of_range;
        Number = static_cast<double>(N);
    } else {
        const auto [End, Failure] = std::from_chars(Text.data(), Text.data() + Text.size(), Number);
        Unheld = Failure == std::errc::result_out_of_range;
    }
    // The range is checked on the text as typed: a double rounds 1.0000000000000000000000001
    // down to 1, which is in range although the value typed is not.
    const bool InRange = Setting.Whole ? !Unheld && Number >= Setting.Min && Number <= Setting.Max
                                       : CompareWithWhole(Text, Setting.Min) >= 0 &&
                                             CompareWithWhole(Text, Setting.Max) <= 0;
    if (!InRange) {
        Error = Where + std::string(Text) + " is out of range (" + RangeText(Setting) + ")";
        return std::nullopt;
    }
    // In range but not held: nearer to 0 than any double but 0.
    if (Unheld) {
        Error = Where + std::string(Text) + " " + std::string(TooSmallToHold);
        return std::nullopt;
    }
    return TSweepValue{std::string(Text), Number};
}

std::optional<TSweepValue> SweepNumber(const TSweepSetting& Setting, double Value,
                                       std::string& Error) {
    // The text a user would have typed for the value: whole numbers without a point, reals in
    // the shortest plain decimal that reads back as the same double.
    char Buffer[400];
    const bool Integral = std::isfinite(Value) && Value == std::floor(Value);
    const auto End =
        Setting.Whole && Integral && std::abs(Value) < 1e300
            ? Buffer + std::snprintf(Buffer, sizeof Buffer, "%.0f", Value)
            : std::to_chars(Buffer, Buffer + sizeof Buffer, Value, std::chars_format::fixed).ptr;
    const std::string Text(Buffer, End);
    // What has no such text (a sign, a fraction of a whole number, no number) is refused as
    // that text would be; the rest is refused or taken as its text is.
    if (!std::isfinite(Value) || std::signbit(Value) || (Setting.Whole && !Integral)) {
        Error = std::string(Setting.Name) + ": " + Quoted(Text) +
                (Setting.Whole ? " is not a whole number in plain decimal (like 2)"
                               : " is not a number in plain decimal (like 0.05)");
        return std::nullopt;
    }
    if (Value < Setting.Min || Value > Setting.Max) {
        Error = std::string(Setting.Name) + ": " + Text + " is out of range (" +
                RangeText(Setting) + ")";
        return std::nullopt;
    }
    return TSweepValue{Text, Value};
}

std::optional<TSweepAxis> SweepAxisOf(std::string_view Name, std::span<const TSweepValue> Values,
                                      std::string& Error) {
    TSweepAxis Axis;
    Axis.Setting = FindSweepSetting(Name);
    if (Axis.Setting == nullptr) {
        Error = UnknownSetting(Name);
        return std::nullopt;
    }
    if (Values.empty()) {
        Error = std::string(Name) + ": no values";
        return std::nullopt;
    }
    Axis.Values.assign(Values.begin(), Values.end());
    if (!NoRepeats(Axis, Error))
        return std::nullopt;
    return Axis;
}

void ApplySweepValue(const TSweepSetting& Setting, double Value, MainUnit::TCycleSettings& Cycle) {
    if (Setting.Name == "crossover-rate")
        Cycle.CrossoverRate = Value;
    else if (Setting.Name == "mutation-rate")
        Cycle.MutationRate = Value;
    else if (Setting.Name == "hidden")
        Cycle.Hidden = static_cast<std::int32_t>(Value);
    else if (Setting.Name == "population")
        Cycle.Population = static_cast<std::int32_t>(Value);
}

bool ApplySettingText(std::string_view Name, std::string_view Text, MainUnit::TCycleSettings& Cycle,
                      std::string& Error) {
    const TSweepSetting* Setting = FindSweepSetting(Name);
    if (Setting == nullptr) {
        Error = "unknown setting " + Quoted(Name);
        return false;
    }
    const auto Value = ParseSweepValue(*Setting, Text, Error);
    if (!Value)
        return false;
    ApplySweepValue(*Setting, Value->Number, Cycle);
    return true;
}

// GCC 12 sees an overlap in std::string's operator+ that cannot happen (its bug 105651); clang,
// which builds the fuzz targets, has no such warning to silence.
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
std::optional<TSweepAxis> ParseSweepAxis(std::string_view Text, std::string& Error) {
    const auto Equals = Text.find('=');
    if (Equals == std::string_view::npos) {
        Error = Quoted(Text) + " is not NAME=V1,V2,...";
        return std::nullopt;
    }
    const std::string_view Name = Text.substr(0, Equals);
    TSweepAxis Axis;
    Axis.Setting = FindSweepSetting(Name);
    if (Axis.Setting == nullptr) {
        Error = UnknownSetting(Name);
        return std::nullopt;
    }
    std::string_view Rest = Text.substr(Equals + 1);
    if (Rest.empty()) {
        Error = std::string(Name) + ": no values";
        return std::nullopt;
    }
    // Read up to the first value refused; a repeat before it is the first problem, and is told.
    std::string Refusal;
    while (true) {
        const auto Comma = Rest.find(',');
        const std::string_view Item = Rest.substr(0, Comma);
        if (Item.empty()) {
            Refusal = std::string(Name) + ": an empty value in " + Quoted(Text.substr(Equals + 1));
            break;
        }
        auto Value = ParseSweepValue(*Axis.Setting, Item, Refusal);
        if (!Value)
            break;
        Axis.Values.push_back(std::move(*Value));
        if (Comma == std::string_view::npos)
            break;
        Rest = Rest.substr(Comma + 1);
    }
    if (!NoRepeats(Axis, Error))
        return std::nullopt;
    if (!Refusal.empty()) {
        Error = std::move(Refusal);
        return std::nullopt;
    }
    return Axis;
}
#pragma GCC diagnostic pop

bool TSweepGrid::AddAxis(TSweepAxis Axis, std::string& Error) {
    for (const TSweepAxis& Other : AxisList)
        if (Other.Setting == Axis.Setting) {
            Error = std::string(Axis.Setting->Name) + " is varied twice";
            return false;
        }
    const std::size_t Count = Axis.Values.size();
    if (Count == 0) {
        Error = std::string(Axis.Setting->Name) + ": no values";
        return false;
    }
    if (Error = SizeRefusal(Count); !Error.empty())
        return false;
    Cells *= Count;
    AxisList.push_back(std::move(Axis));
    return true;
}

std::string TSweepGrid::SizeRefusal(std::size_t Count) const {
    if (Count == 0 || Cells <= MaxSweepCells / Count)
        return {};
    std::string Sizes;
    for (const TSweepAxis& A : AxisList)
        Sizes += std::to_string(A.Values.size()) + " x ";
    Sizes += std::to_string(Count);
    return "the grid of " + Sizes + " values has more than " + std::to_string(MaxSweepCells) +
           " cells";
}

bool TSweepGrid::Fits(std::string_view Setting, std::size_t Count, std::string& Error) const {
    const TSweepSetting* Known = FindSweepSetting(Setting);
    return Known == nullptr || AxisFits(*this, *Known, Count, Error);
}

std::size_t TSweepGrid::ValueIndex(std::size_t Cell, std::size_t Axis) const {
    std::size_t Stride = 1;
    for (std::size_t A = Axis + 1; A < AxisList.size(); ++A)
        Stride *= AxisList[A].Values.size();
    return Cell / Stride % AxisList[Axis].Values.size();
}

std::string TSweepGrid::CellLabel(std::size_t Cell) const {
    std::string Label;
    for (std::size_t A = 0; A < AxisList.size(); ++A) {
        if (A > 0)
            Label += ' ';
        Label += AxisList[A].Setting->Name;
        Label += '=';
        Label += AxisList[A].Values[ValueIndex(Cell, A)].Text;
    }
    return Label;
}

void TSweepGrid::ApplyCell(std::size_t Cell, TRunSettings& Settings) const {
    for (std::size_t A = 0; A < AxisList.size(); ++A)
        ApplySweepValue(*AxisList[A].Setting, AxisList[A].Values[ValueIndex(Cell, A)].Number,
                        Settings.Cycle);
}

std::optional<TSweepGrid> ParseSweepGrid(std::span<const std::string> Texts, std::string& Error) {
    TSweepGrid Grid;
    for (const std::string& Text : Texts) {
        const auto Equals = Text.find('=');
        if (Equals != std::string::npos && Equals + 1 < Text.size() &&
            !Grid.Fits(
                std::string_view(Text).substr(0, Equals),
                1 + static_cast<std::size_t>(std::count(
                        Text.begin() + static_cast<std::ptrdiff_t>(Equals) + 1, Text.end(), ',')),
                Error))
            return std::nullopt;
        auto Axis = ParseSweepAxis(Text, Error);
        if (!Axis || !Grid.AddAxis(std::move(*Axis), Error))
            return std::nullopt;
    }
    return Grid;
}

std::uint64_t SweepUnitCount(std::uint64_t Runs, std::size_t Cells) {
    return Runs * Cells;
}

TSweepUnit SweepUnitAt(std::uint64_t Index, std::uint32_t SeedFrom, std::size_t Cells) {
    return {static_cast<std::uint32_t>(SeedFrom + Index / Cells),
            static_cast<std::size_t>(Index % Cells)};
}

} // namespace Headless::Runs
