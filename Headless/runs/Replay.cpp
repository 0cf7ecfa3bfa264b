/*
 * Runs a recorded session again from its seed and settings and checks that it stops on the same
 * ticks with the same messages. The recorded events are applied between ticks, where they
 * happened, and steer whether ticks may run at all. Stops of the replay are written as they occur
 * and collected, then compared with the recorded ones after the last event.
 */
#include "runs/Replay.h"

#include "files/InputFile.h"
#include "files/LineWriter.h"
#include "formats/Session.h"
#include "json/JsonWriter.h"

#include <utility>
#include <vector>

namespace Headless::Runs {

namespace {

// Ticks between two reports of progress, as a run's.
constexpr std::uint64_t ProgressTicks = 65536;

} // namespace

// Result 2 comes before anything is written to Out; with 0 and 1 the summary line has been written
// and flushed.
int ReplaySession(const std::string& Path, std::FILE* Out, std::string& Error,
                  const TTickProgress& Progress) {
    std::string Text;
    if (!Files::ReadWholeFile(Path, Text, Error))
        return 2;
    const auto Session = Formats::SessionFromJsonLines(Text, Error);
    if (!Session)
        return 2;

    MainUnit::TEvaluationCycle Cycle(Session->Seed, Session->Cycle);
    MainUnit::TFixedOptions Options;
    const std::uint64_t End = Session->Events.empty() ? 0 : Session->Events.back().Tick;
    // Tick and message pairs in order, so the final comparison notices a missing, extra, moved or
    // reworded stop.
    std::vector<std::pair<std::uint64_t, std::string>> Recorded, Replayed;
    for (const Formats::TSessionEvent& E : Session->Events)
        if (E.Action == MainUnit::TSessionAction::Solution)
            Recorded.emplace_back(E.Tick, E.Message);

    Files::TLineWriter Writer(Out);
    std::size_t Next = 0;
    bool Running = false; // the window's timer: no tick runs while it is off
    // Applies the events not yet applied whose tick is at most Done. Next only moves forward, so
    // no event is applied twice; an event of tick 120 takes effect once 120 ticks are done and
    // before the next one runs.
    const auto ApplyUpTo = [&](std::uint64_t Done) {
        for (; Next < Session->Events.size() && Session->Events[Next].Tick <= Done; ++Next) {
            const Formats::TSessionEvent& E = Session->Events[Next];
            Formats::ApplySessionEvent(E, Cycle, Options);
            Running = MainUnit::TimerRunsAfter(E.Action, Running);
        }
    };
    std::string Divergence;
    while (Cycle.TickCount < End) {
        ApplyUpTo(Cycle.TickCount);
        // Events[Next] exists here: the last event is on tick End, which has not been reached.
        if (!Running) {
            // The reader lets ticks pass only while the recording runs, so only a stop of the
            // replay's own gets here: the window would not have ticked on, so neither do we.
            const Formats::TSessionEvent& Later = Session->Events[Next];
            Divergence = "line " + std::to_string(Later.Line) + ": the replay stopped on tick " +
                         std::to_string(Cycle.TickCount) + " but the session goes on to tick " +
                         std::to_string(Later.Tick) +
                         " without a \"start\" (the window runs no tick between a solution and the "
                         "next start)";
            break;
        }
        if (Progress && Cycle.TickCount > 0 && Cycle.TickCount % ProgressTicks == 0)
            Progress(Cycle.TickCount, End);
        const MainUnit::TTickReport Report = Cycle.Tick(Options);
        if (Report.Stop != MainUnit::TStop::None) {
            // Only an event applied at the top of a later pass can set the timer going again.
            Running = false;
            Replayed.emplace_back(Cycle.TickCount, Report.Message);
            Json::TJsonMembers(Writer.Line() += '{')
                .Integer("tick", static_cast<std::int64_t>(Cycle.TickCount))
                .String("stop", Report.Message);
            Writer.Line() += '}';
            Writer.EndLine();
        }
    }
    // The loop ends on reaching End, before the events of that tick are applied. After a
    // divergence the remaining events belong to ticks that never ran, so they are left out.
    if (Divergence.empty())
        ApplyUpTo(End);
    const bool Same = Divergence.empty() && Recorded == Replayed;
    Json::TJsonMembers(Writer.Line() += '{')
        .Integer("seed", Session->Seed)
        .Integer("ticks", static_cast<std::int64_t>(Cycle.TickCount))
        .Integer("generations", Cycle.GenerationCount)
        .Integer("total", Cycle.TotalFitness)
        .Integer("stops", static_cast<std::int64_t>(Replayed.size()))
        .Bool("matchesRecording", Same);
    Writer.Line() += '}';
    Writer.EndLine();
    Writer.Flush();
    // The divergence is reported first because it names the line and tick.
    if (!Divergence.empty()) {
        Error = Divergence;
        return 1;
    }
    if (!Same) {
        Error = "the replayed stops differ from the recorded ones";
        return 1;
    }
    return 0;
}

} // namespace Headless::Runs
