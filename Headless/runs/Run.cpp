#include "runs/Run.h"

#include "files/OutputFile.h"
#include "formats/Trace.h"
#include "json/JsonWriter.h"

namespace Headless::Runs {

namespace {

// Ticks between two reports of progress: some milliseconds, so that telling costs nothing.
constexpr std::uint64_t ProgressTicks = 65536;

} // namespace

void AppendSummaryLine(std::string& Out, const TRunResult& Result) {
    Out += '{';
    Json::TJsonMembers Members(Out);
    Members.Integer("seed", Result.Seed)
        .Integer("ticks", static_cast<std::int64_t>(Result.Ticks))
        .Integer("generations", Result.Generations)
        .Integer("total", Result.TotalFitness);
    if (Result.StopMessage)
        Members.String("stop", *Result.StopMessage);
    else
        Members.Key("stop") += "null";
    Out += '}';
}

Formats::TTraceHeader TraceHeaderOf(const TRunSettings& Config,
                                    std::optional<std::uint64_t> ResumedFrom) {
    Formats::TTraceHeader Header;
    Header.Version = Config.TraceVersion;
    Header.RandomizeEvery = Config.RandomizeEvery;
    Header.PerfectOnly = Config.PerfectOnly;
    Header.Weights = Config.Weights;
    Header.Cycle = Config.Cycle;
    Header.ResumedFrom = ResumedFrom;
    return Header;
}

TRunResult RunTicks(MainUnit::TEvaluationCycle& Cycle, const TRunSettings& Config,
                    std::uint64_t MaxTicks, Files::TLineWriter* Trace,
                    const TTickProgress& Progress) {
    const TRunOptions Options(Config);
    TRunResult Result;
    Result.Seed = Cycle.InitialSeed;
    const bool Tracing = Config.Trace && Trace != nullptr;
    // Only a tick throws ECycleLimit; catching it outside the loop keeps each report where the
    // tick builds it.
    try {
        for (std::uint64_t N = 1; N <= MaxTicks; ++N) {
            if (Progress && N > 1 && (N - 1) % ProgressTicks == 0)
                Progress(N - 1, MaxTicks); // the ticks done so far

            const MainUnit::TTickReport Report = Cycle.Tick(Options);
            if (Tracing) {
                if (Report.TurnedOver) {
                    Formats::AppendTurnoverLine(Trace->Line(), Cycle, Config.Weights);
                    Trace->EndLine();
                }
                Formats::AppendTickLine(Trace->Line(), Cycle.TickCount, Report, Cycle);
                Trace->EndLine();
                // Nobody gets the rest of a trace whose output failed: running on would only
                // burn time, for ever when the ticks are many.
                if (Trace->Failed())
                    break;
            }
            if (Report.Stop != MainUnit::TStop::None) {
                Result.StopMessage = Report.Message;
                if (Tracing) {
                    Formats::AppendStopLine(Trace->Line(), Report.Message);
                    Trace->EndLine();
                }
                break;
            }
        }
    } catch (const MainUnit::ECycleLimit& Limit) {
        Result.LimitError = Limit.what();
    }
    Result.Ticks = Cycle.TickCount;
    Result.Generations = Cycle.GenerationCount;
    Result.TotalFitness = Cycle.TotalFitness;
    return Result;
}

TRunResult Run(const TRunSettings& Config, Files::TLineWriter* Trace,
               const Formats::TCheckpoint* Resume, Quenlor::TRandom* Source,
               Files::TOutputFile* SaveTo, const TTickProgress& Progress) {
    TRunSettings Effective = Config;
    std::optional<std::uint64_t> ResumedFrom;
    std::optional<MainUnit::TEvaluationCycle> Cycle;
    if (Resume != nullptr) {
        // The population is replaced at once, so the seed it is built from does not matter.
        Cycle.emplace(Resume->InitialSeed, Resume->Cycle, Source);
        Formats::RestoreCheckpoint(*Resume, *Cycle);
        Effective.RandomizeEvery = Resume->RandomizeEvery;
        Effective.PerfectOnly = Resume->PerfectOnly;
        Effective.Cycle = Resume->Cycle;
        ResumedFrom = Resume->Ticks;
        // The trace goes on from one that a program of the checkpoint's time wrote.
        Effective.TraceVersion = Formats::TraceVersionOfCheckpoint(Resume->Version);
    } else {
        Cycle.emplace(Config.Seed, Config.Cycle, Source);
        Cycle->ChosenColors = Config.Colors;
    }
    if (Effective.Trace && Trace != nullptr) {
        Formats::AppendHeaderLine(Trace->Line(), *Cycle, TraceHeaderOf(Effective, ResumedFrom));
        Trace->EndLine();
    }
    TRunResult Result = RunTicks(*Cycle, Effective, Config.Ticks, Trace, Progress);
    if (Effective.Trace && Trace != nullptr && Effective.TraceVersion >= 2 && !Result.StopMessage) {
        Formats::AppendEndLine(Trace->Line(),
                               Result.LimitError ? Formats::TEnd::GenerationLimit
                                                 : Formats::TEnd::TickLimit,
                               Result.Ticks);
        Trace->EndLine();
    }
    // A run cut short by its failed trace is not the run asked for: what stands at the save
    // path stays.
    const bool TraceFailed = Effective.Trace && Trace != nullptr && Trace->Failed();
    if (!Config.SavePath.empty() && !TraceFailed) {
        std::string Error;
        const Formats::TCheckpoint State =
            Formats::CaptureCheckpoint(*Cycle, Effective.RandomizeEvery, Effective.PerfectOnly);
        bool Saved = false;
        if (SaveTo != nullptr) {
            SaveTo->Write(Formats::CheckpointToJson(State));
            Saved = SaveTo->Commit(Error);
        } else {
            Saved = Formats::SaveCheckpointFile(Config.SavePath, State, Error);
        }
        if (!Saved)
            Result.SaveError = Config.SavePath + ": " + Error;
    }
    return Result;
}

} // namespace Headless::Runs
