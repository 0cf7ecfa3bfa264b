#pragma once

// Numbers of 64 significant bits (the x87 extended format), in which the library takes its
// sums, products and quotients before storing them as doubles. Where long double is that format
// the hardware computes them; elsewhere integers do, bit for bit the same. Private to the library
// and the programs built with it here: the arithmetic follows the caller's rounding settings, so
// only code that runs inside the library's settings may use it.

#include <Quenlor/Arithmetic.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

namespace Quenlor::Detail {

// True where long double is the x87 extended format, whose arithmetic is the library's.
inline constexpr bool NativeExtended = std::numeric_limits<long double>::radix == 2 &&
                                       std::numeric_limits<long double>::digits == 64 &&
                                       std::numeric_limits<long double>::max_exponent == 16384 &&
                                       std::numeric_limits<long double>::min_exponent == -16381;

// An extended number as the x87 lays it out in memory: the significand with its explicit top
// bit, then the sign and the biased exponent (0x7FFF: infinity or not-a-number).
struct TExtendedBits {
    // The 64 significant bits, the top one included (clear only for 0 and subnormals).
    std::uint64_t Significand = 0;
    // The sign (bit 15) and the exponent plus 16383 (bits 0 to 14).
    std::uint16_t SignAndExponent = 0;
    // The same bits.
    friend constexpr bool operator==(const TExtendedBits&, const TExtendedBits&) = default;
};

// The extended arithmetic in integers, on every machine: what the x87 gives with its
// exceptions masked and rounding to the nearest, halves to even.
class TSoftExtended {
  public:
    // +0.
    constexpr TSoftExtended() = default;
    // X exactly.
    explicit constexpr TSoftExtended(double X) {
        const auto Bits = std::bit_cast<std::uint64_t>(X);
        Negative = (Bits >> 63) != 0;
        const auto Field = static_cast<std::int32_t>((Bits >> 52) & 0x7FF);
        const std::uint64_t Fraction = Bits & FractionMask;
        if (Field == 0x7FF) {
            // Loading a signalling not-a-number makes it quiet.
            Kind = Fraction == 0 ? EKind::Infinite : EKind::NaN;
            Significand = Fraction == 0 ? TopBit : TopBit | QuietBit | (Fraction << 11);
            return;
        }
        if (Field == 0) {
            if (Fraction == 0)
                return;
            // Subnormal doubles are normal here.
            const int Shift = std::countl_zero(Fraction);
            Kind = EKind::Finite;
            Significand = Fraction << Shift;
            Exponent = -1074 - Shift;
            return;
        }
        Kind = EKind::Finite;
        Significand = TopBit | (Fraction << 11);
        Exponent = Field - 1075 - 11;
    }
    // C exactly.
    explicit constexpr TSoftExtended(TExtendedConstant C) {
        *this = FromUnsigned(C.Significand);
        Exponent += C.Exponent;
    }
    // The number laid out as B; a signalling not-a-number is made quiet, an unnormal (top bit
    // clear above exponent 0) taken for the value of its bits.
    static constexpr TSoftExtended FromBits(TExtendedBits B) {
        const std::int32_t Field = B.SignAndExponent & 0x7FFF;
        TSoftExtended R;
        if (Field == 0x7FFF) {
            R.Kind = (B.Significand << 1) == 0 ? EKind::Infinite : EKind::NaN;
            R.Significand = R.Kind == EKind::NaN ? B.Significand | TopBit | QuietBit : TopBit;
        } else {
            R = FromUnsigned(B.Significand);
            if (R.Kind == EKind::Finite)
                R.Exponent += (Field == 0 ? 1 : Field) - 16383 - 63;
        }
        R.Negative = (B.SignAndExponent >> 15) != 0;
        return R;
    }
    // N exactly.
    static constexpr TSoftExtended FromInteger(std::int64_t N) {
        TSoftExtended R =
            FromUnsigned(N < 0 ? 0 - static_cast<std::uint64_t>(N) : static_cast<std::uint64_t>(N));
        R.Negative = N < 0;
        return R;
    }
    // N exactly.
    static constexpr TSoftExtended FromUnsigned(std::uint64_t N) {
        TSoftExtended R;
        if (N == 0)
            return R;
        const int Shift = std::countl_zero(N);
        R.Kind = EKind::Finite;
        R.Significand = N << Shift;
        R.Exponent = -Shift;
        return R;
    }

