#include "quenlor-run/Commands.h"

#include "files/OutputFile.h"
#include "formats/Checkpoint.h"
#include "quenlor-run/Options.h"
#include "quenlor-run/StopOnSignal.h"
#include "reports/StudyCsvReport.h"
#include "reports/StudyReport.h"
#include "reports/SweepReport.h"
#include "runs/Replay.h"
#include "runs/Run.h"
#include "runs/SelfTest.h"
#include "runs/Study.h"
#include "runs/Verify.h"

#include <Quenlor/Version.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace App {

namespace {

std::string Duration(double Seconds) {
    const auto S = static_cast<long long>(Seconds + 0.5);
    char Buffer[32];
    std::snprintf(Buffer, sizeof Buffer, "%lld:%02lld:%02lld", S / 3600, S / 60 % 60, S % 60);
    return Buffer;
}

// Flushes standard output at the end of a command; when what it printed did not all get out,
// says so in one line and makes a successful Status a failure.
int FinishOutput(int Status) {
    errno = 0;
    const bool Flushed = std::fflush(stdout) == 0;
    const int Code = errno;
    if (Flushed && std::ferror(stdout) == 0)
        return Status;
    std::fprintf(stderr, "quenlor-run: could not write the output%s%s\n", Code != 0 ? ": " : "",
                 Code != 0 ? std::strerror(Code) : "");
    return Status != 0 ? Status : 1;
}

// Names a signal as the shell does.
const char* SignalName(int Signal) {
    return Signal == SIGINT ? "SIGINT" : Signal == SIGTERM ? "SIGTERM" : "a signal";
}

int StudyMain(const TRunConfig& Config) {
    const Headless::Runs::TSweepGrid& Grid = Config.Grid;
    const bool Sweep = !Grid.Axes().empty();
    const std::uint64_t Seeds = *Config.StudyRuns;
    const std::uint64_t Runs = Headless::Runs::SweepUnitCount(Seeds, Grid.CellCount());
    const std::uint32_t SeedFrom = Config.SeedFrom.value_or(1);
    Headless::Runs::TStudyStop Stop;
    const Headless::Runs::TStudySettings Settings{
        Config.Run,
        Seeds,
        SeedFrom,
        Headless::Runs::StudyWorkers(Config.Jobs.value_or(Headless::Runs::AvailableCores()), Runs,
                                     Headless::Runs::AvailableCores()),
        Grid,
        &Stop};

    if (const std::string Refusal =
            Headless::Runs::StudyMemoryRefusal(Settings, "--jobs", "--population", "--hidden");
        !Refusal.empty()) {
        std::fprintf(stderr, "quenlor-run: --study: %s\n", Refusal.c_str());
        return 2;
    }

    // Ctrl-C and SIGTERM stop the study and keep what is done; set up before the files are
    // opened, so that the files' own handlers leave these two signals to it.
    const TStopOnSignal StopOnSignal(Stop);

    // The files are opened before the first run, so that one that cannot be written is
    // refused now rather than after a long study.
    std::string Error;
    Headless::Files::TOutputFile Csv, Plot;
    for (const auto& [Path, File] : {std::pair{&Config.CsvPath, &Csv}, {&Config.PlotPath, &Plot}})
        if (!Path->empty() && !File->Open(*Path, Error)) {
            std::fprintf(stderr, "quenlor-run: %s: %s\n", Path->c_str(), Error.c_str());
            return 2;
        }
    const auto Start = std::chrono::steady_clock::now();
    auto Seconds = [&Start] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    };
    std::function<void(std::uint64_t)> Progress;
    if (::isatty(STDERR_FILENO))
        Progress = [&](std::uint64_t Done) {
            const double Elapsed = Seconds();
            const double Rate = Elapsed > 0 ? static_cast<double>(Done) / Elapsed : 0.0;
            const std::string Left =
                Rate > 0 ? Duration(static_cast<double>(Runs - Done) / Rate) : "?";
            std::fprintf(stderr, "\r%llu/%llu runs, %.1f runs/s, %s left   ",
                         static_cast<unsigned long long>(Done),
                         static_cast<unsigned long long>(Runs), Rate, Left.c_str());
            std::fflush(stderr);
        };
    const bool WriteCsv = !Config.CsvPath.empty();
    if (WriteCsv)
        Csv.Write(Headless::Reports::SweepCsvHeader(Grid));
    std::string Row;
    const Headless::Runs::TStudyOutcome Outcome = Headless::Runs::RunStudy(
        Settings,
        [&](const Headless::Runs::TStudyRun& Run) {
            if (!WriteCsv)
                return;
            Row.clear();
            Headless::Reports::AppendSweepCsvRow(Row, Grid, Run.Cell, Run.Result);
            Csv.Write(Row);
        },
        Progress);
    const std::vector<Headless::Runs::TRunCounts>& Cells = Outcome.Cells;
    const double Elapsed = Seconds();
    if (Progress)
        std::fputc('\n', stderr);

