#pragma once
// The mean and the standard deviation of a generation's scores, each correctly rounded from
// exact sums. Private to the library.

#include <cstdint>
#include <span>

namespace Quenlor::Detail {

struct TMoments {
    double Mean = 0.0;
    double Spread = 0.0;
};

// The mean of Scores (at least one, none not-a-number, fewer than 2^32), correctly rounded
// (halves to even), and the population's standard deviation, sqrt(sum (x - mean)^2 / N) with the
// exact mean, correctly rounded: the same bits for any order of the scores and any floating-point
// settings, and so a mean never outside [lowest, highest]. With infinite scores the mean is the
// infinity of their sign, or not-a-number when both signs occur, and the spread not-a-number.
TMoments ExactMoments(std::span<const double> Scores);

} // namespace Quenlor::Detail
