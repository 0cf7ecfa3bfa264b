#include "Program.h"

#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace MainUnit {

namespace {

// A seed in plain decimal digits within 0..4294967295; anything else is refused.
std::optional<std::uint32_t> ParseSeed(std::string_view Text) {
    if (Text.empty() || Text.size() > 10)
        return std::nullopt;
    std::uint64_t Value = 0;
    for (char C : Text) {
        if (C < '0' || C > '9')
            return std::nullopt;
        Value = Value * 10 + static_cast<std::uint64_t>(C - '0');
    }
    if (Value > 0xFFFFFFFFull)
        return std::nullopt;
    return static_cast<std::uint32_t>(Value);
}

TCommandLine Refuse(std::string Error) {
    TCommandLine Result;
    Result.Action = TCommandLine::TAction::Refuse;
    Result.Error = std::move(Error);
    return Result;
}

} // namespace

TCommandLine ParseCommandLine(const std::vector<std::string>& Arguments) {
    TCommandLine Result;
    for (std::size_t I = 0; I < Arguments.size(); ++I) {
        const std::string& Argument = Arguments[I];
        if (Argument == "--help" || Argument == "-h") {
            Result.Action = TCommandLine::TAction::Help;
            continue;
        }
        if (Argument == "--chart") {
            Result.Chart = true;
            continue;
        }
        if (Argument == "--record" || Argument.starts_with("--record=")) {
            if (Argument == "--record" && I + 1 >= Arguments.size())
                return Refuse("--record needs a file name");
            Result.RecordPath = Argument == "--record" ? Arguments[++I] : Argument.substr(9);
            if (Result.RecordPath.empty())
                return Refuse("--record needs a file name");
            continue;
        }
        std::optional<std::string> SeedText;
        if (Argument == "--seed") {
            if (I + 1 >= Arguments.size())
                return Refuse("--seed needs a number from 0 to 4294967295");
            SeedText = Arguments[++I];
        } else if (Argument.starts_with("--seed=")) {
            SeedText = Argument.substr(7);
        } else {
            return Refuse("unknown option '" + Argument + "'");
        }
        const std::optional<std::uint32_t> Seed = ParseSeed(*SeedText);
        if (!Seed)
            return Refuse("bad seed '" + *SeedText + "': give a number from 0 to 4294967295");
        Result.Seed = Seed;
    }
    return Result;
}

std::string UsageText(std::string_view ProgramName) {
    const std::string Name(ProgramName);
    return "Usage: " + Name +
           " [--seed N] [--record FILE] [--chart] [--help]\n"
           "Opens the Quenlor colour-guessing test window.\n"
           "  --seed N        seed the random source with N (0 to 4294967295) instead of the\n"
           "                  clock, to replay a run in the window or with quenlor-run --seed N\n"
           "  --record FILE   write the seed and every action that can change the run to FILE\n"
           "                  (JSON Lines, flushed as it goes; replay with quenlor-run --replay)\n"
           "  --chart         open a live chart of the fitness per generation beside the window\n"
           "  --help          print this text and exit\n";
}

bool DisplayAvailable(const std::function<std::optional<std::string>(const char*)>& GetEnv) {
    for (const char* Name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const std::optional<std::string> Value = GetEnv(Name);
        if (Value && !Value->empty())
            return true;
    }
    return false;
}

void TightenTimerSlack() {
#ifdef __linux__
    // The default slack of 50 us, added to every wake-up, costs a 1 ms timer about 5 % of its
    // ticks; 1 ns is the smallest the kernel takes.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
}

std::string NoDisplayText(std::string_view ProgramPath) {
    return "No display to open the window on (DISPLAY and WAYLAND_DISPLAY are not set): run it "
           "on a virtual one, e.g. xvfb-run -a " +
           std::string(ProgramPath);
}

} // namespace MainUnit
