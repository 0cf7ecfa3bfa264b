#pragma once

#include "MainUnit/Colors.h"
#include "MainUnit/EvaluationCycle.h"
#include "MainUnit/SessionObserver.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Headless::Formats {

inline constexpr std::string_view SessionFormat = "quenlor-session";
inline constexpr std::int64_t SessionVersion = 1;

// One line of a session: the action and the number of ticks completed when it took effect.
struct TSessionEvent {
    std::uint64_t Tick = 0;
    MainUnit::TSessionAction Action = MainUnit::TSessionAction::Start;
    std::int32_t Position = 0;
    MainUnit::TColor Color = MainUnit::clBlack;
    bool Checked = false;
    std::int32_t Value = 0;
    std::string Message;
    std::size_t Line = 0; // the line of the file it was read from, for messages
};

struct TSession {
    std::uint32_t Seed = 0;
    MainUnit::TCycleSettings Cycle;
    std::vector<TSessionEvent> Events;
};

// Writes a session as JSON Lines, one flushed line per event, so a crash loses nothing that
// was already done.
class TSessionRecorder {
  public:
    // Takes ownership of Stream and writes the header line with the run's seed and the cycle
    // settings that differ from the defaults.
    TSessionRecorder(std::FILE* Stream, std::uint32_t Seed,
                     const MainUnit::TCycleSettings& Cycle = {});
    TSessionRecorder(const TSessionRecorder&) = delete;
    TSessionRecorder& operator=(const TSessionRecorder&) = delete;
    ~TSessionRecorder();

    void Record(const TSessionEvent& Event);
    // False once a write has failed.
    bool Good() const { return Ok; }

  private:
    std::FILE* Stream;
    bool Ok = true;
    void WriteLine(const std::string& Line);
};

// The text of one event line (without its newline).
std::string SessionEventToJson(const TSessionEvent& Event);

// The most ticks a session of these settings can reach: the last before the generation count
// would pass its limit.
std::uint64_t MostSessionTicks(const MainUnit::TCycleSettings& Cycle);

// Reads a session; on any fault gives nothing and sets Error to the problem and its line. As in
// the window, ticks may pass only between a start and the next stop, solution or close.
std::optional<TSession> SessionFromJsonLines(std::string_view Text, std::string& Error);

// Options that a tick reads, passed on from another source and recorded whenever the value
// that a tick reads differs from the one recorded last.
class TRecordingOptions final : public MainUnit::ICycleOptions {
  public:
    TRecordingOptions(const MainUnit::ICycleOptions& Source,
                      const MainUnit::TEvaluationCycle& Cycle, TSessionRecorder& Recorder)
        : Source(Source), Cycle(Cycle), Recorder(Recorder) {}
    bool RandomizeColorsChecked() const override;
    std::int32_t RandomizeColorsInterval() const override;
    bool PerfectScoreChecked() const override;

  private:
    const MainUnit::ICycleOptions& Source;
    const MainUnit::TEvaluationCycle& Cycle;
    TSessionRecorder& Recorder;
    // What a replay assumes before the first record: the window's start-up values.
    mutable bool LastRandomize = false;
    mutable std::int32_t LastInterval = 10;
    mutable bool LastPerfect = false;
    void Note(MainUnit::TSessionAction Action, bool Checked, std::int32_t Value) const;
};

// A session file as an observer of the window: the recorder and the options it reads through.
// Takes ownership of Stream; the header line goes out at once.
std::unique_ptr<MainUnit::ISessionObserver> RecordSession(std::FILE* Stream,
                                                          const MainUnit::TEvaluationCycle& Cycle,
                                                          const MainUnit::ICycleOptions& Controls);

// Applies one event to a replayed cycle and its options, which start as the window's do.
void ApplySessionEvent(const TSessionEvent& Event, MainUnit::TEvaluationCycle& Cycle,
                       MainUnit::TFixedOptions& Options);

} // namespace Headless::Formats
