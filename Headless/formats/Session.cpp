/*
 * Writes a run's actions as JSON lines, reads such lines back and applies them to another cycle.
 * On the writing side, actions arrive through Observe and option changes through the wrapped
 * options as a tick reads them; both end in the same recorder, which stamps nothing itself and
 * relies on its callers for the tick. On the reading side, the header comes first because the tick
 * limit depends on its settings, then the events are checked in file order. Applying them in that
 * order at their ticks is what lets a replay follow the recorded run.
 */
#include "formats/Session.h"

#include "formats/CycleSettingsJson.h"
#include "formats/FileKind.h"
#include "formats/JsonColors.h"
#include "formats/WrittenBy.h"
#include "json/JsonReader.h"
#include "json/JsonWriter.h"

#include <algorithm>
#include <array>

namespace Headless::Formats {

namespace {

// Far more values than any line of a session holds.
constexpr std::size_t MostSessionLineValues = 64;
// The bytes of the shortest event line, {"tick":0,"action":"stop"}.
constexpr std::size_t ShortestEventLine = 26;

struct TActionName {
    MainUnit::TSessionAction Action;
    std::string_view Name;
};

// Used in both directions, by NameOf when writing and by the reader when parsing. The names are
// part of the file format: changing one makes existing sessions unreadable.
constexpr std::array<TActionName, 9> ActionNames = {{
    {MainUnit::TSessionAction::Color, "color"},
    {MainUnit::TSessionAction::RandomColors, "random-colors"},
    {MainUnit::TSessionAction::RandomizeChecked, "randomize-colors"},
    {MainUnit::TSessionAction::Interval, "interval"},
    {MainUnit::TSessionAction::PerfectOnly, "perfect-only"},
    {MainUnit::TSessionAction::Start, "start"},
    {MainUnit::TSessionAction::Stop, "stop"},
    {MainUnit::TSessionAction::Solution, "solution"},
    {MainUnit::TSessionAction::Close, "close"},
}};

std::string_view NameOf(MainUnit::TSessionAction Action) {
    for (const auto& A : ActionNames)
        if (A.Action == Action)
            return A.Name;
    return "?";
}

} // namespace

std::string SessionEventToJson(const TSessionEvent& E) {
    std::string Out = "{";
    Json::TJsonMembers Members(Out);
    Members.Integer("tick", static_cast<std::int64_t>(E.Tick)).String("action", NameOf(E.Action));
    // Only the members that the action uses are written, and the reader asks for the same ones. An
    // interval of 5 after 12 ticks gives {"tick":12,"action":"interval","value":5}. An action
    // given a member here needs a matching case in SessionFromJsonLines.
    switch (E.Action) {
    case MainUnit::TSessionAction::Color:
        Members.Integer("position", E.Position).String("color", MainUnit::CaptionOfColor(E.Color));
        break;
    case MainUnit::TSessionAction::RandomizeChecked:
    case MainUnit::TSessionAction::PerfectOnly:
        Members.Bool("checked", E.Checked);
        break;
    case MainUnit::TSessionAction::Interval:
        Members.Integer("value", E.Value);
        break;
    case MainUnit::TSessionAction::Solution:
        Members.String("message", E.Message);
        break;
    default:
        break;
    }
    Out += '}';
    return Out;
}

TSessionRecorder::TSessionRecorder(std::FILE* Stream, std::uint32_t Seed,
                                   const MainUnit::TCycleSettings& Cycle)
    : Stream(Stream) {
    std::string Header;
    Json::TJsonMembers Members = OpenFileHeader(Header, SessionFormat, SessionVersion);
    Members.Integer("seed", Seed);
    AppendCycleSettings(Members, Cycle);
    Header += '}';
    // Goes through WriteLine like the events, so a header that can't be written already shows in
    // Good().
    WriteLine(Header);
}

TSessionRecorder::~TSessionRecorder() {
    if (Stream != nullptr)
        std::fclose(Stream);
}

void TSessionRecorder::Record(const TSessionEvent& Event) {
    WriteLine(SessionEventToJson(Event));
}

void TSessionRecorder::WriteLine(const std::string& Line) {
    // After the first failure nothing more is written, so the file breaks off there instead of
    // going on with a gap that a replay would not notice.
    if (Stream == nullptr || !Ok)
        return;
    if (std::fputs(Line.c_str(), Stream) < 0 || std::fputc('\n', Stream) == EOF ||
        std::fflush(Stream) != 0)
        Ok = false;
}

// Const because the option getters that call it are const; the recorder it writes to is held by
// reference. With TickCount at 8 the event gets tick 7, and a count of 0 stays 0 because Tick is
// unsigned and would wrap.
void TRecordingOptions::Note(MainUnit::TSessionAction Action, bool Checked,
                             std::int32_t Value) const {
    TSessionEvent E;
    // Read during a tick: it took effect after the ticks completed before this one.
    E.Tick = Cycle.TickCount > 0 ? Cycle.TickCount - 1 : 0;
    E.Action = Action;
    E.Checked = Checked;
    E.Value = Value;
    Recorder.Record(E);
}

// Compares the source's value with the last one recorded and passes it on unchanged. Recording
// happens on reading, so a box ticked and cleared again between two reads leaves no event, just as
// it had no effect on a tick.
bool TRecordingOptions::RandomizeColorsChecked() const {
    const bool V = Source.RandomizeColorsChecked();
    if (V != LastRandomize) {
        LastRandomize = V;
        Note(MainUnit::TSessionAction::RandomizeChecked, V, 0);
    }
    return V;
}

// LastInterval starts at 10: a source that gives 10 records nothing, a first 25 records one event,
// and further 25s record none until the value changes.
std::int32_t TRecordingOptions::RandomizeColorsInterval() const {
    const std::int32_t V = Source.RandomizeColorsInterval();
    if (V != LastInterval) {
        LastInterval = V;
        Note(MainUnit::TSessionAction::Interval, false, V);
    }
    return V;
}

bool TRecordingOptions::PerfectScoreChecked() const {
    const bool V = Source.PerfectScoreChecked();
    if (V != LastPerfect) {
        LastPerfect = V;
        Note(MainUnit::TSessionAction::PerfectOnly, V, 0);
    }
    return V;
}

namespace {

// Joins the two recording paths on one stream. Recorder must stay declared before Recording, which
// keeps a reference to it; members are built in declaration order and destroyed in reverse.
class TSessionRecording final : public MainUnit::ISessionObserver {
  public:
    TSessionRecording(std::FILE* Stream, const MainUnit::TEvaluationCycle& Cycle,
                      const MainUnit::ICycleOptions& Controls)
        : Cycle(Cycle), Recorder(Stream, Cycle.InitialSeed), Recording(Controls, Cycle, Recorder) {}
    const MainUnit::ICycleOptions& Options() const override { return Recording; }
    void Observe(MainUnit::TSessionAction Action, std::int32_t Position, MainUnit::TColor Color,
                 const std::string& Message) override {
        // Checked and Value keep their defaults, since this path has no arguments for them;
        // changed options are recorded by Recording when a tick reads them.
        TSessionEvent Event;
        Event.Action = Action;
        Event.Position = Position;
        Event.Color = Color;
        Event.Message = Message;
        // Between ticks an action takes effect after the ticks run so far.
        Event.Tick = Cycle.TickCount;
        Recorder.Record(Event);
    }
    bool Good() const override { return Recorder.Good(); }

