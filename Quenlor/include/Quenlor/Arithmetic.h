#pragma once

/// \file
/// Rounding to whole numbers, wrapping integer sums and the constants of 64 significant bits
/// that the library's arithmetic is stated with.

#include <cmath>
#include <cstdint>
#include <limits>

namespace Quenlor {

/// The number Significand * 2^Exponent, for constants of 64 significant bits that a literal of
/// another long double would round differently.
struct TExtendedConstant {
    /// The significant bits.
    std::uint64_t Significand;
    /// The power of two they are scaled by.
    std::int32_t Exponent;

    /// The value as a long double: exact where long double has 64 significant bits or more.
    constexpr operator long double() const {
        long double Value = static_cast<long double>(Significand);
        for (std::int32_t E = Exponent; E > 0; --E)
            Value *= 2;
        for (std::int32_t E = Exponent; E < 0; ++E)
            Value /= 2;
        return Value;
    }
};

/// Rounds to the nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
/// Not-a-number gives 0 and values beyond the 64-bit range give its nearer limit, so every
/// argument has a defined result. Exact for a long double of any format.
inline std::int64_t Round(long double X) {
    if (std::isnan(X))
        return 0;
    // 2^63 - 1/2 is the first value that rounds out of range (to 2^63, halves to even).
    if (X >= 0x1p63L - 0.5L)
        return std::numeric_limits<std::int64_t>::max();
    if (X < -0x1p63L)
        return std::numeric_limits<std::int64_t>::min();
    // The truncation and the fraction it leaves are exact in any rounding mode, so the result
    // does not hang on the mode a caller may have set (the rounding instructions do).
    const auto Whole = static_cast<std::int64_t>(X);
    const long double Fraction = X - static_cast<long double>(Whole);
    if (Fraction > 0.5L || (Fraction == 0.5L && (Whole & 1) != 0))
        return Whole + 1;
    if (Fraction < -0.5L || (Fraction == -0.5L && (Whole & 1) != 0))
        return Whole - 1;
    return Whole;
}

/// A + B on 32-bit signed integers wrapping modulo 2^32 (no undefined overflow).
inline std::int32_t WrapAdd(std::int32_t A, std::int32_t B) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(A) + static_cast<std::uint32_t>(B));
}

/// A - B on 32-bit signed integers wrapping modulo 2^32.
inline std::int32_t WrapSub(std::int32_t A, std::int32_t B) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(A) - static_cast<std::uint32_t>(B));
}

} // namespace Quenlor
