#pragma once

#include "Run.h"
#include "RunCounts.h"
#include "Sweep.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// Many runs with consecutive seeds, in every cell of a sweep, on all cores.
namespace MainUnit {

// What a study runs.
struct TStudySettings {
    TRunSettings Base; // colours, options, settings and tick limit of every run (its seed unused)
    std::uint64_t Runs = 0;     // the number of seeds, each run in every cell
    std::uint32_t SeedFrom = 1; // the seeds SeedFrom, SeedFrom + 1, ...
    unsigned Jobs = 1;          // worker threads
    TSweepGrid Grid = {};       // the cells; without axes one cell, Base as it is
};

// One run of a study: the cell it ran in and its outcome.
struct TStudyRun {
    std::size_t Cell = 0;
    TRunResult Result;
};

// Runs every seed in every cell and gives each run to Each in seed-major order (seed SeedFrom in
// cells 0, 1, ..., then the next seed: SweepUnitAt), one call at a time (from any of the study's
// threads), as soon as every earlier run is done; the runs and their order do not depend on
// Jobs. Only a window of runs a few times Jobs wide is held at once. Progress, when given, is
// called now and then from the calling thread with the runs done, of Runs x cells. Gives the
// counts of each cell, indexed by cell.
std::vector<TRunCounts> RunStudy(const TStudySettings& Settings,
                                 const std::function<void(const TStudyRun&)>& Each = {},
                                 const std::function<void(std::uint64_t Done)>& Progress = {});

} // namespace MainUnit
