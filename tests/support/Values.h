#pragma once

#include <Quenlor/NeuralNet.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

// Views of values that tests compare whole.

// The bits of X: two doubles compared by their bits tell -0 from +0 and one NaN from another.
inline std::uint64_t Bits(double X) {
    return std::bit_cast<std::uint64_t>(X);
}

// A network's weights in order.
inline std::vector<double> WeightsOf(const Quenlor::TNeuralNet& Net) {
    std::vector<double> W(static_cast<std::size_t>(Net.GetNumberOfWeights()));
    Net.GetWeights(W);
    return W;
}
