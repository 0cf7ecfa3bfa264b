#pragma once

#include "MainUnit/Colors.h"
#include "MainUnit/EvaluationCycle.h"
#include "files/LineWriter.h"
#include "formats/Checkpoint.h"
#include "formats/Trace.h"

#include <Quenlor/Random.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace Headless::Files {
class TOutputFile;
} // namespace Headless::Files

// A run without a window: the window's evolution with the timer replaced by a loop.
namespace Headless::Runs {

// What one run does.
struct TRunSettings {
    std::optional<std::uint32_t> Seed; // none: seeded from the clock, as the window does
    std::uint64_t Ticks = 1000000;     // the most ticks to run
    MainUnit::TColorQuad Colors{MainUnit::clRed, MainUnit::clRed, MainUnit::clRed, MainUnit::clRed};
    std::optional<std::int32_t> RandomizeEvery; // "Randomize colors every" K generations
    bool PerfectOnly = false;
    bool Trace = false;   // write JSON Lines: the header, turnovers, ticks and the stop
    bool Weights = false; // with Trace: every network's genes on turnover lines
    std::string SavePath; // write a checkpoint here at the end
    std::int32_t TraceVersion =
        Formats::TraceFormatVersion; // 1 only to continue or re-run old traces
    MainUnit::TCycleSettings
        Cycle; // the algorithm's settings; a resumed run takes the checkpoint's
};

// The outcome of a run.
struct TRunResult {
    std::uint32_t Seed = 0;
    std::uint64_t Ticks = 0;
    std::int32_t Generations = 0;
    std::int32_t TotalFitness = 0;
    std::optional<std::string> StopMessage;
    // Set when the run ended because it could not go on (see ECycleLimit).
    std::optional<std::string> LimitError;
    // Set when Settings.SavePath could not be written: the path and why. The run itself is
    // whole, so its result still stands.
    std::optional<std::string> SaveError;
};

// The options of a run as the tick reads them.
class TRunOptions final : public MainUnit::ICycleOptions {
  public:
    explicit TRunOptions(const TRunSettings& Settings) : Settings(Settings) {}
    bool RandomizeColorsChecked() const override { return Settings.RandomizeEvery.has_value(); }
    std::int32_t RandomizeColorsInterval() const override {
        return Settings.RandomizeEvery.value_or(1);
    }
    bool PerfectScoreChecked() const override { return Settings.PerfectOnly; }

  private:
    const TRunSettings& Settings;
};

// Told now and then how many ticks of a long run are done, and of how many at most.
using TTickProgress = std::function<void(std::uint64_t Done, std::uint64_t Total)>;

// Runs ticks until a stop, Settings.Ticks or the most generations; with Settings.Trace writes
// JSON Lines to Trace, and stops at once when writing them fails. With Resume the run continues
// from that checkpoint (its colours, options and cycle settings replace the settings', and a
// version 1 checkpoint continues a version 1 trace); with Settings.SavePath the state at the end
// is written there, into SaveTo when the caller opened it before the run. The run draws from
// Source, or from the process-wide source when none is given. Progress, when given, is told of
// the ticks run every 65536 ticks.
TRunResult Run(const TRunSettings& Settings, Files::TLineWriter* Trace,
               const Formats::TCheckpoint* Resume = nullptr, Quenlor::TRandom* Source = nullptr,
               Files::TOutputFile* SaveTo = nullptr, const TTickProgress& Progress = {});

// Runs up to MaxTicks more ticks of Cycle until a stop or the most generations, tracing as
// Settings say (without the run's end line), telling Progress as Run does.
TRunResult RunTicks(MainUnit::TEvaluationCycle& Cycle, const TRunSettings& Settings,
                    std::uint64_t MaxTicks, Files::TLineWriter* Trace,
                    const TTickProgress& Progress = {});

// What the first line of a run's trace says of Settings.
Formats::TTraceHeader TraceHeaderOf(const TRunSettings& Settings,
                                    std::optional<std::uint64_t> ResumedFrom);

// Appends the one-line summary of a run (without its newline).
void AppendSummaryLine(std::string& Out, const TRunResult& Result);

} // namespace Headless::Runs