  private:
    const MainUnit::TEvaluationCycle& Cycle;
    TSessionRecorder Recorder;
    TRecordingOptions Recording;
};

} // namespace

// The observer keeps references to Cycle and Controls, so both must outlive it. Destroying it
// closes the stream.
std::unique_ptr<MainUnit::ISessionObserver> RecordSession(std::FILE* Stream,
                                                          const MainUnit::TEvaluationCycle& Cycle,
                                                          const MainUnit::ICycleOptions& Controls) {
    return std::make_unique<TSessionRecording>(Stream, Cycle, Controls);
}

void ApplySessionEvent(const TSessionEvent& E, MainUnit::TEvaluationCycle& Cycle,
                       MainUnit::TFixedOptions& Options) {
    switch (E.Action) {
    case MainUnit::TSessionAction::Color:
        // Positions count from 1 and the array from 0, so position 4 sets element 3. The index is
        // not checked here: the reader admits only 1 to 4, and events built elsewhere must keep to
        // that.
        Cycle.ChosenColors[static_cast<std::size_t>(E.Position - 1)] = E.Color;
        break;
    case MainUnit::TSessionAction::RandomColors:
        MainUnit::RandomizeColors(Cycle.ChosenColors, Cycle.RandomSource());
        // Uses the cycle's own random source, so the event has to be applied at its recorded tick
        // and in its place among the others, or the later random numbers would fall differently.
        break;
    case MainUnit::TSessionAction::RandomizeChecked:
        Options.Randomize = E.Checked;
        break;
    case MainUnit::TSessionAction::Interval:
        Options.Interval = E.Value;
        break;
    case MainUnit::TSessionAction::PerfectOnly:
        Options.PerfectOnly = E.Checked;
        break;
    default: // start, stop, solution and close set the pace or report; they change no state
        break;
    }
}

// Population must be at least 1, as the subtraction is unsigned. With 100 networks the result is
// 100 times MostGenerations plus 99. Both factors are widened first so that the product is not
// formed in 32 bits.
std::uint64_t MostSessionTicks(const MainUnit::TCycleSettings& Cycle) {
    const auto Population = static_cast<std::uint64_t>(Cycle.Population);
    return static_cast<std::uint64_t>(MainUnit::MostGenerations) * Population + (Population - 1);
}

std::optional<TSession> SessionFromJsonLines(std::string_view Text, std::string& Error) {
    TSession Session;
    // Room for every event at once, never for more than lines as short as an event's can be:
    // the events then take at most about three times the file's size.
    Session.Events.reserve(
        std::min(static_cast<std::size_t>(std::count(Text.begin(), Text.end(), '\n')),
                 Text.size() / ShortestEventLine));
    // Stays 0 until the header has been read; no event is checked before that.
    std::uint64_t TickLimit = 0;
    std::size_t LineNumber = 0;
    std::uint64_t LastTick = 0;
    bool Running = false; // the window's timer, as the events switch it
    bool HaveHeader = false;
    while (!Text.empty()) {
        const auto End = Text.find('\n');
        // Without a newline End is npos and substr takes all that remains, so a last line that
        // lacks its newline is still read.
        const std::string_view Line = Text.substr(0, End);
        Text = End == std::string_view::npos ? std::string_view() : Text.substr(End + 1);
        // Counted before blank lines are skipped, so that messages give the line an editor shows.
        ++LineNumber;
        // Returns nullopt so that a check can set Error and leave the function in one statement.
        auto Fail = [&](const std::string& What) {
            Error = "line " + std::to_string(LineNumber) + ": " + What;
            return std::nullopt;
        };
        if (Line.empty() || Line == "\r")
            continue;
        // Comes before the strict parse so that a trace or checkpoint is named as such instead of
        // failing as bad JSON. The message concerns the whole file and so carries no line number.
        if (!HaveHeader) {
            if (const std::string Wrong = WrongKindMessage(FileKindOf(Line), TFileKind::Session);
                !Wrong.empty()) {
                Error = Wrong;
                return std::nullopt;
            }
        }
        // A line holds a handful of values; one that holds more is refused as it is read.
        std::string JsonError;
        const auto V = Json::ParseJson(Line, JsonError, Json::TJsonLimits{MostSessionLineValues});
        if (!V)
            return Fail("not valid JSON: " + JsonError);
        if (V->Kind != Json::TJsonValue::TKind::Object)
            return Fail("not an object");
        if (!HaveHeader) {
            const Json::TJsonValue* Format = V->Find("format");
            if (Format == nullptr || Format->Kind != Json::TJsonValue::TKind::String ||
                Format->Text != SessionFormat)
                return Fail("not a session (format is not \"quenlor-session\")");
            const Json::TJsonValue* Version = V->Find("version");
            // With both bounds equal, only that one version passes.
            if (Version == nullptr || !Version->AsInteger(SessionVersion, SessionVersion))
                return Fail("unsupported session version (this program reads version 1)");
            const Json::TJsonValue* Seed = V->Find("seed");
            const auto S = Seed ? Seed->AsInteger(0, 4294967295) : std::nullopt;
            if (!S)
                return Fail("\"seed\" is not a whole number from 0 to 4294967295");
            Session.Seed = static_cast<std::uint32_t>(*S);
            if (std::string SettingsError; !ReadCycleSettings(*V, Session.Cycle, SettingsError))
                return Fail(SettingsError);
            // Needs the population, so it follows ReadCycleSettings.
            TickLimit = MostSessionTicks(Session.Cycle);
            HaveHeader = true;
            continue;
        }
        TSessionEvent E;
        const Json::TJsonValue* Tick = V->Find("tick");
        const auto T =
            Tick ? Tick->AsInteger(0, static_cast<std::int64_t>(TickLimit)) : std::nullopt;
        if (!T)
            return Fail("\"tick\" is not a whole number from 0 to " + std::to_string(TickLimit) +
                        " (the most ticks a run of " + std::to_string(Session.Cycle.Population) +
                        " networks can have)");
        E.Tick = static_cast<std::uint64_t>(*T);
        E.Line = LineNumber;
        // Equal ticks are allowed, since several actions can happen between two ticks; their order
        // in the file is kept.
        if (E.Tick < LastTick)
            return Fail("\"tick\" goes backwards");
        // Time may move on only while the timer runs. After a stop at tick 120, a colour change at
        // 120 is accepted, but one at 121 is refused unless a start at 120 comes between them.
        if (E.Tick > LastTick && !Running)
            return Fail("ticks run on from " + std::to_string(LastTick) + " to " +
                        std::to_string(E.Tick) +
                        " while the run is stopped (the window runs no tick before a start, nor "
                        "between a stop or solution and the next start)");
        LastTick = E.Tick;
        const Json::TJsonValue* Action = V->Find("action");
        if (Action == nullptr || Action->Kind != Json::TJsonValue::TKind::String)
            return Fail("missing \"action\"");
        bool Known = false;
        for (const auto& A : ActionNames)
            if (A.Name == Action->Text) {
                E.Action = A.Action;
                Known = true;
            }
        if (!Known)
            return Fail("unknown action \"" + Action->Text + "\"");
        // Fills in the fields that the action needs and ignores other members, so the fields not
        // read keep their defaults.
        switch (E.Action) {
        case MainUnit::TSessionAction::Color: {
            const Json::TJsonValue* P = V->Find("position");
            const auto Pos = P ? P->AsInteger(1, 4) : std::nullopt;
            if (!Pos)
                return Fail("\"position\" is not 1 to 4");
            const auto Color = JsonColorName(V->Find("color"));
            if (!Color)
                return Fail("\"color\" is not a colour name");
            E.Position = static_cast<std::int32_t>(*Pos);
            E.Color = *Color;
            break;
        }
        case MainUnit::TSessionAction::RandomizeChecked:
        case MainUnit::TSessionAction::PerfectOnly: {
            const Json::TJsonValue* C = V->Find("checked");
            if (C == nullptr || C->Kind != Json::TJsonValue::TKind::Bool)
                return Fail("\"checked\" is not true or false");
            E.Checked = C->Bool;
            break;
        }
        case MainUnit::TSessionAction::Interval: {
            const Json::TJsonValue* N = V->Find("value");
            // The lower bound is a subtraction because C++ reads -2147483648 as a minus applied to
            // 2147483648, which does not fit a 32-bit int.
            const auto Value = N ? N->AsInteger(-2147483647 - 1, 2147483647) : std::nullopt;
            if (!Value)
                return Fail("\"value\" is not a 32-bit whole number");
            E.Value = static_cast<std::int32_t>(*Value);
            break;
        }
        case MainUnit::TSessionAction::Solution: {
            const Json::TJsonValue* M = V->Find("message");
            if (M == nullptr || M->Kind != Json::TJsonValue::TKind::String)
                return Fail("\"message\" is not a string");
            E.Message = M->Text;
            break;
        }
        default:
            break;
        }
        // Updated only after the tick check, so a stop is judged with the timer still running, as
        // the ticks leading up to it were.
        Running = MainUnit::TimerRunsAfter(E.Action, Running);
        Session.Events.push_back(std::move(E));
    }
    // Reached when the text is empty or holds only blank lines. A header without events is a valid
    // session with an empty list.
    if (!HaveHeader) {
        Error = "empty: no session header";
        return std::nullopt;
    }
    return Session;
}

} // namespace Headless::Formats
