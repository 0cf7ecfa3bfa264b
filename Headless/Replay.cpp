/*
 * Runs a recorded session again from its seed and settings and checks that it stops at the same
 * ticks with the same messages. Events are applied between ticks, each stop is written as a JSON
 * line, and a summary line follows. The result is 0 for a match, 1 for a difference and 2 when the
 * session cannot be read.
 */
#include "Replay.h"

#include "JsonWriter.h"
#include "LineWriter.h"
#include "SafeFile.h"
#include "Session.h"

#include <utility>
#include <vector>

namespace MainUnit {

int ReplaySession(const std::string& Path, std::FILE* Out, std::string& Error) {
    std::string Text;
    if (!ReadWholeFile(Path, Text, Error))
        return 2;
    const auto Session = SessionFromJsonLines(Text, Error);
    if (!Session)
        return 2;

    TEvaluationCycle Cycle(Session->Seed, Session->Cycle);
    TFixedOptions Options;
    // The last event's tick ends the replay, which relies on the events being in tick order;
    // without events no tick runs.
    const std::uint64_t End = Session->Events.empty() ? 0 : Session->Events.back().Tick;
    std::vector<std::pair<std::uint64_t, std::string>> Recorded, Replayed;
    for (const TSessionEvent& E : Session->Events)
        if (E.Action == TSessionAction::Solution)
            Recorded.emplace_back(E.Tick, E.Message);

    TLineWriter Writer(Out);
    std::size_t Next = 0;
    // Next only moves forward, so each event is applied once, and several events of one tick are
    // applied in their recorded order.
    const auto ApplyUpTo = [&](std::uint64_t Done) {
        for (; Next < Session->Events.size() && Session->Events[Next].Tick <= Done; ++Next)
            ApplySessionEvent(Session->Events[Next], Cycle, Options);
    };
    while (Cycle.TickCount < End) {
        // Events recorded at the current count must be in force before the next tick runs.
        ApplyUpTo(Cycle.TickCount);
        const TTickReport Report = Cycle.Tick(Options);
        if (Report.Stop != TStop::None) {
            Replayed.emplace_back(Cycle.TickCount, Report.Message);
            Writer.Line() += "{\"tick\":";
            AppendJsonInteger(Writer.Line(), static_cast<std::int64_t>(Cycle.TickCount));
            Writer.Line() += ",\"stop\":";
            AppendJsonString(Writer.Line(), Report.Message);
            Writer.Line() += '}';
            Writer.EndLine();
        }
    }
    // The loop ends on reaching End, before the events of that tick were applied.
    ApplyUpTo(End);
    const bool Same = Recorded == Replayed;
    Writer.Line() += "{\"seed\":";
    AppendJsonInteger(Writer.Line(), Session->Seed);
    Writer.Line() += ",\"ticks\":";
    AppendJsonInteger(Writer.Line(), static_cast<std::int64_t>(Cycle.TickCount));
    Writer.Line() += ",\"generations\":";
    AppendJsonInteger(Writer.Line(), Cycle.GenerationCount);
    Writer.Line() += ",\"total\":";
    AppendJsonInteger(Writer.Line(), Cycle.TotalFitness);
    Writer.Line() += ",\"stops\":";
    AppendJsonInteger(Writer.Line(), static_cast<std::int64_t>(Replayed.size()));
    Writer.Line() += Same ? ",\"matchesRecording\":true}" : ",\"matchesRecording\":false}";
    Writer.EndLine();
    Writer.Flush();
    if (!Same) {
        Error = "the replayed stops differ from the recorded ones";
        return 1;
    }
    return 0;
}

} // namespace MainUnit
