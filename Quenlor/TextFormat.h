#pragma once

#include "TextReader.h"

#include <Quenlor/NeuralNet.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// What the network and population formats share: their first lines, their shapes, their weights,
// what a shape costs in memory, and reading and writing the files themselves.
namespace Quenlor::Detail {

inline constexpr std::string_view NetworkHeader = "quenlor-network";
inline constexpr std::string_view PopulationHeader = "quenlor-population";
inline constexpr std::int64_t FormatVersion = 1;
// A population file with the scores of the generation it holds.
inline constexpr std::int64_t ScoredPopulationVersion = 2;
// A population file with the record of its evolution and its hall of fame.
inline constexpr std::int64_t RecordedPopulationVersion = 3;
inline constexpr std::int64_t MaxLayers = 1024;

// A * B for counts of at least 0, the largest count when that would pass it.
std::int64_t Times(std::int64_t A, std::int64_t B);

struct TShape {
    std::int32_t NumInputs = 0;
    std::vector<std::int32_t> LayerSizes;
    bool BinaryOutput = true;
    std::int64_t NumWeights = 0;
};

// The file's first line: its kind and format version, at most Newest.
std::int64_t ReadHeader(TReader& In, std::string_view Kind, std::int64_t Newest = FormatVersion);
// The shape's lines, each layer of at least MinSize neurons.
TShape ReadShape(TReader& In, std::int64_t MinSize);

// At least what a population of Members members of Shape holds once read: per member its genes
// and its Fitness, without what the allocator adds. Exact in 64 bits for any shape and count a
// file can declare.
std::uint64_t LeastPopulationBytes(const TShape& Shape, std::int64_t Members);
// Refuses, before anything is built, what cannot fit the memory this process can have beside
// the text it is read from (Needed counts both; What names it): the allocator would otherwise
// end the reading part of the way through, or the process.
void RequireMemory(TReader& In, std::uint64_t Needed, const std::string& What);
// At least what a network of Shape holds once built: its weights and its neurons.
std::uint64_t LeastNetworkBytes(const TShape& Shape);

// Weights named from First on in messages.
void ReadWeights(TReader& In, std::span<double> Weights, const std::string& Whose,
                 std::size_t First = 0);
void WriteNumber(std::string& Out, double Value);
void WriteShape(std::string& Out, std::int32_t NumInputs, std::span<const std::int32_t> LayerSizes,
                bool BinaryOutput);
void WriteShape(std::string& Out, const TNeuralNet& Net);
// Writes Weights, a line per Line values; refuses what could not be read back.
void WriteWeights(std::string& Out, std::span<const double> Weights, std::size_t PerLine,
                  const std::string& Whose);

// The whole regular file at Path; throws EFileError naming it and the reason.
std::string ReadFile(const std::string& Path);
// Puts Text in place at Path; throws EFileError naming it and the reason.
void WriteFile(const std::string& Path, const std::string& Text);

} // namespace Quenlor::Detail
