#pragma once

#include <cstdio>

namespace MainUnit {

// The runner's entry: parses, runs, prints; gives the exit status.
int RunMain(int Argc, char** Argv);

struct TSelfTestFault;

// quenlor-run --self-test, writing to Out: 0 when every family's digest is the recorded one, 1
// when one differs. Fault is planted by tests only.
int SelfTestMain(std::FILE* Out, const TSelfTestFault& Fault);

} // namespace MainUnit
