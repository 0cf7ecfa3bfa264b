#pragma once

#include "MainUnit/Colors.h"
#include "MainUnit/EvaluationCycle.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Headless::Formats {

inline constexpr std::string_view CheckpointFormat = "quenlor-checkpoint";
// Version 2 added the fingerprint of the networks and the random source; version 3 a digest of
// every member and the build that wrote it. Earlier versions still resume.
inline constexpr std::int64_t CheckpointVersion = 3;

// The trace version that a run resumed from a checkpoint of Version writes, so that it goes on
// from the trace that the program of the checkpoint's time wrote.
std::int32_t TraceVersionOfCheckpoint(std::int64_t Version);

// Everything the further course of a run depends on.
struct TCheckpoint {
    std::int64_t Version = CheckpointVersion; // the version read; always written as the newest
    std::uint32_t InitialSeed = 0;            // the seed the run started from, for reference
    std::uint32_t RandSeed = 0;               // the random source as it stands
    std::uint64_t Ticks = 0;
    std::int32_t Tag = 0;
    std::int32_t GenerationCount = 0;
    std::int32_t TotalFitness = 0;
    MainUnit::TColorQuad Colors{};
    std::optional<std::int32_t> RandomizeEvery;
    bool PerfectOnly = false;
    MainUnit::TCycleSettings Cycle;         // the settings the population was bred with
    std::vector<std::vector<double>> Genes; // per network, NumWeights each
    std::vector<std::int32_t> Fitness;      // per network
};

// The state of Cycle and the random source, with the run's options.
TCheckpoint CaptureCheckpoint(const MainUnit::TEvaluationCycle& Cycle,
                              std::optional<std::int32_t> RandomizeEvery, bool PerfectOnly);

// Puts a checkpoint's state into Cycle and the random source.
void RestoreCheckpoint(const TCheckpoint& Checkpoint, MainUnit::TEvaluationCycle& Cycle);

// The checkpoint as JSON text, independent of the locale; numbers read back exactly.
std::string CheckpointToJson(const TCheckpoint& Checkpoint);

// The fingerprint of a checkpoint's networks and random source, as Fingerprint gives it for
// the cycle that it restores.
std::uint64_t CheckpointFingerprint(const TCheckpoint& Checkpoint);

// A hash of every member that the run's further course or its report depends on (the counts,
// seeds, colours, options, settings and networks), so that damage and hand edits are caught. It
// is no signature: anybody can compute it for a file they made.
std::uint64_t CheckpointDigest(const TCheckpoint& Checkpoint);

// Reads a checkpoint; on any fault gives nothing and sets Error to the problem. The counts must
// agree with each other, a version 2 file's fingerprint and a version 3 file's digest with its
// contents, and no file may carry the members of a later version. The file is refused while it
// is read when it holds more than a checkpoint of its settings can, so memory stays a small
// multiple of the file's size.
std::optional<TCheckpoint> CheckpointFromJson(std::string_view Text, std::string& Error);

// Writes a checkpoint through a temporary file in the same folder renamed into place, so a
// good file is never replaced by a half-written one. False with Error set on failure.
bool SaveCheckpointFile(const std::string& Path, const TCheckpoint& Checkpoint, std::string& Error);

// Reads a checkpoint file; on failure gives nothing and sets Error.
std::optional<TCheckpoint> LoadCheckpointFile(const std::string& Path, std::string& Error);

} // namespace Headless::Formats
