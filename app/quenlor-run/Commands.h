#pragma once

namespace MainUnit {

// The runner's entry: parses, runs, prints; gives the exit status.
int RunMain(int Argc, char** Argv);

} // namespace MainUnit
