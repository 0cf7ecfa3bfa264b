#pragma once

#include "runs/Run.h"
#include "runs/Sweep.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The command line of quenlor-run.
namespace App {

// What the command line asks for.
struct TRunConfig {
    Headless::Runs::TRunSettings Run;
    std::string ResumePath; // continue from this checkpoint instead of a new population
    std::string VerifyPath; // re-run this trace and compare
    std::string ReplayPath; // reproduce this recorded window session
    // A study: many runs with consecutive seeds.
    std::optional<std::uint64_t> StudyRuns;
    std::optional<unsigned> Jobs;          // worker threads; default: all cores
    std::optional<std::uint32_t> SeedFrom; // the first seed; default 1
    std::string CsvPath;                   // one row per run
    std::string PlotPath;                  // the SVG picture of the study or sweep
    std::vector<std::string> Vary;         // the --vary texts, in the order given
    Headless::Runs::TSweepGrid Grid;       // their cells; one cell without --vary
    std::vector<std::string> ReportPaths;  // CSV files of a study to report on
    bool SelfTest = false;                 // compare the self-test's digests with the recorded
    bool PrintDigests = false;             // print the self-test's digests as this machine gives
};

// Reads the command line (without the program name). Gives an error text on bad input.
struct TRunArgs {
    TRunConfig Config;
    bool Help = false;
    bool Version = false;
    std::string Error;
};
TRunArgs ParseRunArgs(std::span<const std::string_view> Args);

// The names of every option, in the order of the usage.
std::vector<std::string_view> RunOptionNames();

// The text of --help.
std::string RunUsage();

} // namespace App
