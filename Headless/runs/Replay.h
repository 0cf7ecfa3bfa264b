#pragma once

#include <cstdio>
#include <string>

namespace MainUnit {

// Replays the recorded session in File, writing its stops and a summary to Out. Gives 0,
// 1 when a recorded stop differs from the replayed one (also when the replay stops where the
// session ticks on without a start), 2 when the file cannot be used.
int ReplaySession(const std::string& Path, std::FILE* Out, std::string& Error);

} // namespace MainUnit
