#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

namespace Quenlor {

class TNeuralNet;

/// A neuron's weights: a dynamic array of doubles that reads and writes like a std::vector.
/// A neuron built on its own owns its weights. The neurons of a network are views into one
/// block that the network owns, its weights in flat order, so that a network's weights lie
/// together and copy out and in as one piece; such a neuron keeps its weight count: giving it
/// another throws EInvalidArgument and changes nothing. A copy always owns its values.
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
    double* begin() noexcept { return Data; }
    double* end() noexcept { return Data + Count; }
    const double* begin() const noexcept { return Data; }
    const double* end() const noexcept { return Data + Count; }
    double& front() noexcept { return Data[0]; }
    const double& front() const noexcept { return Data[0]; }
    double& back() noexcept { return Data[Count - 1]; }
    const double& back() const noexcept { return Data[Count - 1]; }
    /// Count weights: new ones are Value. A network's neuron refuses another count.
    void resize(std::size_t NewCount, double Value = 0.0);

    operator std::span<double>() noexcept { return {Data, Count}; }
    operator std::span<const double>() const noexcept { return {Data, Count}; }
    /// A copy of the values.
    operator std::vector<double>() const { return {begin(), end()}; }

    /// The same count and the same values in order (0.0 and -0.0 count as equal).
    friend bool operator==(const TWeights& A, const TWeights& B) noexcept;

  private:
    friend class TNeuralNet;
    // Moves the values to At, which the caller keeps for as long as these weights live.
    void Lodge(double* At) noexcept;
    void Assign(const double* Values, std::size_t NewCount);

    double* Data = nullptr;
    std::uint32_t Count = 0;
    bool Own = true;
};

} // namespace Quenlor
