#pragma once

#include "runs/Run.h"
#include "runs/RunCounts.h"
#include "runs/StudyStop.h"
#include "runs/Sweep.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Many runs with consecutive seeds, in every cell of a sweep, on all cores.
namespace Headless::Runs {

// What a study runs.
struct TStudySettings {
    TRunSettings Base; // colours, options, settings and tick limit of every run (its seed unused)
    std::uint64_t Runs = 0;           // the number of seeds, each run in every cell
    std::uint32_t SeedFrom = 1;       // the seeds SeedFrom, SeedFrom + 1, ...
    unsigned Jobs = 1;                // worker threads (at most one per run)
    TSweepGrid Grid = {};             // the cells; without axes one cell, Base as it is
    const TStudyStop* Stop = nullptr; // when given, asking it to stop ends the study early
};

// One run of a study: the cell it ran in and its outcome.
struct TStudyRun {
    std::size_t Cell = 0;
    TRunResult Result;
};

// What a study did: the counts of each cell, indexed by cell, over the seeds handed on.
struct TStudyOutcome {
    std::vector<TRunCounts> Cells;
    std::uint64_t Seeds = 0; // the seeds SeedFrom to SeedFrom + Seeds - 1, in every cell
    bool Stopped = false;    // stopped by Settings.Stop before its last seed
};

// Runs every seed in every cell and gives each run to Each in seed-major order (seed SeedFrom in
// cells 0, 1, ..., then the next seed: SweepUnitAt), one call at a time (from any of the study's
// threads). A seed's runs are handed on together, once all of its cells and every earlier seed
// are done; the runs and their order do not depend on Jobs. Only a window of runs a few times
// Jobs wide (and at least one seed's cells) is held at once. Progress, when given, is called now
// and then from the calling thread with the runs handed on, of Runs x cells.
//
// When Settings.Stop is asked to stop, the runs under way are dropped, the seeds already whole
// and next in order are still handed on, and the study returns with Stopped set: it hands on
// every cell of a seed or none, so that a study going on from SeedFrom + Seeds repeats no run.
// Every thread has ended when it returns, also when Each throws (which is then rethrown).
TStudyOutcome RunStudy(const TStudySettings& Settings,
                       const std::function<void(const TStudyRun&)>& Each = {},
                       const std::function<void(std::uint64_t Done)>& Progress = {});

// The worker threads a study of Units runs gets for Jobs asked: no more than the runs, nor than
// Cores (the processors this process may use; 0 when unknown counts as no bound); at least 1.
unsigned StudyWorkers(unsigned Jobs, std::uint64_t Units, unsigned Cores);

// The processors this process may run on (its affinity mask), at least 1.
unsigned AvailableCores();

// About the most bytes one run of Settings holds at once: its population of networks and
// chromosomes, the generation bred beside them, and their fixed parts.
std::uint64_t StudyRunBytes(const MainUnit::TCycleSettings& Settings);

// About the most bytes a study of Settings holds with Workers workers: the program itself, and
// per worker its thread's stack and the largest run of any cell.
std::uint64_t StudyMemoryBytes(const TStudySettings& Settings, unsigned Workers);

// Why a study of Settings cannot start: each worker holds a population, and one that cannot
// have the memory is refused before it starts, not ended by the allocator part of the way
// through. Empty when it may start. The message names the settings as Jobs, Population and
// Hidden name them (the runner's options, the module's arguments).
std::string StudyMemoryRefusal(const TStudySettings& Settings, std::string_view Jobs,
                               std::string_view Population, std::string_view Hidden);

} // namespace Headless::Runs
