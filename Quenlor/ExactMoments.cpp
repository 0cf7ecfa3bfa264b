#include "ExactMoments.h"

#include "FloatSettings.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <span>
#include <stdexcept>
#include <utility>

namespace Quenlor::Detail {

namespace {

using TWide = unsigned __int128;

// Whole numbers of many 64-bit limbs, least significant first. Only integer arithmetic runs
// here: no rounding mode, flush setting or unmasked exception of the caller can touch it.
//
// Every finite double is m * 2^e with a whole m below 2^53 and e >= -1074, so a sum of scores is
// a whole number of units 2^-1074 and a sum of their squares one of units 2^-2148. With fewer
// than 2^32 scores of magnitude below 2^1024 the first needs under 1074 + 1024 + 32 bits, the
// second under twice that: 35 and 68 limbs, and the square of the first 70.
constexpr std::size_t SumLimbs = 35, SquareLimbs = 68, ProductLimbs = 72;

using TSum = std::array<std::uint64_t, SumLimbs>;
using TProduct = std::array<std::uint64_t, ProductLimbs>;

// Adds V * 2^Shift.
void AddShifted(std::span<std::uint64_t> Acc, TWide V, unsigned Shift) {
    const std::size_t At = Shift / 64;
    const unsigned Bit = Shift % 64;
    const auto Lo = static_cast<std::uint64_t>(V), Hi = static_cast<std::uint64_t>(V >> 64);
    // V below 2^106 spans three limbs from At, and the accumulators leave room above them.
    const std::uint64_t Words[3] = {Lo << Bit, Bit == 0 ? Hi : (Hi << Bit) | (Lo >> (64 - Bit)),
                                    Bit == 0 ? 0 : Hi >> (64 - Bit)};
    std::uint64_t Carry = 0;
    for (std::size_t W = 0; W < 3; ++W) {
        const TWide Sum = TWide{Acc[At + W]} + Words[W] + Carry;
        Acc[At + W] = static_cast<std::uint64_t>(Sum);
        Carry = static_cast<std::uint64_t>(Sum >> 64);
    }
    for (std::size_t K = At + 3; Carry != 0 && K < Acc.size(); ++K) {
        Acc[K] += 1;
        Carry = Acc[K] == 0 ? 1 : 0;
    }
}

int Compare(std::span<const std::uint64_t> A, std::span<const std::uint64_t> B) {
    for (std::size_t K = std::max(A.size(), B.size()); K-- > 0;) {
        const std::uint64_t X = K < A.size() ? A[K] : 0, Y = K < B.size() ? B[K] : 0;
        if (X != Y)
            return X < Y ? -1 : 1;
    }
    return 0;
}

// A -= B, where A >= B.
void Subtract(std::span<std::uint64_t> A, std::span<const std::uint64_t> B) {
    std::uint64_t Borrow = 0;
    for (std::size_t K = 0; K < A.size(); ++K) {
        const std::uint64_t Y = K < B.size() ? B[K] : 0;
        const TWide Difference = TWide{A[K]} - Y - Borrow;
        A[K] = static_cast<std::uint64_t>(Difference);
        Borrow = static_cast<std::uint64_t>(Difference >> 64) != 0 ? 1 : 0;
    }
}

// The limbs of A from its lowest non-zero one to its highest (none for 0).
std::pair<std::size_t, std::size_t> Used(std::span<const std::uint64_t> A) {
    std::size_t Low = 0, High = A.size();
    while (High > 0 && A[High - 1] == 0)
        --High;
    while (Low < High && A[Low] == 0)
        ++Low;
    return {Low, High};
}

// Out = A * B; Out has room for both. Scores of one scale fill a few limbs of the sums: only
// those are multiplied.
void Multiply(std::span<const std::uint64_t> A, std::span<const std::uint64_t> B,
              std::span<std::uint64_t> Out) {
    std::fill(Out.begin(), Out.end(), 0);
    const auto [ALow, AHigh] = Used(A);
    const auto [BLow, BHigh] = Used(B);
    for (std::size_t I = ALow; I < AHigh; ++I) {
        if (A[I] == 0)
            continue;
        std::uint64_t Carry = 0;
        for (std::size_t J = BLow; J < BHigh; ++J) {
            const TWide T = TWide{A[I]} * B[J] + Out[I + J] + Carry;
            Out[I + J] = static_cast<std::uint64_t>(T);
            Carry = static_cast<std::uint64_t>(T >> 64);
        }
        for (std::size_t K = I + BHigh; Carry != 0; ++K) {
            const TWide T = TWide{Out[K]} + Carry;
            Out[K] = static_cast<std::uint64_t>(T);
            Carry = static_cast<std::uint64_t>(T >> 64);
        }
    }
}

int BitLength(std::span<const std::uint64_t> A) {
    for (std::size_t K = A.size(); K-- > 0;)
        if (A[K] != 0)
            return static_cast<int>(64 * K) + std::bit_width(A[K]);
    return 0;
}

// Bits [From, From + 64) of A, zeros outside it.
std::uint64_t WordAt(std::span<const std::uint64_t> A, int From) {
    if (From < 0)
        return From <= -64 ? 0 : WordAt(A, 0) << -From;
    const auto K = static_cast<std::size_t>(From / 64);
    const int Bit = From % 64;
    const std::uint64_t Lo = K < A.size() ? A[K] : 0, Hi = K + 1 < A.size() ? A[K + 1] : 0;
    return Bit == 0 ? Lo : (Lo >> Bit) | (Hi << (64 - Bit));
}

// True when A holds a set bit below bit From.
bool AnyBelow(std::span<const std::uint64_t> A, int From) {
    for (int K = 0; K < From / 64 && static_cast<std::size_t>(K) < A.size(); ++K)
        if (A[static_cast<std::size_t>(K)] != 0)
            return true;
    const int Rest = From % 64;
    const auto K = static_cast<std::size_t>(From / 64);
    return From > 0 && Rest != 0 && K < A.size() && (A[K] & ((std::uint64_t{1} << Rest) - 1)) != 0;
}

// A value Q * 2^Exponent, with Sticky when the true value lies strictly above it (below the
// next unit of Q).
struct TScaled {
    TWide Q = 0;
    int Exponent = 0;
    bool Sticky = false;
};

// A / D for a non-zero A, with Q of Bits to Bits + 2 bits (Bits at most 116); its exponent
// even when Even (for a square root).
TScaled Divide(std::span<const std::uint64_t> A, std::uint64_t D, int Bits, bool Even) {
    // Bits of A from Low up, so that the quotient by D has Bits bits at least.
    int Low = BitLength(A) - (Bits + std::bit_width(D));
    if (Even && Low % 2 != 0)
        --Low;
    const std::uint64_t Top[3] = {WordAt(A, Low), WordAt(A, Low + 64), WordAt(A, Low + 128)};
    TScaled Out;
    Out.Sticky = AnyBelow(A, Low);
    std::uint64_t Quotient[3];
    TWide Remainder = 0;
    for (int K = 2; K >= 0; --K) {
        const TWide Part = (Remainder << 64) | Top[K];
        Quotient[K] = static_cast<std::uint64_t>(Part / D);
        Remainder = Part % D;
    }
    Out.Sticky = Out.Sticky || Remainder != 0;
    Out.Q = (TWide{Quotient[1]} << 64) | Quotient[0];
    Out.Exponent = Low;
    return Out;
}

// The whole square root of V (below 2^112), rounded down: estimated in doubles, in the
// library's settings, then stepped to the exact root, so that no setting can change it.
std::uint64_t SquareRoot(TWide V) {
    std::uint64_t Root = 0;
    {
        const TFloatSettingsGuard Settings;
        Root = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(V)));
    }
    // The estimate is within a few units of a root below 2^56.
    while (TWide{Root} * Root > V)
        --Root;
    while (TWide{Root + 1} * (Root + 1) <= V)
        ++Root;
    return Root;
}