    // The sum, rounded to 64 bits.
    friend constexpr TSoftExtended operator+(const TSoftExtended& A, const TSoftExtended& B) {
        return Add(A, B, B.Negative);
    }
    // The difference, rounded to 64 bits.
    friend constexpr TSoftExtended operator-(const TSoftExtended& A, const TSoftExtended& B) {
        return Add(A, B, !B.Negative);
    }
    // The product, rounded to 64 bits.
    friend constexpr TSoftExtended operator*(const TSoftExtended& A, const TSoftExtended& B) {
        const bool Negative = A.Negative != B.Negative;
        if (A.Kind == EKind::NaN || B.Kind == EKind::NaN)
            return EitherNaN(A, B);
        if (A.Kind == EKind::Infinite || B.Kind == EKind::Infinite) {
            if (A.Kind == EKind::Zero || B.Kind == EKind::Zero)
                return Indefinite();
            return Special(EKind::Infinite, Negative);
        }
        if (A.Kind == EKind::Zero || B.Kind == EKind::Zero)
            return Special(EKind::Zero, Negative);
        return Rounded(Negative, A.Exponent + B.Exponent,
                       static_cast<unsigned __int128>(A.Significand) * B.Significand);
    }
    // The quotient, rounded to 64 bits.
    friend constexpr TSoftExtended operator/(const TSoftExtended& A, const TSoftExtended& B) {
        const bool Negative = A.Negative != B.Negative;
        if (A.Kind == EKind::NaN || B.Kind == EKind::NaN)
            return EitherNaN(A, B);
        if (A.Kind == B.Kind && (A.Kind == EKind::Infinite || A.Kind == EKind::Zero))
            return Indefinite();
        if (A.Kind == EKind::Infinite || B.Kind == EKind::Zero)
            return Special(EKind::Infinite, Negative);
        if (A.Kind == EKind::Zero || B.Kind == EKind::Infinite)
            return Special(EKind::Zero, Negative);
        // Two rounds of 64 quotient bits: the first is 64 or 65 bits long, so the pair holds
        // enough below the 64 kept for the rounding, and what remains only says "more".
        using U128 = unsigned __int128;
        const U128 First = (static_cast<U128>(A.Significand) << 64) / B.Significand;
        const auto Rest =
            static_cast<std::uint64_t>((static_cast<U128>(A.Significand) << 64) % B.Significand);
        const U128 Second = (static_cast<U128>(Rest) << 64) / B.Significand;
        const bool Inexact = (static_cast<U128>(Rest) << 64) % B.Significand != 0;
        const U128 Quotient = (First << 62) | (Second >> 2) | ((Second & 3) != 0 || Inexact);
        return Rounded(Negative, A.Exponent - B.Exponent - 126, Quotient);
    }

    // The nearest double, halves to even (overflowing to infinity, gradually underflowing).
    constexpr double ToDouble() const {
        const std::uint64_t Sign = static_cast<std::uint64_t>(Negative) << 63;
        if (Kind == EKind::Zero)
            return std::bit_cast<double>(Sign);
        if (Kind != EKind::Finite) {
            // A not-a-number keeps its sign and the top of its payload.
            const std::uint64_t Fraction =
                Kind == EKind::NaN ? (Significand >> 11) & FractionMask : 0;
            return std::bit_cast<double>(Sign | 0x7FF0000000000000u | Fraction);
        }
        // The place of the last bit kept: 53 bits, or fewer below the normal doubles.
        std::int32_t Last = Exponent + 11;
        if (Last < -1074)
            Last = -1074;
        const std::int32_t Shift = Last - Exponent;
        std::uint64_t Kept = Shift >= 64 ? 0 : Significand >> Shift;
        Kept += RoundsUp(Significand, Shift, Kept);
        if (Kept == 0)
            return std::bit_cast<double>(Sign);
        if (Kept >> 53 != 0) { // rounded up to the next power of two
            Kept >>= 1;
            ++Last;
        }
        // A subnormal, or the smallest normal reached by rounding: the fraction field alone.
        if (Kept >> 52 == 0)
            return std::bit_cast<double>(Sign | Kept);
        const std::int32_t Field = Last + 1075;
        if (Field >= 0x7FF)
            return std::bit_cast<double>(Sign | 0x7FF0000000000000u);
        return std::bit_cast<double>(Sign | (static_cast<std::uint64_t>(Field) << 52) |
                                     (Kept & FractionMask));
    }