    // A file that fails now costs neither the other file nor the summary: the user keeps what
    // can be kept, and the status says that something was lost. An interrupted study keeps its
    // whole seeds the same way: the user named these files for this study's output.
    int Status = 0;
    if (WriteCsv && !Csv.Commit(Error)) {
        std::fprintf(stderr, "quenlor-run: %s: %s\n", Config.CsvPath.c_str(), Error.c_str());
        Status = 1;
    }
    if (!Config.PlotPath.empty()) {
        Plot.Write(Sweep ? Headless::Reports::SweepPlotSvg(Grid, Cells, SeedFrom)
                         : Headless::Reports::StudyHistogramSvg(Cells.front()));
        if (!Plot.Commit(Error)) {
            std::fprintf(stderr, "quenlor-run: %s: %s\n", Config.PlotPath.c_str(), Error.c_str());
            Status = 1;
        }
    }
    std::optional<std::uint32_t> NextSeed;
    if (Outcome.Stopped)
        NextSeed = static_cast<std::uint32_t>(SeedFrom + Outcome.Seeds);
    if (Sweep) {
        // The cells' lines leave the speed out, so that they are the same for any --jobs.
        for (std::size_t C = 0; C < Cells.size(); ++C)
            std::printf("%s\n", Headless::Reports::SweepCellSummaryJson(Grid, C, Cells[C], SeedFrom,
                                                                        NextSeed)
                                    .c_str());
    } else {
        const std::uint64_t Handed = Outcome.Seeds * Grid.CellCount();
        std::printf("%s\n", Headless::Reports::StudySummaryJson(
                                Cells.front(), SeedFrom,
                                Elapsed > 0 ? static_cast<double>(Handed) / Elapsed : 0.0, NextSeed)
                                .c_str());
    }
    if (Stop.Requested()) {
        if (NextSeed)
            std::fprintf(stderr,
                         "quenlor-run: stopped by %s after %llu of %llu seeds; go on with "
                         "--seed-from %u --study %llu\n",
                         SignalName(Stop.Reason()), static_cast<unsigned long long>(Outcome.Seeds),
                         static_cast<unsigned long long>(Seeds), *NextSeed,
                         static_cast<unsigned long long>(Seeds - Outcome.Seeds));
        FinishOutput(Status);
        return 128 + Stop.Reason();
    }
    return FinishOutput(Status);
}

// Prints the summary lines of the study whose CSV pieces the config names, and draws its
// picture: what the whole study would have printed and drawn, less its speed.
int ReportMain(const TRunConfig& Config) {
    std::string Error;
    Headless::Files::TOutputFile Plot;
    if (!Config.PlotPath.empty() && !Plot.Open(Config.PlotPath, Error)) {
        std::fprintf(stderr, "quenlor-run: %s: %s\n", Config.PlotPath.c_str(), Error.c_str());
        return 2;
    }
    const std::optional<Headless::Reports::TStudyCsvReport> Report =
        Headless::Reports::ReadStudyCsvFiles(Config.ReportPaths, Error);
    if (!Report) {
        std::fprintf(stderr, "quenlor-run: --report: %s\n", Error.c_str());
        return 2;
    }
    const bool Sweep = !Report->Grid.Axes().empty();
    int Status = 0;
    if (!Config.PlotPath.empty()) {
        Plot.Write(
            Sweep ? Headless::Reports::SweepPlotSvg(Report->Grid, Report->Cells, Report->SeedFrom)
                  : Headless::Reports::StudyHistogramSvg(Report->Cells.front()));
        if (!Plot.Commit(Error)) {
            std::fprintf(stderr, "quenlor-run: %s: %s\n", Config.PlotPath.c_str(), Error.c_str());
            Status = 1;
        }
    }
    for (std::size_t C = 0; C < Report->Cells.size(); ++C)
        std::printf("%s\n", Sweep ? Headless::Reports::SweepCellSummaryJson(
                                        Report->Grid, C, Report->Cells[C], Report->SeedFrom)
                                        .c_str()
                                  : Headless::Reports::StudySummaryJson(Report->Cells[C],
                                                                        Report->SeedFrom, -1)
                                        .c_str());
    return FinishOutput(Status);
}

// The progress of a long replay or run on a terminal, as a study shows its own: nothing in the
// first three seconds, then the ticks done, their rate and the time left, a few times a second.
class TTerminalProgress {
  public:
    TTerminalProgress() = default;
    TTerminalProgress(const TTerminalProgress&) = delete;
    TTerminalProgress& operator=(const TTerminalProgress&) = delete;
    ~TTerminalProgress() {
        if (Shown)
            std::fputc('\n', stderr);
    }
    // What Run and ReplaySession call; none when standard error is no terminal.
    Headless::Runs::TTickProgress Callback() {
        if (!::isatty(STDERR_FILENO))
            return {};
        return [this](std::uint64_t Done, std::uint64_t Total) { Show(Done, Total); };
    }

  private:
    using TClock = std::chrono::steady_clock;
    TClock::time_point Start = TClock::now();
    TClock::time_point Last = Start;
    bool Shown = false;