// The double nearest (Q + f) * 2^Exponent, halves to even, where f is 0 unless Sticky, then in
// (0, 1); Q has at least 54 bits and the value is below the largest double. Built from its
// bits, so no floating-point operation can round it again.
double RoundToDouble(const TScaled& V, bool Negative) {
    const auto Hi = static_cast<std::uint64_t>(V.Q >> 64);
    const int Length =
        Hi != 0 ? 64 + std::bit_width(Hi) : std::bit_width(static_cast<std::uint64_t>(V.Q));
    const int Top = Length - 1 + V.Exponent;
    // The bits dropped: below 2^-1074 or below the 53 that a normal double keeps.
    const int Drop = Top >= -1022 ? Length - 53 : -1074 - V.Exponent;
    std::uint64_t Bits = 0;
    if (Drop < 128) {
        const TWide Kept = V.Q >> Drop;
        const TWide Rest = V.Q & ((TWide{1} << Drop) - 1);
        const TWide Half = TWide{1} << (Drop - 1);
        const bool Up = Rest > Half || (Rest == Half && (V.Sticky || (Kept & 1) != 0));
        const auto Significand = static_cast<std::uint64_t>(Kept) + (Up ? 1 : 0);
        // A normal significand carries its leading 1 into the exponent field, so adding it to
        // the exponent above it gives the right bits even when rounding up carries.
        Bits = Top >= -1022 ? (static_cast<std::uint64_t>(Top + 1022) << 52) + Significand
                            : Significand;
    }
    // Below half the smallest subnormal: zero.
    return std::bit_cast<double>(Bits | (Negative ? std::uint64_t{1} << 63 : 0));
}

