#pragma once

#include <Quenlor/Extended.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace Quenlor {

// Every sum, product and rounding is specified in 80-bit extended precision (Extended.h): the
// x87 computes it where long double is its format, integers do elsewhere.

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

/// Round for an extended number of either kind.
inline std::int64_t Round(TNativeExtended X) {
    return Round(X.Long());
}
/// Round for an extended number of either kind.
inline std::int64_t Round(const TSoftExtended& X) {
    return X.RoundToInteger();
}

/// Round(Draw * N) for the real draw Draw = Seed * 2^-32, worked out in integers: Seed * N is
/// exact in 64 bits and so is its rounding, halves to even. Breeding rounds such a product for
/// every pick, and integers spare it the trip through the extended registers.
inline std::int64_t RoundDrawTimes(std::uint32_t Seed, std::int32_t N) {
    const std::int64_t Product = static_cast<std::int64_t>(Seed) * N; // |Product| < 2^63
    std::int64_t Whole = Product >> 32;                               // floor, also below 0
    const auto Fraction = static_cast<std::uint32_t>(Product);        // Product - Whole * 2^32
    // Added, not branched on: whether the fraction is above one half is a coin toss.
    Whole += static_cast<std::int64_t>((Fraction > 0x80000000u) |
                                       ((Fraction == 0x80000000u) & ((Whole & 1) != 0)));
    return Whole;
}

/// Sum + In * W with the product and the sum in 80-bit extended precision, stored as a double.
inline double AddProduct(double Sum, double In, double W) {
    return TExtended::AddProduct(Sum, In, W);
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
