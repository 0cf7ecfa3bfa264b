// The window program: reads its command line, opens the main window and runs the event loop.

#include "MainUnit.h"
#include "Program.h"

#include <QApplication>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char* argv[]) {
    const std::string ProgramPath = argc > 0 ? argv[0] : "quenlor-test";
    const std::vector<std::string> Arguments(argv + std::min(argc, 1), argv + argc);
    const MainUnit::TCommandLine CommandLine = MainUnit::ParseCommandLine(Arguments);
    const std::string Name = MainUnit::ApplicationTitle(ProgramPath);
    switch (CommandLine.Action) {
    case MainUnit::TCommandLine::TAction::Refuse:
        std::cerr << Name << ": " << CommandLine.Error << "\n"
                  << "Try '" << ProgramPath << " --help'.\n";
        return 2;
    case MainUnit::TCommandLine::TAction::Help:
        std::cout << MainUnit::UsageText(ProgramPath);
        return 0;
    case MainUnit::TCommandLine::TAction::Run:
        break;
    }

    // Without a display Qt would abort with a long text; say what to do instead.
    const bool HasDisplay =
        MainUnit::DisplayAvailable([](const char* Variable) -> std::optional<std::string> {
            const char* Value = std::getenv(Variable);
            return Value ? std::optional<std::string>(Value) : std::nullopt;
        });
    if (!HasDisplay) {
        std::cerr << MainUnit::NoDisplayText(ProgramPath) << "\n";
        return 1;
    }

    MainUnit::TightenTimerSlack();
    QApplication Application(argc, argv);
    MainUnit::TMain Main(CommandLine.Seed);
    Main.show();
    const int LoopStatus = QApplication::exec();
    // A size error closed the window with its own status; the destructor of Main runs
    // FormDestroy on the way out.
    return LoopStatus != 0 ? LoopStatus : Main.ExitStatus();
}
