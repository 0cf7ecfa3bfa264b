#pragma once

#include "Checkpoint.h"
#include "Colors.h"
#include "EvaluationCycle.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace MainUnit {

// What one headless run does: the window's evolution with the timer replaced by a loop.
struct TRunConfig {
    std::optional<std::uint32_t> Seed; // none: seeded from the clock, as the window does
    std::uint64_t Ticks = 1000000;     // the most ticks to run
    TColorQuad Colors{clRed, clRed, clRed, clRed};
    std::optional<std::int32_t> RandomizeEvery; // "Randomize colors every" K generations
    bool PerfectOnly = false;
    bool Trace = false;
    bool Weights = false;
    std::string SavePath;   // write a checkpoint here at the end
    std::string ResumePath; // continue from this checkpoint instead of a new population
    std::string VerifyPath; // re-run this trace and compare
    std::string ReplayPath; // reproduce this recorded window session
    // A study: many runs with consecutive seeds.
    std::optional<std::uint64_t> StudyRuns;
    std::optional<unsigned> Jobs;          // worker threads; default: all cores
    std::optional<std::uint32_t> SeedFrom; // the first seed; default 1
    std::string CsvPath;                   // one row per run
    std::string PlotPath;                  // an SVG histogram of generations to solution
};

// The outcome of a run.
struct TRunResult {
    std::uint32_t Seed = 0;
    std::uint64_t Ticks = 0;
    std::int32_t Generations = 0;
    std::int32_t TotalFitness = 0;
    std::optional<std::string> StopMessage;
};

// Collects output lines and writes them to a stream in large pieces; without a stream it keeps
// them all.
class TLineWriter {
  public:
    explicit TLineWriter(std::FILE* Stream) : Stream(Stream) {}
    TLineWriter(const TLineWriter&) = delete;
    TLineWriter& operator=(const TLineWriter&) = delete;
    ~TLineWriter() { Flush(); }
    // The line being built; finish it with EndLine.
    std::string& Line() { return Buffer; }
    void EndLine();
    // Writes what is buffered; false when the stream reported an error.
    bool Flush();
    // Everything kept, for a writer without a stream.
    const std::string& Kept() const { return Buffer; }

  private:
    std::FILE* Stream;
    std::string Buffer;
};

// The options of a run as the tick reads them.
class TRunOptions final : public ICycleOptions {
  public:
    explicit TRunOptions(const TRunConfig& Config) : Config(Config) {}
    bool RandomizeColorsChecked() const override { return Config.RandomizeEvery.has_value(); }
    std::int32_t RandomizeColorsInterval() const override {
        return Config.RandomizeEvery.value_or(1);
    }
    bool PerfectScoreChecked() const override { return Config.PerfectOnly; }

  private:
    const TRunConfig& Config;
};

// Appends the first trace line: the seed and the options (without its newline).
void AppendHeaderLine(std::string& Out, const TEvaluationCycle& Cycle, const TRunConfig& Config,
                      std::optional<std::uint64_t> ResumedFrom);

// Appends the trace line of a turnover (without its newline).
void AppendTurnoverLine(std::string& Out, const TEvaluationCycle& Cycle, bool WithGenes);

// Appends the trace line of a tick (without its newline).
void AppendTickLine(std::string& Out, std::uint64_t TickNumber, const TTickReport& Report,
                    const TEvaluationCycle& Cycle);

// Runs ticks until a stop or Config.Ticks; with Config.Trace writes JSON Lines to Trace.
// With Config.ResumePath the run continues from that checkpoint, which must have been loaded
// into Resume; with Config.SavePath the state at the end is written there. The run draws from
// Source, or from the process-wide source when none is given.
TRunResult Run(const TRunConfig& Config, TLineWriter* Trace, const TCheckpoint* Resume = nullptr,
               Quenlor::TRandom* Source = nullptr);

// Runs up to MaxTicks more ticks of Cycle until a stop, tracing as Config says.
TRunResult RunTicks(TEvaluationCycle& Cycle, const TRunConfig& Config, std::uint64_t MaxTicks,
                    TLineWriter* Trace);

// Appends the one-line summary of a run (without its newline).
void AppendSummaryLine(std::string& Out, const TRunResult& Result);

// Reads the command line (without the program name). Gives an error text on bad input.
struct TRunArgs {
    TRunConfig Config;
    bool Help = false;
    std::string Error;
};
TRunArgs ParseRunArgs(std::span<const std::string_view> Args);

// The text of --help.
std::string RunUsage();

// Re-runs the trace in File and writes to Out whether every line is the same. Gives 0 when
// it is, 1 when a line differs, 2 when the file cannot be used (Error says why).
int VerifyTrace(const std::string& Path, std::FILE* Out, std::string& Error);

// Replays the recorded session in File, writing its stops and a summary to Out. Gives 0,
// 1 when a recorded stop differs from the replayed one, 2 when the file cannot be used.
int ReplaySession(const std::string& Path, std::FILE* Out, std::string& Error);

// The runner's entry: parses, runs, prints; gives the exit status.
int RunMain(int Argc, char** Argv);

} // namespace MainUnit
