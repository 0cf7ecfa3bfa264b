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
// (halves to even): the same bits for any order of the scores and any floating-point settings,
// and so never outside [lowest, highest]. With infinite scores it is the infinity of their sign,
// or not-a-number when both signs occur.
double ExactMean(std::span<const double> Scores);

// ExactMean, and the population's standard deviation, sqrt(sum (x - mean)^2 / N) with the exact
// mean, correctly rounded; not-a-number when a score is infinite.
TMoments ExactMoments(std::span<const double> Scores);

} // namespace Quenlor::Detail