    // The number as the x87 lays it out.
    constexpr TExtendedBits Bits() const {
        TExtendedBits B;
        std::int32_t Field = 0;
        if (Kind == EKind::Finite) {
            Field = Exponent + 63 + 16383;
            B.Significand = Significand;
            if (Field <= 0) { // subnormal: exact, rounding kept it on the grid
                B.Significand = Significand >> (1 - Field);
                Field = 0;
            }
        } else if (Kind != EKind::Zero) {
            Field = 0x7FFF;
            B.Significand = Significand;
        }
        B.SignAndExponent = static_cast<std::uint16_t>((Negative ? 0x8000 : 0) | Field);
        return B;
    }

    // The nearest integer, halves to even; not-a-number gives 0 and values beyond the 64-bit
    // range the nearer limit.
    constexpr std::int64_t RoundToInteger() const {
        if (Kind == EKind::NaN)
            return 0;
        if (Kind == EKind::Zero)
            return 0;
        // At least 2^63 in magnitude: the nearer limit (-2^63 is the limit itself).
        if (Kind == EKind::Infinite || Exponent >= 0)
            return Negative ? std::numeric_limits<std::int64_t>::min()
                            : std::numeric_limits<std::int64_t>::max();
        const std::int32_t Shift = -Exponent;
        std::uint64_t Whole = Shift >= 64 ? 0 : Significand >> Shift;
        Whole += RoundsUp(Significand, Shift, Whole);
        if (Whole >> 63 != 0) // rounded up to 2^63
            return Negative ? std::numeric_limits<std::int64_t>::min()
                            : std::numeric_limits<std::int64_t>::max();
        return Negative ? -static_cast<std::int64_t>(Whole) : static_cast<std::int64_t>(Whole);
    }

    // Sum + In * W with the product and the sum each rounded to 64 bits, stored as a double.
    static constexpr double AddProduct(double Sum, double In, double W) {
        return (TSoftExtended(Sum) + TSoftExtended(In) * TSoftExtended(W)).ToDouble();
    }

  private:
    enum class EKind : std::uint8_t { Zero, Finite, Infinite, NaN };
    static constexpr std::uint64_t TopBit = std::uint64_t{1} << 63;
    static constexpr std::uint64_t QuietBit = std::uint64_t{1} << 62;
    static constexpr std::uint64_t FractionMask = (std::uint64_t{1} << 52) - 1;
    // The x87's bounds: the largest finite value is below 2^16384, the last bit of the smallest
    // subnormal is 2^-16445 (as Significand * 2^Exponent: 2^16320 and 2^-16445).
    static constexpr std::int32_t MaxExponent = 16384 - 64;
    static constexpr std::int32_t MinExponent = -16445;

    // A finite non-zero value is Significand * 2^Exponent with the top bit of Significand set
    // (subnormals too: the bounds are checked when rounding). Infinity holds TopBit, a
    // not-a-number its payload in the x87's layout.
    EKind Kind = EKind::Zero;
    bool Negative = false;
    std::uint64_t Significand = 0;
    std::int32_t Exponent = 0;

    static constexpr TSoftExtended Special(EKind Kind, bool Negative) {
        TSoftExtended R;
        R.Kind = Kind;
        R.Negative = Negative;
        R.Significand = Kind == EKind::Zero ? 0 : TopBit;
        return R;
    }
    // The not-a-number an invalid operation gives (0 * infinity, infinity - infinity, 0 / 0).
    static constexpr TSoftExtended Indefinite() {
        TSoftExtended R = Special(EKind::NaN, true);
        R.Significand = TopBit | QuietBit;
        return R;
    }
    // Of two quiet not-a-numbers the one of the larger payload, the positive one of equal
    // payloads; of a not-a-number and a number the not-a-number.
    static constexpr TSoftExtended EitherNaN(const TSoftExtended& A, const TSoftExtended& B) {
        if (A.Kind != EKind::NaN)
            return B;
        if (B.Kind != EKind::NaN)
            return A;
        if (A.Significand != B.Significand)
            return A.Significand > B.Significand ? A : B;
        return A.Negative ? B : A;
    }

