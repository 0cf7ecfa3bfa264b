#pragma once

#include "runs/StudyStop.h"

#include <csignal>

// Ctrl-C and SIGTERM ask a study to stop, so that what is done is kept; a second one ends the
// program at once, as it would have without us.
namespace App {

class TStopOnSignal {
  public:
    // From now until destroyed, SIGINT and SIGTERM ask Stop to stop, with the signal as reason.
    explicit TStopOnSignal(Headless::Runs::TStudyStop& Stop);
    TStopOnSignal(const TStopOnSignal&) = delete;
    TStopOnSignal& operator=(const TStopOnSignal&) = delete;
    // Puts back the handlers that were there before.
    ~TStopOnSignal();

  private:
    struct sigaction OldInterrupt {};
    struct sigaction OldTerminate {};
};

} // namespace App
