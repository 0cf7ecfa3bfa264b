// The window program: reads its command line, opens the main window and runs the event loop.

#include "files/OutputFile.h"
#include "files/StandardDescriptors.h"
#include "formats/Session.h"
#include "quenlor-test/Program.h"
#include "window/ApplicationTitle.h"
#include "window/FitnessChart.h"
#include "window/MainUnit.h"

#include <QApplication>
#include <Quenlor/Version.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

int main(int argc, char* argv[]) {
    // Before any file is opened, so that none takes the place of a closed standard stream.
    if (!Headless::Files::OpenStandardDescriptors())
        return 2;
    const std::string ProgramPath = argc > 0 ? argv[0] : "quenlor-test";
    const std::vector<std::string> Arguments(argv + std::min(argc, 1), argv + argc);
    const App::TCommandLine CommandLine = App::ParseCommandLine(Arguments);
    const std::string Name = MainUnit::ApplicationTitle(ProgramPath);
    switch (CommandLine.Action) {
    case App::TCommandLine::TAction::Refuse:
        std::cerr << Name << ": " << CommandLine.Error << " (see --help)\n";
        return 2;
    case App::TCommandLine::TAction::Help: {
        const std::string Usage = App::UsageText(ProgramPath);
        errno = 0;
        if (std::fputs(Usage.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
            std::cerr << Name << ": could not write the output: " << std::strerror(errno) << "\n";
            return 1;
        }
        return 0;
    }
    case App::TCommandLine::TAction::Version: {
        errno = 0;
        const std::string Line = "quenlor-test " + std::string(Quenlor::Version) + "\n";
        if (std::fputs(Line.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
            std::cerr << Name << ": could not write the output: " << std::strerror(errno) << "\n";
            return 1;
        }
        return 0;
    }
    case App::TCommandLine::TAction::Run:
        break;
    }

    // Without a display Qt would abort with a long text; say what to do instead.
    const bool HasDisplay =
        App::DisplayAvailable([](const char* Variable) -> std::optional<std::string> {
            const char* Value = std::getenv(Variable);
            return Value ? std::optional<std::string>(Value) : std::nullopt;
        });
    if (!HasDisplay) {
        std::cerr << Name << ": " << App::NoDisplayText(ProgramPath) << "\n";
        return 2;
    }

    // Opened before any window, so a path that cannot be written is refused up front.
    std::FILE* Recording = nullptr;
    if (!CommandLine.RecordPath.empty()) {
        std::string Error;
        Recording = Headless::Files::OpenLineOutput(CommandLine.RecordPath, Error);
        if (Recording == nullptr) {
            std::cerr << Name << ": " << CommandLine.RecordPath << ": " << Error << "\n";
            return 2;
        }
    }

    App::TightenTimerSlack();
    QApplication Application(argc, argv);
    MainUnit::TMain Main(CommandLine.Seed);
    Main.show();
    // Only now, with the window up, is an old recording at the path given up for the new one.
    if (Recording != nullptr) {
        std::string Error;
        if (!Headless::Files::StartLineOutput(Recording, Error)) {
            std::cerr << Name << ": " << CommandLine.RecordPath << ": " << Error << "\n";
            std::fclose(Recording);
            return 1;
        }
        const bool Started =
            Main.StartObserving([Recording](const MainUnit::TEvaluationCycle& Cycle,
                                            const MainUnit::ICycleOptions& Controls) {
                return Headless::Formats::RecordSession(Recording, Cycle, Controls);
            });
        if (!Started)
            std::fclose(Recording);
    }

    std::unique_ptr<MainUnit::TFitnessChart> Chart;
    if (CommandLine.Chart)
        Chart = MainUnit::OpenFitnessChart(Main);
    const int LoopStatus = QApplication::exec();
    // A size error closed the window with its own status; the destructor of Main runs
    // FormDestroy on the way out.
    return LoopStatus != 0 ? LoopStatus : Main.ExitStatus();
}
