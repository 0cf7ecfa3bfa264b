#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Start-up rules of the window program that need no widget: its command line, whether a
// display is there to open the window on, and the timer slack.
namespace App {

// What the command line asks for.
struct TCommandLine {
    enum class TAction { Run, Help, Version, Refuse };
    TAction Action = TAction::Run;
    // The seed for the random source instead of the clock.
    std::optional<std::uint32_t> Seed;
    // Where to record the session, or empty.
    std::string RecordPath;
    // Whether to open the live fitness chart beside the window.
    bool Chart = false;
    // Why the command line was refused, one line without the program name.
    std::string Error;
};

// Reads the arguments after the program name through QCommandLineParser (no QApplication
// needed): "--seed N" (or "--seed=N") with N from 0 to 4294967295 in plain decimal,
// "--record FILE" (or "--record=FILE"), "--chart", "--help" (or "-h") and "--version", each at
// most once.
TCommandLine ParseCommandLine(const std::vector<std::string>& Arguments);

// The usage text printed by --help, for the program called ProgramName.
std::string UsageText(std::string_view ProgramName);

// Whether the environment names a display or a Qt platform to show the window on. GetEnv
// gives a variable's value, or nothing when it is not set.
bool DisplayAvailable(const std::function<std::optional<std::string>(const char*)>& GetEnv);

// Asks the system to wake the calling thread as close to its timers' deadlines as it can, so
// that a 1 ms timer ticks near 1000 times a second (Linux only; elsewhere nothing).
void TightenTimerSlack();

// The line printed instead of opening the window when DisplayAvailable is false.
std::string NoDisplayText(std::string_view ProgramPath);

} // namespace App
