#pragma once

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace Quenlor {

// Rounds to the nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
// Not-a-number gives 0 and values beyond the 64-bit range give its nearer limit, so every
// argument has a defined result.
inline std::int64_t Round(long double X) {
    if (std::isnan(X))
        return 0;
    if (X >= 0x1p63L)
        return std::numeric_limits<std::int64_t>::max();
    if (X < -0x1p63L)
        return std::numeric_limits<std::int64_t>::min();
    // The default rounding mode rounds halves to even; llrint uses it without the cost of
    // saving and restoring the floating-point environment.
    return static_cast<std::int64_t>(std::llrint(X));
}

// Sum + In * W with the product and the sum in 80-bit extended precision, stored as a double.
inline double AddProduct(double Sum, double In, double W) {
    return static_cast<double>(static_cast<long double>(Sum) +
                               static_cast<long double>(In) * static_cast<long double>(W));
}

// A + B on 32-bit signed integers wrapping modulo 2^32 (no undefined overflow).
inline std::int32_t WrapAdd(std::int32_t A, std::int32_t B) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(A) + static_cast<std::uint32_t>(B));
}

// A - B on 32-bit signed integers wrapping modulo 2^32.
inline std::int32_t WrapSub(std::int32_t A, std::int32_t B) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(A) - static_cast<std::uint32_t>(B));
}

} // namespace Quenlor
