#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

namespace Quenlor {

class TNeuralNet;

/// The block of weights that a network's neurons view: counted references, released by the
/// last of the network and its neurons. Movable, never copied.
class TWeightBlock {
  public:
    /// No block.
    TWeightBlock() noexcept = default;
    /// Size doubles of 0.0.
    explicit TWeightBlock(std::size_t Size);
    TWeightBlock(const TWeightBlock&) = delete;
    TWeightBlock& operator=(const TWeightBlock&) = delete;
    /// Takes over Other's block.
    TWeightBlock(TWeightBlock&& Other) noexcept;
    /// Takes over Other's block.
    TWeightBlock& operator=(TWeightBlock&& Other) noexcept;
    /// Lets go of the block, freed when nothing views it any more.
    ~TWeightBlock();

    /// The first double, or null for no block.
    double* get() const noexcept { return Start; }

  private:
    friend class TWeights;
    static void Retain(double* Start) noexcept;
    static void Release(double* Start) noexcept;
    double* Start = nullptr;
};

/// A neuron's weights: a dynamic array of doubles that reads and writes like a std::vector.
/// A neuron built on its own owns its weights. The neurons of a network view one block of
/// weights in flat order, so that a network's weights lie together and copy out and in as one
/// piece; the block lives as long as a network or a neuron still views it. Such a neuron keeps
/// its weight count: giving it another throws EInvalidArgument and changes nothing. A copy
/// always owns its values.
class TWeights {
  public:
    /// No weights.
    TWeights() noexcept = default;
    /// Count weights of 0.0.
    explicit TWeights(std::size_t Count);
    /// A copy of Values.
    TWeights(std::initializer_list<double> Values);
    /// A copy of Values.
    TWeights(const std::vector<double>& Values);
    /// A copy of Values.
    explicit TWeights(std::span<const double> Values);
    /// A copy of Other's values.
    TWeights(const TWeights& Other);
    /// Takes over Other's own values, leaving it empty; a network's weights are copied.
    TWeights(TWeights&& Other);
    /// Copies Other's values in: into the same place when the counts agree.
    TWeights& operator=(const TWeights& Other);
    /// Takes over Other's own values when both own theirs; copies them otherwise.
    TWeights& operator=(TWeights&& Other);
    /// Copies Values in, as from another TWeights.
    TWeights& operator=(std::initializer_list<double> Values);
    /// Copies Values in, as from another TWeights.
    TWeights& operator=(const std::vector<double>& Values);
    /// Frees its own values, or lets go of the block it views.
    ~TWeights();

    /// The number of weights.
    std::size_t size() const noexcept { return Count; }
    /// True when there are no weights.
    bool empty() const noexcept { return Count == 0; }
    /// The first weight; the others follow it.
    double* data() noexcept { return Data; }
    /// The first weight; the others follow it.
    const double* data() const noexcept { return Data; }
    /// Weight I, unchecked.
    double& operator[](std::size_t I) noexcept { return Data[I]; }
    /// Weight I, unchecked.
    const double& operator[](std::size_t I) const noexcept { return Data[I]; }
    /// Weight I; std::out_of_range when I is not below size().
    double& at(std::size_t I);
    /// Weight I; std::out_of_range when I is not below size().
    const double& at(std::size_t I) const;
    /// The first weight, for iteration.
    double* begin() noexcept { return Data; }
    /// Past the last weight.
    double* end() noexcept { return Data + Count; }
    /// The first weight, for iteration.
    const double* begin() const noexcept { return Data; }
    /// Past the last weight.
    const double* end() const noexcept { return Data + Count; }
    /// The first weight (the threshold); there must be one.
    double& front() noexcept { return Data[0]; }
    /// The first weight (the threshold); there must be one.
    const double& front() const noexcept { return Data[0]; }
    /// The last weight; there must be one.
    double& back() noexcept { return Data[Count - 1]; }
    /// The last weight; there must be one.
    const double& back() const noexcept { return Data[Count - 1]; }
    /// Count weights: new ones are Value. A network's neuron refuses another count.
    void resize(std::size_t NewCount, double Value = 0.0);

    /// The weights as a span, to read or write in place.
    operator std::span<double>() noexcept { return {Data, Count}; }
    /// The weights as a span, to read.
    operator std::span<const double>() const noexcept { return {Data, Count}; }
    /// A copy of the values.
    operator std::vector<double>() const { return {begin(), end()}; }

    /// The same count and the same values in order (0.0 and -0.0 count as equal).
    friend bool operator==(const TWeights& A, const TWeights& B) noexcept;

  private:
    friend class TNeuralNet;
    // Moves the values to Block.get() + At, sharing the block.
    void MoveIntoBlock(const TWeightBlock& Block, std::uint32_t At) noexcept;
    void Assign(const double* Values, std::size_t NewCount);
    // Frees its own values, or lets go of the block it views.
    void Free() noexcept;
    bool OwnsValues() const noexcept { return BlockOffset == NotInBlock; }

    static constexpr std::uint32_t NotInBlock = UINT32_MAX;
    double* Data = nullptr;
    std::uint32_t Count = 0;
    // Where Data sits in the block viewed, or NotInBlock when the values are this object's own
    // (from new[]). Kept as an index, not a pointer to the block, so that a network's neurons
    // stay as small as they can: a population's neurons should fit the first-level cache.
    std::uint32_t BlockOffset = NotInBlock;
};

} // namespace Quenlor