    void Show(std::uint64_t Done, std::uint64_t Total) {
        const auto Now = TClock::now();
        if (Now - Start < std::chrono::seconds(3) || Now - Last < std::chrono::milliseconds(250))
            return;
        Last = Now;
        Shown = true;
        const double Elapsed = std::chrono::duration<double>(Now - Start).count();
        const double Rate = static_cast<double>(Done) / Elapsed;
        std::fprintf(stderr, "\r%llu/%llu ticks, %.0f ticks/s, %s left   ",
                     static_cast<unsigned long long>(Done), static_cast<unsigned long long>(Total),
                     Rate,
                     Rate > 0 ? Duration(static_cast<double>(Total - Done) / Rate).c_str() : "?");
        std::fflush(stderr);
    }
};

} // namespace

int SelfTestMain(std::FILE* Out, const Headless::Runs::TSelfTestFault& Fault) {
    const std::vector<Headless::Runs::TSelfTestDifference> Differences =
        Headless::Runs::SelfTestDifferences(Fault);
    std::fputs(Headless::Runs::SelfTestReport(Differences).c_str(), Out);
    return Differences.empty() ? 0 : 1;
}

int RunMain(int Argc, char** Argv) {
    try {
        std::vector<std::string_view> Args(Argv + (Argc > 0 ? 1 : 0), Argv + Argc);
        const TRunArgs Parsed = ParseRunArgs(Args);
        if (!Parsed.Error.empty()) {
            std::fprintf(stderr, "quenlor-run: %s (see --help)\n", Parsed.Error.c_str());
            return 2;
        }
        if (Parsed.Help) {
            std::fputs(RunUsage().c_str(), stdout);
            return FinishOutput(0);
        }
        if (Parsed.Version) {
            std::printf("quenlor-run %s\n", std::string(Quenlor::Version).c_str());
            return FinishOutput(0);
        }
        const TRunConfig& Config = Parsed.Config;
        if (Config.SelfTest)
            return FinishOutput(SelfTestMain(stdout, {}));
        if (Config.PrintDigests) {
            std::fputs(
                Headless::Runs::SelfTestDigestTable(Headless::Runs::SelfTestDigests()).c_str(),
                stdout);
            return FinishOutput(0);
        }
        std::string Error;
        if (!Config.VerifyPath.empty() || !Config.ReplayPath.empty()) {
            const std::string& Path =
                !Config.VerifyPath.empty() ? Config.VerifyPath : Config.ReplayPath;
            TTerminalProgress Progress;
            const int Status =
                !Config.VerifyPath.empty()
                    ? Headless::Runs::VerifyTrace(Path, stdout, Error)
                    : Headless::Runs::ReplaySession(Path, stdout, Error, Progress.Callback());
            if (Status != 0 && !Error.empty())
                std::fprintf(stderr, "quenlor-run: %s: %s\n", Path.c_str(), Error.c_str());
            return FinishOutput(Status);
        }

        if (Config.StudyRuns)
            return StudyMain(Config);
        if (!Config.ReportPaths.empty())
            return ReportMain(Config);

        std::optional<Headless::Formats::TCheckpoint> Resume;
        if (!Config.ResumePath.empty()) {
            Resume = Headless::Formats::LoadCheckpointFile(Config.ResumePath, Error);
            if (!Resume) {
                std::fprintf(stderr, "quenlor-run: %s: %s\n", Config.ResumePath.c_str(),
                             Error.c_str());
                return 2;
            }
        }
        // Opened before running, so that a checkpoint that cannot be written is refused now,
        // and a FIFO keeps the reader it has now until the checkpoint comes at the end.
        Headless::Files::TOutputFile Save;
        if (!Config.Run.SavePath.empty() && !Save.Open(Config.Run.SavePath, Error)) {
            std::fprintf(stderr, "quenlor-run: %s: %s\n", Config.Run.SavePath.c_str(),
                         Error.c_str());
            return 2;
        }

        Headless::Files::TLineWriter Out(stdout);
        Headless::Runs::TRunResult Result;
        {
            TTerminalProgress Progress;
            Result = Headless::Runs::Run(Config.Run, &Out, Resume ? &*Resume : nullptr, nullptr,
                                         Config.Run.SavePath.empty() ? nullptr : &Save,
                                         Progress.Callback());
        }
        if (!Config.Run.Trace) {
            Headless::Runs::AppendSummaryLine(Out.Line(), Result);
            Out.EndLine();
        }
        if (!Out.Flush()) {
            std::fprintf(stderr, "quenlor-run: could not write the output: %s\n",
                         std::strerror(Out.FailureCode()));
            return 1;
        }
        // The summary or trace is out first: a checkpoint that failed at the end loses no more.
        if (Result.SaveError) {
            std::fprintf(stderr, "quenlor-run: %s\n", Result.SaveError->c_str());
            return 1;
        }
        if (Result.LimitError) {
            std::fprintf(stderr, "quenlor-run: %s\n", Result.LimitError->c_str());
            return 1;
        }
        return 0;
    } catch (const std::exception& Error) {
        std::fprintf(stderr, "quenlor-run: %s\n", Error.what());
        return 1;
    }
}

} // namespace App
