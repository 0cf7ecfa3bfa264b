#pragma once

#include <cstdio>
#include <string>

namespace Headless::Runs {

// Re-runs the trace in File and writes to Out whether every line is the same. Gives 0 when
// it is, 1 when a line differs, 2 when the file cannot be used (Error says why).
int VerifyTrace(const std::string& Path, std::FILE* Out, std::string& Error);

} // namespace Headless::Runs
