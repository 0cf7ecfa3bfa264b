/*
 * Words the refusals for run and study settings, and applies those that pass. A naming function
 * from the caller supplies the setting's name in each message, so one rule serves both the command
 * line and the module. An empty return means accepted, and the caller's settings or colours are
 * written only then. Cycle settings go through the sweep's setter, and those given as text through
 * its parser too.
 */
#include "runs/SettingsRules.h"

#include "files/QuotedText.h"

#include <algorithm>
#include <cmath>

namespace Headless::Runs {

namespace {

// The casts keep std::to_string from printing a limit of 1 as "1.000000"; they would cut off the
// fraction of a limit that had one.
std::string RangeText(const TSweepSetting& Setting) {
    return std::to_string(static_cast<std::int64_t>(Setting.Min)) + " to " +
           std::to_string(static_cast<std::int64_t>(Setting.Max));
}

} // namespace

std::string OptionName(std::string_view Setting) {
    return "--" + std::string(Setting);
}

std::string ArgumentName(std::string_view Setting) {
    if (Setting == "study")
        return "runs";
    std::string Name(Setting);
    std::ranges::replace(Name, '-', '_');
    return Name;
}

std::string WholeRefusal(const TWholeRule& Rule, TSettingName Name, std::string_view Shown) {
    return Name(Rule.Setting) + ": " + Files::QuotedText(Shown) + " is not a whole number from " +
           std::to_string(Rule.Min) + " to " + std::to_string(Rule.Max);
}

std::string ApplyCycleSettingText(const TSweepSetting& Setting, TSettingName Name,
                                  std::string_view Text, MainUnit::TCycleSettings& Cycle) {
    std::string Why;
    const auto Value = ParseSweepValue(Setting, Text, Why);
    const std::string Head = Name(Setting.Name) + ": " + Files::QuotedText(Text);
    // The parser's own message is used only for its ending, which tells a value in range but too
    // near 0 for a double from the other refusals.
    if (!Value && Why.ends_with(TooSmallToHold))
        return Head + " " + std::string(TooSmallToHold);
    // The form is named because 5e-1 is refused although its value is in range.
    if (!Value)
        return Head + (Setting.Whole ? " is not a whole number from " : " is not a number from ") +
               RangeText(Setting) + (Setting.Whole ? "" : " in plain decimal");
    ApplySweepValue(Setting, Value->Number, Cycle);
    return {};
}

std::string ApplyCycleSettingNumber(const TSweepSetting& Setting, TSettingName Name, double Value,
                                    std::string_view Shown, MainUnit::TCycleSettings& Cycle) {
    // NaN fails every comparison, so it is refused with the values out of range; so is -0, which
    // the command line and a sweep refuse as a sign.
    const bool Taken = !std::signbit(Value) && Value >= Setting.Min && Value <= Setting.Max &&
                       (!Setting.Whole || Value == std::floor(Value));
    // For a whole setting 2.5 is refused, since its floor is 2, while 3.0 can pass.
    if (!Taken)
        return Name(Setting.Name) + ": " + Files::QuotedText(Shown) +
               (Setting.Whole ? " is not a whole number from " : " is not a number from ") +
               RangeText(Setting);
    ApplySweepValue(Setting, Value, Cycle);
    return {};
}

std::string ColourNameList(std::string_view Separator, std::string_view Last) {
    std::string Out;
    // Each separator goes before its caption: ", " and " or " end the list in "Yellow or Olive".
    for (std::size_t I = 0; I < MainUnit::ColorTable.size(); ++I)
        Out += std::string(I == 0                                 ? ""
                           : I + 1 == MainUnit::ColorTable.size() ? Last
                                                                  : Separator) +
               std::string(MainUnit::ColorTable[I].Caption);
    return Out;
}

std::string ColoursProblem(TSettingName Name, std::span<const std::string> Captions,
                           std::string_view Shown, MainUnit::TColorQuad& Colors) {
    if (Captions.size() != Colors.size())
        return Name("colors") + ": " + Files::QuotedText(Shown) +
               " does not name four colours A,B,C,D";
    // Filled aside, so a bad third caption leaves Colors as it was.
    MainUnit::TColorQuad Read{};
    for (std::size_t K = 0; K < Read.size(); ++K) {
        const auto Colour = MainUnit::ColorOfCaption(Captions[K]);
        if (!Colour)
            return Name("colors") + ": " + Files::QuotedText(Captions[K]) + " is not a colour (" +
                   ColourNameList(", ", ", ") + ")";
        Read[K] = *Colour;
    }
    Colors = Read;
    return {};
}

std::string StudyProblem(const TStudySettings& Settings, TSettingName Name,
                         std::span<const std::string_view> Given) {
    for (const TSweepAxis& Axis : Settings.Grid.Axes())
        if (std::ranges::find(Given, Axis.Setting->Name) != Given.end())
            return Name("vary") + ": " + std::string(Axis.Setting->Name) + " is also given as " +
                   Name(Axis.Setting->Name) + "; a setting is either varied or given once";
    // The sum is taken in 64 bits and needs Runs of at least 1. From 4294967295 one run passes and
    // two are refused, as SweepUnitAt would wrap the second seed to 0.
    if (Settings.SeedFrom + Settings.Runs - 1 > MaxSeed)
        return Name("study") + ": the seeds from " + Name("seed-from") + " " +
               std::to_string(Settings.SeedFrom) + " on would pass " + std::to_string(MaxSeed);
    return {};
}

} // namespace Headless::Runs