    // Whether Value >> Shift, which is Kept, rounds up: the bits shifted out are above one
    // half, or exactly one half with Kept odd.
    static constexpr bool RoundsUp(std::uint64_t Value, std::int32_t Shift, std::uint64_t Kept) {
        if (Shift <= 0)
            return false;
        if (Shift > 64)
            return false; // below one half of the last place
        const std::uint64_t Half = std::uint64_t{1} << (Shift - 1);
        const std::uint64_t Out = Shift == 64 ? Value : Value & ((Half << 1) - 1);
        return Out > Half || (Out == Half && (Kept & 1) != 0);
    }

    // The value (-1)^Negative * Magnitude * 2^Exponent rounded to 64 bits (fewer for a
    // subnormal). Where Magnitude is not exact its lowest bit stands for everything below it, at
    // least two places under the last one kept, which is all that rounding needs to know.
    static constexpr TSoftExtended Rounded(bool Negative, std::int32_t Exponent,
                                           unsigned __int128 Magnitude) {
        if (Magnitude == 0)
            return Special(EKind::Zero, Negative);
        const auto High = static_cast<std::uint64_t>(Magnitude >> 64);
        const auto Low = static_cast<std::uint64_t>(Magnitude);
        const std::int32_t Width =
            High != 0 ? 128 - std::countl_zero(High) : 64 - std::countl_zero(Low);
        std::int32_t Shift = Width - 64;
        if (Exponent + Shift < MinExponent)
            Shift = MinExponent - Exponent;
        std::int32_t LastPlace = Exponent + Shift;
        std::uint64_t Kept = 0;
        if (Shift <= 0) {
            Kept = Low << -Shift; // exact
        } else if (Shift <= 128) {
            // Beyond 128 places everything is below one half of the last place, and goes.
            using U128 = unsigned __int128;
            Kept = Shift == 128 ? 0 : static_cast<std::uint64_t>(Magnitude >> Shift);
            const U128 Half = static_cast<U128>(1) << (Shift - 1);
            const U128 Out = Shift == 128 ? Magnitude : Magnitude & ((Half << 1) - 1);
            if (Out > Half || (Out == Half && (Kept & 1) != 0)) {
                if (++Kept == 0) { // 2^64: one place up
                    Kept = TopBit;
                    ++LastPlace;
                }
            }
        }
        if (Kept == 0) // underflowed
            return Special(EKind::Zero, Negative);
        const int Lead = std::countl_zero(Kept);
        TSoftExtended R;
        R.Kind = EKind::Finite;
        R.Negative = Negative;
        R.Significand = Kept << Lead;
        R.Exponent = LastPlace - Lead;
        if (R.Exponent > MaxExponent)
            return Special(EKind::Infinite, Negative);
        return R;
    }

