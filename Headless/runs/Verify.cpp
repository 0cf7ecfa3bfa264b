#include "runs/Verify.h"

#include "files/InputFile.h"
#include "formats/CycleSettingsJson.h"
#include "formats/FileKind.h"
#include "formats/JsonColors.h"
#include "formats/Trace.h"
#include "formats/WrittenBy.h"
#include "runs/Run.h"
#include "json/JsonReader.h"

#include <algorithm>

#include <deque>
#include <string_view>

namespace Headless::Runs {

namespace {

// Far more values than a trace header holds.
constexpr std::size_t MostHeaderValues = 256;

// Reads the seed and options from the first line of a trace, and the build that wrote it.
bool SettingsFromHeader(std::string_view Line, TRunSettings& Config,
                        std::optional<std::string>& WrittenBy, std::string& Error) {
    std::string JsonError;
    const auto V = Json::ParseJson(Line, JsonError, Json::TJsonLimits{MostHeaderValues});
    if (!V || V->Kind != Json::TJsonValue::TKind::Object) {
        Error = "line 1 is not a trace header: " + (V ? std::string("not an object") : JsonError);
        return false;
    }
    if (const Json::TJsonValue* Format = V->Find("format")) {
        if (Format->Kind != Json::TJsonValue::TKind::String ||
            Format->Text != Formats::TraceFormat) {
            Error = "line 1 is not a trace header (format is not \"quenlor-trace\")";
            return false;
        }
        const Json::TJsonValue* Version = V->Find("version");
        const auto N = Version ? Version->AsInteger(2, Formats::TraceFormatVersion) : std::nullopt;
        if (!N) {
            Error = "unsupported trace version (this program reads versions 1 to " +
                    std::to_string(Formats::TraceFormatVersion) + ")";
            return false;
        }
        // Each trace is re-run in its own version, so that what a user holds keeps verifying.
        Config.TraceVersion = static_cast<std::int32_t>(*N);
        // The build is named for the reader, never compared: the re-run names the same one.
        if (const Json::TJsonValue* By = V->Find(Formats::WrittenByMember); By != nullptr) {
            if (By->Kind != Json::TJsonValue::TKind::String) {
                Error =
                    "line 1: \"" + std::string(Formats::WrittenByMember) + "\" is not a version";
                return false;
            }
            WrittenBy = By->Text;
        }
    } else {
        Config.TraceVersion = 1; // written before traces named their format
    }
    if (V->Find("resumedFrom") != nullptr) {
        Error = "a trace of a resumed run cannot be re-run on its own (it needs the checkpoint)";
        return false;
    }
    const Json::TJsonValue* Seed = V->Find("seed");
    const auto S = Seed ? Seed->AsInteger(0, 4294967295) : std::nullopt;
    if (!S) {
        Error = "line 1 has no \"seed\" from 0 to 4294967295";
        return false;
    }
    Config.Seed = static_cast<std::uint32_t>(*S);
    const auto Colors = Formats::JsonColorNames(V->Find("colors"));
    if (!Colors) {
        Error = "line 1 has no \"colors\" with four colour names";
        return false;
    }
    Config.Colors = *Colors;
    const Json::TJsonValue* Every = V->Find("randomizeEvery");
    if (Every != nullptr && Every->Kind != Json::TJsonValue::TKind::Null) {
        const auto K = Every->AsInteger(1, 2147483647);
        if (!K) {
            Error = "line 1: \"randomizeEvery\" is neither null nor a whole number of at least 1";
            return false;
        }
        Config.RandomizeEvery = static_cast<std::int32_t>(*K);
    }
    for (const auto& [Key, Flag] :
         {std::pair<const char*, bool*>{"perfectOnly", &Config.PerfectOnly},
          std::pair<const char*, bool*>{"weights", &Config.Weights}}) {
        const Json::TJsonValue* B = V->Find(Key);
        if (B == nullptr || B->Kind != Json::TJsonValue::TKind::Bool) {
            Error = std::string("line 1 has no \"") + Key + "\" true or false";
            return false;
        }
        *Flag = B->Bool;
    }
    if (!Formats::ReadCycleSettings(*V, Config.Cycle, Error))
        return Error = "line 1: " + Error, false;
    Config.Trace = true;
    return true;
}

// The run again, one line at a time and only as far as the trace asks, as Run writes it.
class TRerun {
  public:
    TRerun(const TRunSettings& Config, std::optional<std::string> WrittenBy)
        : Config(Config), Options(this->Config), WrittenBy(std::move(WrittenBy)) {
        Cycle.emplace(Config.Seed, Config.Cycle);
        Cycle->ChosenColors = Config.Colors;
    }
    std::string Header() const {
        Formats::TTraceHeader Header = TraceHeaderOf(Config, std::nullopt);
        Header.WrittenBy = WrittenBy;
        std::string Line;
        Formats::AppendHeaderLine(Line, *Cycle, Header);
        return Line;
    }
    // Lines of the current tick are still to come.
    bool MidTick() const { return !Pending.empty(); }
    bool Finished() const { return Done && Pending.empty(); }
    // The re-run's next line; none after its last. EndHere: the trace ends the run at this
    // point, as a run does on reaching its tick limit.
    std::optional<std::string> Next(bool EndHere) {
        if (Pending.empty() && !Done) {
            if (EndHere && Config.TraceVersion >= 2)
                End(Formats::TEnd::TickLimit);
            else
                Tick();
        }
        if (Pending.empty())
            return std::nullopt;
        std::string Line = std::move(Pending.front());
        Pending.pop_front();
        return Line;
    }
    std::uint64_t Ticks() const { return Cycle->TickCount; }

