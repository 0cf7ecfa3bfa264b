#pragma once

#include "MainUnit/Colors.h"
#include "runs/Study.h"
#include "runs/Sweep.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The rules of a run's and a study's settings, whichever way they come in: the runner's command
// line or the Python module. Each check gives the first problem of a value, worded with the names
// the caller's user typed, or an empty text when there is none. Callers only turn their own types
// into these; they add no rule of their own.
namespace Headless::Runs {

// How a caller names a setting in its messages. Settings are known by their option names without
// the dashes: "seed", "ticks", "colors", "randomize-every", "study", "jobs", "seed-from", "vary",
// "crossover-rate", "mutation-rate", "hidden", "population".
using TSettingName = std::string (*)(std::string_view Setting);

// "--seed-from": the runner's options.
std::string OptionName(std::string_view Setting);
// "seed_from", and "runs" for "study": the module's arguments.
std::string ArgumentName(std::string_view Setting);

// A setting that takes a whole number from Min to Max.
struct TWholeRule {
    std::string_view Setting;
    std::uint64_t Min = 0;
    std::uint64_t Max = 0;
};

inline constexpr std::uint64_t MaxSeed = 4294967295u;
inline constexpr TWholeRule SeedRule{"seed", 0, MaxSeed};
inline constexpr TWholeRule TicksRule{"ticks", 1, 1000000000000000000u};
inline constexpr TWholeRule RandomizeEveryRule{"randomize-every", 1, 2147483647};
// The module takes 0 for "never", as the runner without --randomize-every.
inline constexpr TWholeRule RandomizeEveryOrNeverRule{"randomize-every", 0, 2147483647};
inline constexpr TWholeRule StudyRule{"study", 1, 1000000000};
inline constexpr TWholeRule JobsRule{"jobs", 1, 1024};
inline constexpr TWholeRule SeedFromRule{"seed-from", 0, MaxSeed};

// "NAME: 'Shown' is not a whole number from Min to Max", Shown being the value as the user gave it.
std::string WholeRefusal(const TWholeRule& Rule, TSettingName Name, std::string_view Shown);

// The refusal of a cycle setting (crossover-rate, mutation-rate, hidden, population) given once
// as Text; on success puts the value into Cycle and gives an empty text.
std::string ApplyCycleSettingText(const TSweepSetting& Setting, TSettingName Name,
                                  std::string_view Text, MainUnit::TCycleSettings& Cycle);

// The same for a value given as a number; Shown is how the user wrote it, for the message.
std::string ApplyCycleSettingNumber(const TSweepSetting& Setting, TSettingName Name, double Value,
                                    std::string_view Shown, MainUnit::TCycleSettings& Cycle);

// The colour captions as a list: "Red, Violet, Blue, Green, Yellow, Olive" with Separator
// between them and Last before the last.
std::string ColourNameList(std::string_view Separator, std::string_view Last);

// Reads four colour captions (any letter case) into Colors. Shown is the whole value as the user
// gave it, named when the count is wrong.
std::string ColoursProblem(TSettingName Name, std::span<const std::string> Captions,
                           std::string_view Shown, MainUnit::TColorQuad& Colors);

// What is wrong with a study as a whole once each value is right: a setting both varied and
// given as a plain value (Given names the cycle settings given plainly), or seeds that would
// pass the largest.
std::string StudyProblem(const TStudySettings& Settings, TSettingName Name,
                         std::span<const std::string_view> Given);

} // namespace Headless::Runs