// The sums of the scores' magnitudes of each sign and of their squares, and the infinities;
// Used limbs of the sums are the only ones that may be non-zero, SquaresUsed of the squares'.
struct TSums {
    TSum Positive{}, Negative{};
    std::array<std::uint64_t, SquareLimbs> Squares{};
    std::size_t Used = 0, SquaresUsed = 0;
    // The lowest limbs that may be non-zero.
    std::size_t Low = SumLimbs, SquaresLow = SquareLimbs;
    bool PlusInfinity = false, MinusInfinity = false;
};

void Accumulate(TSums& S, std::span<const double> Scores) {
    if (Scores.empty() || Scores.size() >= (std::uint64_t{1} << 32))
        throw std::logic_error("ExactMoments: 1 to 2^32 - 1 scores");
    for (const double X : Scores) {
        const auto Bits = std::bit_cast<std::uint64_t>(X);
        const bool Minus = (Bits >> 63) != 0;
        const auto Field = static_cast<unsigned>((Bits >> 52) & 0x7ff);
        const std::uint64_t Fraction = Bits & ((std::uint64_t{1} << 52) - 1);
        if (Field == 0x7ff) {
            // Callers refuse not-a-number first; were one to come, the mean would be one too.
            (Fraction != 0 || Minus ? S.MinusInfinity : S.PlusInfinity) = true;
            S.PlusInfinity = S.PlusInfinity || Fraction != 0;
            continue;
        }
        // X = M * 2^(Shift - 1074).
        const std::uint64_t M = Field == 0 ? Fraction : Fraction | (std::uint64_t{1} << 52);
        const unsigned Shift = Field == 0 ? 0 : Field - 1;
        if (M == 0)
            continue;
        AddShifted(Minus ? S.Negative : S.Positive, M, Shift);
        S.Low = std::min<std::size_t>(S.Low, Shift / 64);
        S.SquaresLow = std::min<std::size_t>(S.SquaresLow, 2 * Shift / 64);
        // Three limbs from the shift's, and one for carries from all the scores.
        S.Used = std::max<std::size_t>(S.Used, std::min<std::size_t>(SumLimbs, Shift / 64 + 4));
        AddShifted(S.Squares, TWide{M} * M, 2 * Shift);
        S.SquaresUsed = std::max<std::size_t>(
            S.SquaresUsed, std::min<std::size_t>(SquareLimbs, 2 * Shift / 64 + 4));
    }
}

// The sum's magnitude (its Used limbs), Positive less Negative or the other way; true when it
// is negative.
bool SumMagnitude(const TSums& S, TSum& Out) {
    const std::size_t Low = std::min(S.Low, S.Used);
    const std::span<const std::uint64_t> Positive(S.Positive.data() + Low, S.Used - Low),
        Negative(S.Negative.data() + Low, S.Used - Low);
    const bool Minus = Compare(Negative, Positive) > 0;
    std::fill_n(Out.begin(), Low, 0);
    std::copy(Minus ? Negative.begin() : Positive.begin(), Minus ? Negative.end() : Positive.end(),
              Out.begin() + static_cast<std::ptrdiff_t>(Low));
    Subtract(std::span<std::uint64_t>(Out.data() + Low, S.Used - Low), Minus ? Positive : Negative);
    return Minus;
}

// The mean, from the sum's magnitude and sign.
double MeanOf(const TSums& S, std::span<const std::uint64_t> Sum, bool Minus, std::uint64_t Count) {
    constexpr double Infinity = std::numeric_limits<double>::infinity();
    if (S.PlusInfinity || S.MinusInfinity)
        return S.PlusInfinity && S.MinusInfinity ? std::numeric_limits<double>::quiet_NaN()
               : S.PlusInfinity                  ? Infinity
                                                 : -Infinity;
    if (BitLength(Sum) == 0)
        return 0.0;
    TScaled Q = Divide(Sum, Count, 64, false);
    Q.Exponent -= 1074;
    return RoundToDouble(Q, Minus);
}