  private:
    TRunSettings Config;
    TRunOptions Options;
    std::optional<std::string> WrittenBy;
    std::optional<MainUnit::TEvaluationCycle> Cycle;
    std::deque<std::string> Pending;
    bool Done = false;

    void End(Formats::TEnd Why) {
        Done = true;
        if (Config.TraceVersion < 2)
            return;
        Pending.emplace_back();
        Formats::AppendEndLine(Pending.back(), Why, Cycle->TickCount);
    }
    void Tick() {
        MainUnit::TTickReport Report;
        try {
            Report = Cycle->Tick(Options);
        } catch (const MainUnit::ECycleLimit&) {
            End(Formats::TEnd::GenerationLimit);
            return;
        }
        if (Report.TurnedOver) {
            Pending.emplace_back();
            Formats::AppendTurnoverLine(Pending.back(), *Cycle, Config.Weights);
        }
        Pending.emplace_back();
        Formats::AppendTickLine(Pending.back(), Cycle->TickCount, Report, *Cycle);
        if (Report.Stop != MainUnit::TStop::None) {
            Pending.emplace_back();
            Formats::AppendStopLine(Pending.back(), Report.Message);
            Done = true;
        }
    }
};

int Differs(std::FILE* Out, std::size_t Number, std::string_view Trace,
            const std::optional<std::string>& Rerun) {
    std::fprintf(Out, "line %zu differs:\n  trace: %.*s\n  rerun: %s\n", Number,
                 static_cast<int>(Trace.size()), Trace.data(),
                 Rerun ? Rerun->c_str() : "(no line)");
    return 1;
}

} // namespace

int VerifyTrace(const std::string& Path, std::FILE* Out, std::string& Error) {
    Files::TLineReader Reader(Path);
    if (!Reader.Open()) {
        Error = Reader.Error();
        return 2;
    }
    std::string_view Line;
    if (!Reader.Next(Line)) {
        Error = Reader.TooLong()         ? "line 1 is too long to be a trace header"
                : Reader.Error().empty() ? "the file is empty"
                                         : Reader.Error();
        return 2;
    }
    if (const std::string Wrong =
            Formats::WrongKindMessage(Formats::FileKindOf(Line), Formats::TFileKind::Trace);
        !Wrong.empty()) {
        Error = Wrong;
        return 2;
    }
    TRunSettings Config;
    std::optional<std::string> WrittenBy;
    if (!SettingsFromHeader(Line, Config, WrittenBy, Error))
        return 2;
    // Any line that a run of these settings writes is read, and no longer one: a trace with
    // every network's genes of the largest settings has lines of some 27 MB.
    Reader.SetMostLineBytes(std::max(Files::TLineReader::MostLineBytes,
                                     Formats::MostTraceLineBytes(Config.Cycle, Config.Weights)));

    // Both sides are compared as they come, so memory stays the same however long the trace,
    // and a trace that parts from the run fails at once, whatever tick it claims.
    TRerun Rerun(Config, std::move(WrittenBy));
    std::size_t Number = 1;
    if (const std::string Header = Rerun.Header(); Line != Header)
        return Differs(Out, Number, Line, Header);
    for (;;) {
        const bool Have = Reader.Next(Line);
        ++Number;
        if (!Have && Reader.TooLong()) {
            const std::string TooLong =
                "(a line of more than " + std::to_string(Reader.MostLine()) + " bytes)";
            return Differs(Out, Number, TooLong, Rerun.Next(false));
        }
        if (!Have && !Reader.Error().empty()) {
            Error = Reader.Error();
            return 2;
        }
        if (!Have) {
            if (Rerun.MidTick())
                return Differs(Out, Number, "(no line)", Rerun.Next(false));
            if (Config.TraceVersion >= 2 && !Rerun.Finished()) {
                std::fprintf(Out,
                             "line %zu: the trace ends early: it has no stop or end line after "
                             "tick %llu\n",
                             Number, static_cast<unsigned long long>(Rerun.Ticks()));
                return 1;
            }
            break;
        }
        const std::optional<std::string> Expected = Rerun.Next(Line.starts_with("{\"end\":"));
        if (!Expected || *Expected != Line)
            return Differs(Out, Number, Line, Expected);
    }
    std::fprintf(Out, "identical: all %zu lines match a re-run of seed %u%s\n", Number - 1,
                 *Config.Seed,
                 Config.TraceVersion >= 2
                     ? ""
                     : " (a trace of the earlier format, without an end line: whether it was "
                       "cut short at a line's end cannot be checked)");
    return 0;
}

} // namespace Headless::Runs
