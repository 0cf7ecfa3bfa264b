#pragma once

#include "runs/Run.h"

#include <cstdio>
#include <string>

namespace Headless::Runs {

// Replays the recorded session in File, writing its stops and a summary to Out. Gives 0,
// 1 when a recorded stop differs from the replayed one (also when the replay stops where the
// session ticks on without a start), 2 when the file cannot be used. Progress, when given, is told
// of the ticks replayed, of the session's last, every 65536 ticks.
int ReplaySession(const std::string& Path, std::FILE* Out, std::string& Error,
                  const TTickProgress& Progress = {});

} // namespace Headless::Runs
