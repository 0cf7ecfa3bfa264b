#pragma once

#include <cstdio>

namespace Headless::Runs {
struct TSelfTestFault;
} // namespace Headless::Runs

namespace App {

// The runner's entry: parses, runs, prints; gives the exit status.
int RunMain(int Argc, char** Argv);

// quenlor-run --self-test, writing to Out: 0 when every family's digest is the recorded one, 1
// when one differs. Fault is planted by tests only.
int SelfTestMain(std::FILE* Out, const Headless::Runs::TSelfTestFault& Fault);

} // namespace App