    static constexpr TSoftExtended Add(const TSoftExtended& A, const TSoftExtended& B,
                                       bool NegativeB) {
        if (A.Kind == EKind::NaN || B.Kind == EKind::NaN)
            return EitherNaN(A, B);
        if (A.Kind == EKind::Infinite || B.Kind == EKind::Infinite) {
            if (A.Kind == B.Kind && A.Negative != NegativeB)
                return Indefinite();
            return A.Kind == EKind::Infinite ? A : Special(EKind::Infinite, NegativeB);
        }
        if (B.Kind == EKind::Zero) {
            // -0 + -0 is -0, +0 + -0 is +0.
            if (A.Kind == EKind::Zero)
                return Special(EKind::Zero, A.Negative && NegativeB);
            return A;
        }
        if (A.Kind == EKind::Zero) {
            TSoftExtended R = B;
            R.Negative = NegativeB;
            return R;
        }
        // The larger in magnitude first.
        const TSoftExtended* Big = &A;
        const TSoftExtended* Small = &B;
        bool BigNegative = A.Negative, SmallNegative = NegativeB;
        if (B.Exponent > A.Exponent ||
            (B.Exponent == A.Exponent && B.Significand > A.Significand)) {
            Big = &B;
            Small = &A;
            BigNegative = NegativeB;
            SmallNegative = A.Negative;
        }
        // 62 places below the larger one's significand hold the guard bits, the top one the
        // carry; a smaller one shifted past them leaves its trace in the lowest bit.
        using U128 = unsigned __int128;
        const U128 Large = static_cast<U128>(Big->Significand) << 62;
        const std::int64_t Distance = static_cast<std::int64_t>(Big->Exponent) - Small->Exponent;
        const U128 Full = static_cast<U128>(Small->Significand) << 62;
        U128 Aligned;
        if (Distance >= 127)
            Aligned = 1;
        else
            Aligned = (Full >> Distance) |
                      ((Full & ((static_cast<U128>(1) << Distance) - 1)) != 0 ? 1 : 0);
        if (BigNegative == SmallNegative)
            return Rounded(BigNegative, Big->Exponent - 62, Large + Aligned);
        // An exact cancellation gives +0.
        if (Large == Aligned)
            return Special(EKind::Zero, false);
        return Rounded(BigNegative, Big->Exponent - 62, Large - Aligned);
    }
};

// The same arithmetic in the x87's own registers, where long double is its format.
class TNativeExtended {
  public:
    // +0.
    constexpr TNativeExtended() = default;
    // X exactly.
    explicit constexpr TNativeExtended(double X) : Value(X) {}
    // C exactly.
    explicit constexpr TNativeExtended(TExtendedConstant C) : Value(C) {}
    // The number laid out as B (where long double is the x87 format).
    static TNativeExtended FromBits(TExtendedBits B) {
        TNativeExtended R;
        std::memcpy(&R.Value, &B.Significand, sizeof B.Significand);
        std::memcpy(reinterpret_cast<unsigned char*>(&R.Value) + 8, &B.SignAndExponent, 2);
        return R;
    }
    // N exactly.
    static constexpr TNativeExtended FromInteger(std::int64_t N) {
        return FromLong(static_cast<long double>(N));
    }
    // N exactly.
    static constexpr TNativeExtended FromUnsigned(std::uint64_t N) {
        return FromLong(static_cast<long double>(N));
    }

    // The sum, rounded to 64 bits.
    friend constexpr TNativeExtended operator+(TNativeExtended A, TNativeExtended B) {
        return FromLong(A.Value + B.Value);
    }
    // The difference, rounded to 64 bits.
    friend constexpr TNativeExtended operator-(TNativeExtended A, TNativeExtended B) {
        return FromLong(A.Value - B.Value);
    }
    // The product, rounded to 64 bits.
    friend constexpr TNativeExtended operator*(TNativeExtended A, TNativeExtended B) {
        return FromLong(A.Value * B.Value);
    }
    // The quotient, rounded to 64 bits.
    friend constexpr TNativeExtended operator/(TNativeExtended A, TNativeExtended B) {
        return FromLong(A.Value / B.Value);
    }

    // The nearest double, halves to even.
    constexpr double ToDouble() const { return static_cast<double>(Value); }
    // The number as the x87 lays it out (where long double is its format).
    TExtendedBits Bits() const {
        TExtendedBits B;
        std::memcpy(&B.Significand, &Value, sizeof B.Significand);
        std::memcpy(&B.SignAndExponent, reinterpret_cast<const unsigned char*>(&Value) + 8, 2);
        return B;
    }
    // The register's value.
    constexpr long double Long() const { return Value; }

    // Sum + In * W with the product and the sum each rounded to 64 bits, stored as a double.
    static constexpr double AddProduct(double Sum, double In, double W) {
        return static_cast<double>(static_cast<long double>(Sum) +
                                   static_cast<long double>(In) * static_cast<long double>(W));
    }

  private:
    long double Value = 0.0L;
    static constexpr TNativeExtended FromLong(long double X) {
        TNativeExtended R;
        R.Value = X;
        return R;
    }
};

// The library's extended numbers: the x87's where long double is its format, else integers.
using TExtended = std::conditional_t<NativeExtended, TNativeExtended, TSoftExtended>;

// Round for an extended number of either kind.
inline std::int64_t Round(TNativeExtended X) {
    return Quenlor::Round(X.Long());
}
// Round for an extended number of either kind.
inline std::int64_t Round(const TSoftExtended& X) {
    return X.RoundToInteger();
}

// Sum + In * W with the product and the sum in 80-bit extended precision, stored as a double.
inline double AddProduct(double Sum, double In, double W) {
    return TExtended::AddProduct(Sum, In, W);
}

} // namespace Quenlor::Detail