// The sums of whole scores below 2^31 in magnitude (most fitness functions count something),
// which fit in 64 and 128 bits: false, summing nothing, when a score is not such a number.
bool WholeSums(std::span<const double> Scores, std::int64_t& Sum, TWide& Squares) {
    if (Scores.empty() || Scores.size() >= (std::uint64_t{1} << 32))
        return false;
    Sum = 0;
    Squares = 0;
    for (const double X : Scores) {
        const auto Bits = std::bit_cast<std::uint64_t>(X);
        const auto Field = static_cast<int>((Bits >> 52) & 0x7ff);
        if (Field == 0 && (Bits << 1) == 0)
            continue; // a zero
        // X = M * 2^(Field - 1075) with M below 2^53, and a whole number below 2^31 when
        // Field - 1023 is 0 to 30 and the bits below the point are zeros.
        if (Field < 1023 || Field > 1023 + 30)
            return false;
        const std::uint64_t M = (Bits & ((std::uint64_t{1} << 52) - 1)) | std::uint64_t{1} << 52;
        const int Below = 1075 - Field;
        if ((M & ((std::uint64_t{1} << Below) - 1)) != 0)
            return false;
        const auto Value = static_cast<std::int64_t>(M >> Below);
        Sum += (Bits >> 63) != 0 ? -Value : Value;
        Squares += static_cast<TWide>(Value) * static_cast<TWide>(Value);
    }
    return true;
}

// sqrt(V * 2^Unit) / Count for V, N^2 times a variance in units of 2^Unit (Unit even), not 0:
// sqrt(Q * 2^e * 2^Unit / N^2) = sqrt(Q) * 2^((e + Unit) / 2), e even, Q of 108 to 110 bits and
// so a root of 54 or 55.
double SpreadOf(std::span<const std::uint64_t> V, std::uint64_t Count, int Unit) {
    const TScaled Q = Divide(V, Count * Count, 108, true);
    TScaled Root;
    Root.Q = SquareRoot(Q.Q);
    Root.Sticky = Q.Sticky || Root.Q * Root.Q != Q.Q;
    Root.Exponent = (Q.Exponent + Unit) / 2;
    return RoundToDouble(Root, false);
}

// The mean and spread from WholeSums: the same arithmetic as the long sums', on one or two
// limbs whose unit is 1.
TMoments FromWholeSums(std::int64_t Sum, TWide Squares, std::uint64_t Count) {
    TMoments Out;
    const std::uint64_t Magnitude = Sum < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(Sum)
                                            : static_cast<std::uint64_t>(Sum);
    if (Magnitude != 0) {
        const std::uint64_t Limb[1] = {Magnitude};
        Out.Mean = RoundToDouble(Divide(Limb, Count, 64, false), Sum < 0);
    }
    // N * sum x^2 - (sum x)^2, each below 2^126.
    const TWide Variance = Squares * Count - TWide{Magnitude} * Magnitude;
    if (Variance == 0)
        return Out;
    const std::uint64_t Limbs[2] = {static_cast<std::uint64_t>(Variance),
                                    static_cast<std::uint64_t>(Variance >> 64)};
    Out.Spread = SpreadOf(Limbs, Count, 0);
    return Out;
}

} // namespace

TMoments ExactMoments(std::span<const double> Scores) {
    std::int64_t WholeSum = 0;
    TWide WholeSquares = 0;
    if (WholeSums(Scores, WholeSum, WholeSquares))
        return FromWholeSums(WholeSum, WholeSquares, Scores.size());
    TSums S;
    Accumulate(S, Scores);
    TSum Sum;
    const bool Minus = SumMagnitude(S, Sum);
    const std::span<const std::uint64_t> SumUsed(Sum.data(), S.Used);
    TMoments Out;
    Out.Mean = MeanOf(S, SumUsed, Minus, Scores.size());
    if (S.PlusInfinity || S.MinusInfinity) {
        Out.Spread = std::numeric_limits<double>::quiet_NaN();
        return Out;
    }
    // N^2 times the variance: N * sum x^2 - (sum x)^2, in units of 2^-2148.
    const std::uint64_t Count = Scores.size();
    const std::size_t Limbs = std::max(S.SquaresUsed + 1, 2 * S.Used);
    TProduct Scaled, Square;
    const std::span<std::uint64_t> ScaledUsed(Scaled.data(), Limbs),
        SquareUsed(Square.data(), Limbs);
    const std::uint64_t CountLimb[1] = {Count};
    Multiply(std::span<const std::uint64_t>(S.Squares.data(), S.SquaresUsed), CountLimb,
             ScaledUsed);
    Multiply(SumUsed, SumUsed, SquareUsed);
    // Not below 0 (Cauchy-Schwarz): exact arithmetic keeps it so.
    const std::size_t From = std::min({S.SquaresLow, 2 * S.Low, Limbs});
    Subtract(ScaledUsed.subspan(From), SquareUsed.subspan(From));
    if (BitLength(ScaledUsed) == 0)
        return Out;
    Out.Spread = SpreadOf(ScaledUsed, Count, -2148);
    return Out;
}

} // namespace Quenlor::Detail
