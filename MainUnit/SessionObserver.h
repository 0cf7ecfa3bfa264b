#pragma once

#include "MainUnit/Colors.h"
#include "MainUnit/EvaluationCycle.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace MainUnit {

// What a user did that can change the course of a run, or what the run showed.
enum class TSessionAction {
    Color,            // a colour chosen from a menu: Position 1-4, Color
    RandomColors,     // "Random Colors" pressed
    RandomizeChecked, // "Randomize colors every" as a tick read it: Checked
    Interval,         // the interval as a tick read it: Value
    PerfectOnly,      // "Stop when all Chromosomes get perfect ONLY!" as a tick read it
    Start,            // the run switched on
    Stop,             // the run switched off by the user
    Solution,         // a tick ended the run with this Message
    Close,            // the window closed
};

// Whether the window's timer runs after Action, given whether it ran before: a start switches
// it on; a stop, a solution or closing the window switches it off; the rest leave it be. No
// tick runs while it is off.
constexpr bool TimerRunsAfter(TSessionAction Action, bool Running) {
    switch (Action) {
    case TSessionAction::Start:
        return true;
    case TSessionAction::Stop:
    case TSessionAction::Solution:
    case TSessionAction::Close:
        return false;
    default:
        return Running;
    }
}

// Sees a session as it happens: every action of the user that can change the course of the
// run, what the run showed, and every option a tick read. The window tells it; what it does
// with them (a session file, say) is its own affair.
class ISessionObserver {
  public:
    virtual ~ISessionObserver() = default;
    // The options each tick reads from now on, in place of the controls it was made with, so
    // that it sees every value a tick reads.
    virtual const ICycleOptions& Options() const = 0;
    // An action that took effect after the ticks the cycle has run so far.
    virtual void Observe(TSessionAction Action, std::int32_t Position, TColor Color,
                         const std::string& Message) = 0;
    // False once it cannot go on (a write failed); the window then drops it.
    virtual bool Good() const = 0;
};

// Makes an observer of a cycle whose options are read from Controls.
using TSessionObserverMaker = std::function<std::unique_ptr<ISessionObserver>(
    const TEvaluationCycle& Cycle, const ICycleOptions& Controls)>;

} // namespace MainUnit
