// The power SigmoidBase ^ y correctly rounded to 64 bits, and the logistic made of it, in integer
// fixed point alone.
//
// The power is 2^t with t = y * log2(SigmoidBase) = k + f, k whole and 0 <= f < 1, and
// 2^f = 2^(J1 / 256) * 2^(J2 / 65536) * 2^r with r < 2^-16, the first two from tables and the last
// from its series. Each level of precision works with numbers of N limbs of 64 bits, two bits
// above the point: one unit is U = 2^-(64N - 2). The quick level has N = 2; when its value lies
// too near a midpoint between two 64-bit values to tell which way the power rounds, levels of
// N = 4 and N = 6 follow.
//
// Error of a precise level, in units U, for 2^f (which lies in [1, 2)); the quick level differs
// only in the series (see QuickPower). scripts/bounds.py works out every figure of the analyses
// in this file again, step by step under the names in brackets (a test runs it).
// - [precise.t] t: its fraction is cut to 64N bits (under 2^-64N = U / 4), and log2(SigmoidBase)
//   is kept to 64(N + 1) bits, 2^-(64N + 63) of it, times |y| < 2^14: under 0.251 U in all. This
//   moves 2^f by at most 2 * ln 2 * 0.251 U < 0.36 U.
// - [precise.constants] constants: each is the table's value rounded to 384 bits then cut to N
//   limbs: under 1.01 U.
// - [precise.u] u = r ln 2: the cut product, under 1.001 U (r < 2^-16 makes the constant's part
//   small).
// - [precise.series] e^u by Horner's scheme, Acc = c_K + u * Acc from the top: each step adds the
//   constant's 1.01, the cut's 1 and u's error times Acc (Acc <= 1.0001): 1.002 U, and carries
//   the step before times u < 2^-16.5. So every Acc is within 3.02 U; the last step (c_0 = 1 is
//   exact) is within 2.01 U. The series is stopped where its first term left out, u^(K+1) /
//   (K+1)! with u < 0.6932 * 2^-16, is below 2^-64N = U / 4 (N = 4: K = 13, 2^-267.7; N = 6:
//   K = 19, 2^-391.6): e^u within 2.27 U.
// - [precise.product] 2^(J1 / 256) * 2^(J2 / 65536): 1.01 * 1.003 + 1.01 * 2 + 1 (the cut) <
//   4.05 U; times e^u: 4.05 * 1.0001 + 2 * 2.27 + 1 < 9.6 U.
// [precise.total] Together under 10 U; the rounding test allows Slack = 16 U.
//
// [power.ties] Which powers cannot be decided. SigmoidBase = M / 2^62 with M = 0xADF8A0902DE00D1B
// odd. M is no square (M = 3 mod 8, odd squares are 1 mod 8), so for y = m / 2^e in lowest terms
// with e >= 1, SigmoidBase ^ y is irrational: were it a rational q, q^(2^e) = SigmoidBase^m would
// have every prime to an even power, so with m odd every prime of M too, and M would be a square.
// For a whole y: y = 0 gives 1 and y = 1 gives SigmoidBase itself, both exact in 64 bits; y >= 2
// gives M^y / 2^(62y) with an odd numerator of more than 65 bits, and y < 0 gives 2^(-62y) /
// M^-y, no binary fraction at all. So no power is a tie between two 64-bit values: rounding to
// nearest never needs the exact value, and the exact powers (1 and SigmoidBase) lie far from
// every midpoint, so each level decides them. [power.undecided] Only an irrational power within
// 16 U of a midpoint is left undecided; at N = 6 that is within 2^-376 relatively, which nothing
// proves impossible (though with fewer than 2^64 exponents and about 2^-312 as the chance of each
// landing so near, none is expected), so past the tables the power is worked out again at ever
// more limbs until a level decides, which one does, as the power lies some distance from every
// midpoint.
#include "ExactPower.h"
#include "FixedPoint.h"

#include "PowerTables.h"

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Quenlor::Detail {

namespace {

// A fixed-point number of N limbs, least significant first.
template <int N> struct TWide {
    std::uint64_t Limb[N];
    std::uint64_t& operator[](int K) { return Limb[K]; }
    std::uint64_t operator[](int K) const { return Limb[K]; }
};

// The 64 bits of the M-limb number P from bit Lowest up (0 beyond its top).
template <int M> std::uint64_t BitsAt(const std::uint64_t (&P)[M], int Lowest) {
    const int Q = Lowest >> 6, R = Lowest & 63;
    const std::uint64_t Low = Q < M ? P[Q] : 0;
    const std::uint64_t High = Q + 1 < M ? P[Q + 1] : 0;
    return R == 0 ? Low : (Low >> R) | (High << (64 - R));
}

// The top N limbs of a table's constant.
template <int N, int M> TWide<N> Top(const std::uint64_t (&C)[M]) {
    TWide<N> R;
    for (int K = 0; K < N; ++K)
        R[K] = C[M - N + K];
    return R;
}

// A * B for numbers with two bits above the point, cut to N limbs.
template <int N> TWide<N> Multiply(const TWide<N>& A, const TWide<N>& B) {
    std::uint64_t P[2 * N] = {};
    for (int I = 0; I < N; ++I) {
        std::uint64_t Carry = 0;
        for (int J = 0; J < N; ++J) {
            const U128 T = static_cast<U128>(A[I]) * B[J] + P[I + J] + Carry;
            P[I + J] = static_cast<std::uint64_t>(T);
            Carry = static_cast<std::uint64_t>(T >> 64);
        }
        P[I + N] = Carry;
    }
    TWide<N> R;
    for (int K = 0; K < N; ++K)
        R[K] = BitsAt(P, 64 * (N + K) - 2);
    return R;
}

template <int N> TWide<N> Add(const TWide<N>& A, const TWide<N>& B) {
    TWide<N> R;
    std::uint64_t Carry = 0;
    for (int K = 0; K < N; ++K) {
        const U128 T = static_cast<U128>(A[K]) + B[K] + Carry;
        R[K] = static_cast<std::uint64_t>(T);
        Carry = static_cast<std::uint64_t>(T >> 64);
    }
    return R;
}

// The power at one level: Decided false when its value lies within Slack of a midpoint.
struct TLevelResult {
    TPositiveExtended Power;
    bool Decided;
};

// t = Y * log2(SigmoidBase) as Whole + Fraction * 2^-64N, 0 <= Fraction < 2^64N, for
// 2^-80 <= |Y| < 2^14.
template <int N> void Reduce(double Y, std::int32_t& Whole, TWide<N>& Fraction) {
    const auto YBits = std::bit_cast<std::uint64_t>(Y);
    const std::uint64_t MY = (YBits & ((std::uint64_t{1} << 52) - 1)) | std::uint64_t{1} << 52;
    const int EY = static_cast<int>((YBits >> 52) & 0x7ff) - 1075; // |Y| = MY * 2^EY

    // |t| = MY * log2(SigmoidBase) * 2^EY, the product P with its point at bit Point.
    const TWide<N + 1> Log2 = Top<N + 1>(Log2Base);
    std::uint64_t P[N + 2];
    std::uint64_t Carry = 0;
    for (int K = 0; K <= N; ++K) {
        const U128 T = static_cast<U128>(MY) * Log2[K] + Carry;
        P[K] = static_cast<std::uint64_t>(T);
        Carry = static_cast<std::uint64_t>(T >> 64);
    }
    P[N + 1] = Carry;
    // EY in [-132, -39], so the fraction's last bit kept, Point - 64N, is bit 102 or above.
    const int Point = 64 * (N + 1) - 1 - EY;
    Whole = static_cast<std::int32_t>(BitsAt(P, Point)); // below 2^14
    bool NonzeroFraction = false;
    for (int K = 0; K < N; ++K) {
        Fraction[K] = BitsAt(P, Point - 64 * (N - K));
        NonzeroFraction |= Fraction[K] != 0;
    }
    if (Y < 0.0) {
        // t = -(Whole + Fraction): the fraction becomes 1 - Fraction and the whole part one less.
        Whole = -Whole;
        if (NonzeroFraction) {
            --Whole;
            std::uint64_t Borrow = 0;
            for (int K = 0; K < N; ++K) {
                const std::uint64_t F = Fraction[K];
                Fraction[K] = 0 - F - Borrow;
                Borrow = (F | Borrow) != 0 ? 1 : 0;
            }
        }
    }
}

// 2^Whole * A * 2^-(64N - 2) rounded to 64 bits, for A within 10 U of 2^f, so in
// [1 - 10 U, 2 + 10 U): its top bit is 64N - 3, - 2 or - 1.
template <int N> TLevelResult RoundLevel(TWide<N> A, std::int32_t Whole) {
    // Shifted so that the top bit is the last limb's, the last limb is the significand before
    // rounding and the limbs below decide the rounding.
    const int Lead = std::countl_zero(A[N - 1]); // 0, 1 or 2
    if (Lead > 0) {
        for (int K = N - 1; K > 0; --K)
            A[K] = (A[K] << Lead) | (A[K - 1] >> (64 - Lead));
        A[0] <<= Lead;
    }
    // The remainder less one half, as a two's complement of the limbs below: the value is
    // undecided if that lies within Slack (16 U, shifted with A) of zero either side.
    constexpr std::uint64_t Slack = 16;
    const std::uint64_t Allowed = Slack << Lead;
    bool Decided;
    {
        const std::uint64_t Lowest = N == 2 ? A[0] ^ (std::uint64_t{1} << 63) : A[0];
        bool AllZero = true, AllOnes = true;
        for (int K = 1; K < N - 1; ++K) {
            const std::uint64_t Limb =
                K == N - 2 ? A[K] ^ (std::uint64_t{1} << 63) : A[K]; // the half's bit
            AllZero &= Limb == 0;
            AllOnes &= Limb == ~std::uint64_t{0};
        }
        const bool NearAbove = AllZero && Lowest <= Allowed;
        const bool NearBelow = AllOnes && Lowest >= 0 - Allowed;
        Decided = !NearAbove && !NearBelow;
    }
    // Not a tie when decided, so the half's bit alone says whether to round up.
    std::uint64_t Significand = A[N - 1];
    std::int32_t Exponent = Whole - 62 - Lead;
    if (A[N - 2] >> 63) {
        if (++Significand == 0) {
            Significand = std::uint64_t{1} << 63;
            ++Exponent;
        }
    }
    return {{Significand, Exponent}, Decided};
}

// The terms of e^u kept at the precise levels (see the error bound above).
template <int N> constexpr int SeriesDegree = N == 4 ? 13 : 19;

// A precise level, for 2^-80 <= |Y| < 2^14.
template <int N> TLevelResult PowerAtLevel(double Y) {
    static_assert(N == 4 || N == 6);
    std::int32_t Whole;
    TWide<N> Fraction;
    Reduce<N>(Y, Whole, Fraction);

    // f = J1 / 256 + J2 / 65536 + r.
    const auto J1 = static_cast<unsigned>(Fraction[N - 1] >> 56);
    const auto J2 = static_cast<unsigned>(Fraction[N - 1] >> 48) & 255;
    TWide<N> R = Fraction; // r * 2^64N
    R[N - 1] &= (std::uint64_t{1} << 48) - 1;
    // u = r ln 2 with two bits above the point: (R * Ln2) / 2^64N, the product cut.
    TWide<N> U;
    {
        const TWide<N> L = Top<N>(Ln2);
        std::uint64_t Q[2 * N] = {};
        for (int I = 0; I < N; ++I) {
            std::uint64_t C = 0;
            for (int J = 0; J < N; ++J) {
                const U128 T = static_cast<U128>(R[I]) * L[J] + Q[I + J] + C;
                Q[I + J] = static_cast<std::uint64_t>(T);
                C = static_cast<std::uint64_t>(T >> 64);
            }
            Q[I + N] = C;
        }
        for (int K = 0; K < N; ++K)
            U[K] = Q[N + K];
    }
    // e^u = sum of u^K / K!.
    TWide<N> Series = Top<N>(InverseFactorial[SeriesDegree<N>]);
    for (int K = SeriesDegree<N> - 1; K >= 0; --K)
        Series = Add(Top<N>(InverseFactorial[K]), Multiply(Series, U));
    return RoundLevel<N>(Multiply(Multiply(Top<N>(PowerHigh[J1]), Top<N>(PowerLow[J2])), Series),
                         Whole);
}

U128 Wide(const std::uint64_t (&C)[2]) {
    return static_cast<U128>(C[1]) << 64 | C[0];
}

// The high 128 bits of A * B.
U128 MultiplyHigh(U128 A, U128 B) {
    const auto AL = static_cast<std::uint64_t>(A), AH = static_cast<std::uint64_t>(A >> 64);
    const auto BL = static_cast<std::uint64_t>(B), BH = static_cast<std::uint64_t>(B >> 64);
    const U128 LL = static_cast<U128>(AL) * BL, LH = static_cast<U128>(AL) * BH,
               HL = static_cast<U128>(AH) * BL, HH = static_cast<U128>(AH) * BH;
    const U128 Middle =
        (LL >> 64) + static_cast<std::uint64_t>(LH) + static_cast<std::uint64_t>(HL);
    return HH + (LH >> 64) + (HL >> 64) + (Middle >> 64);
}

// The quick level: N = 2, with the series of 2^r in a cheaper form (its own error bound below).
TLevelResult QuickPower(double Y) {
    std::int32_t Whole;
    TWide<2> Fraction;
    Reduce<2>(Y, Whole, Fraction);
    const auto J1 = static_cast<unsigned>(Fraction[1] >> 56);
    const auto J2 = static_cast<unsigned>(Fraction[1] >> 48) & 255;
    // R = r * 2^128 < 2^112.
    const U128 R =
        static_cast<U128>(Fraction[1] & ((std::uint64_t{1} << 48) - 1)) << 64 | Fraction[0];
    // [quick.form] 2^r - 1 = r (c1 + r (c2 + r (c3 + r (c4 + r (c5 + r c6))))), c_K = (ln 2)^K /
    // K!, times 2^128, with c4 to c6 in 64 bits (times 2^64): their terms are below 2^-70, so
    // that an error of a unit of 2^-64 there weighs r^4 < 2^-64 of it at the end.
    // [quick.constants] Errors in units of 2^-128, the constants within 0.5 (c4 to c6, cut to 64
    // bits, within 1 of 2^-64):
    // - [quick.q] Q = c4 + r (c5 + r c6) in 64 bits: 2 of 2^-64 from c4 and the last cut, under
    //   0.01 more from the inner constants and cuts, which r weighs, and from r's 64 bits.
    //   Weighed by r^4: 2.01.
    // - [quick.steps] each step up, c3 + r Q, c2 + r C, c1 + r B, adds its constant's 0.5 and its
    //   cut's 1, which the r or r^2 or r^3 after it make small: 1.5 * r < 2^-15 in all; the last
    //   product r A cuts once more: 1.
    // - [quick.tail] the terms left out, from r^7 c7 on: under 1.0001 (r < 2^-16, c7 < 2^-16,
    //   each term under r / 8 of the one before).
    // [quick.total] So 2^r - 1 is within 4.03 units of 2^-128, 1.01 U. With 2^(J1 / 256) *
    // 2^(J2 / 65536) within 4.05 U as at the other levels, 2^f = T + T (2^r - 1) is within
    // 4.05 * 1.0001 + 2 * 1.01 + 1 (the cut) < 7.1 U, and with t's 0.36 U, under 8 U.
    const auto R64 = static_cast<std::uint64_t>(R >> 64);
    const auto MulHigh64 = [](std::uint64_t A, std::uint64_t B) {
        return static_cast<std::uint64_t>((static_cast<U128>(A) * B) >> 64);
    };
    const std::uint64_t Q =
        QuickSeries[3][1] + MulHigh64(R64, QuickSeries[4][1] + MulHigh64(R64, QuickSeries[5][1]));
    const U128 C = Wide(QuickSeries[2]) + static_cast<U128>(R64) * Q +
                   ((static_cast<U128>(static_cast<std::uint64_t>(R)) * Q) >> 64);
    const U128 B = Wide(QuickSeries[1]) + MultiplyHigh(R, C);
    const U128 A = Wide(QuickSeries[0]) + MultiplyHigh(R, B);
    const U128 PowerOfR = MultiplyHigh(R, A); // 2^r - 1, times 2^128
    const TWide<2> T = Multiply(Top<2>(PowerHigh[J1]), Top<2>(PowerLow[J2]));
    // T * 2^r = T + T (2^r - 1), T with two bits above the point.
    const U128 TW = static_cast<U128>(T[1]) << 64 | T[0];
    const U128 Sum = TW + MultiplyHigh(TW, PowerOfR);
    return RoundLevel<2>({{static_cast<std::uint64_t>(Sum), static_cast<std::uint64_t>(Sum >> 64)}},
                         Whole);
}

// X * 2^Exponent rounded to 64 bits, Sticky saying that a little more than X (less than one unit
// of it) belongs to the value; X above 2^64 whenever Sticky is set.
TPositiveExtended Round64(U128 X, std::int32_t Exponent, bool Sticky) {
    const auto High = static_cast<std::uint64_t>(X >> 64);
    const int Width = High != 0 ? 128 - std::countl_zero(High)
                                : 64 - std::countl_zero(static_cast<std::uint64_t>(X));
    if (Width <= 64) {
        const int Shift = 64 - Width;
        return {static_cast<std::uint64_t>(X) << Shift, Exponent - Shift};
    }
    const int Drop = Width - 64;
    auto Significand = static_cast<std::uint64_t>(X >> Drop);
    const U128 Rest = X & ((static_cast<U128>(1) << Drop) - 1);
    const U128 Half = static_cast<U128>(1) << (Drop - 1);
    Exponent += Drop;
    if (Rest > Half || (Rest == Half && (Sticky || (Significand & 1)))) {
        if (++Significand == 0) {
            Significand = std::uint64_t{1} << 63;
            ++Exponent;
        }
    }
    return {Significand, Exponent};
}

// 1 + P rounded to 64 bits.
TPositiveExtended OnePlus(TPositiveExtended P) {
    const std::int32_t E = P.Exponent;
    // From 2^65 on, 1 is less than half a unit of P's last place.
    if (E >= 2)
        return P;
    // Below 2^-64 P is less than half a unit of 1's last place.
    if (E < -127)
        return {std::uint64_t{1} << 63, -63};
    if (E >= 0)
        return Round64((static_cast<U128>(P.Significand) << E) + 1, 0, false);
    return Round64((static_cast<U128>(1) << -E) + P.Significand, E, false);
}

// 1 / S rounded to 64 bits: 2^127 / S.Significand is in (2^63, 2^64]; one more bit of the
// quotient and whether any remainder is left decide the rounding.
TPositiveExtended Reciprocal(TPositiveExtended S) {
    const U128 Numerator = static_cast<U128>(1) << 127;
    U128 Quotient = Numerator / S.Significand;
    U128 Remainder = Numerator % S.Significand;
    Remainder <<= 1;
    Quotient <<= 1;
    if (Remainder >= S.Significand) {
        Remainder -= S.Significand;
        Quotient |= 1;
    }
    return Round64(Quotient, -128 - S.Exponent, Remainder != 0);
}

// --- Beyond the tables: any precision, for the powers that no level above decides ---
// (fixed point of FixedPoint.h: every operation cuts its exact result to a unit, under one unit)

// The power at Fraction = F limbs: Decided false when its value lies within Slack of a midpoint.
//
// Error, in units of the level (every cut is under one unit):
// - [beyond.logs] ln 2 = 2 atanh(1/3) and ln(SigmoidBase) = ln 2 + 2 atanh(z), z = (M - 2^63) /
//   (M + 2^63) < 0.16: each power of x in a series carries its cut, the square's error (1 + 2x)
//   times the power before it (at most x) and that power's error shrunk by x^2: under 1.75; each
//   term adds its quotient's cut, 2.75. The powers shrink by 9 and by more than 38 (over 3.16 and
//   5.2 bits), so there are at most 21 F + 1 and 13 F + 1 terms, and what is left out weighs
//   under 2. Doubled: ln 2 within 120 F, ln(SigmoidBase) within 120 F + 76 F < 200 F (F >= 3).
// - [beyond.r] |y| ln(SigmoidBase) (|y| < 2^14, one cut) and k ln 2 (|k| < 2^15): r = t ln 2 -
//   k ln 2 within 2^14 * 200 F + 1 + 2^15 * 120 F < 2^22.8 F.
// - [beyond.exp] e^r, 0 < r < 0.7, as (e^(r / 2^16))^(2^16): r / 2^16 within 2^6.8 F + 1, and
//   its series (at most 4 F + 2 terms, each under 2^-16.5 of the one before) two cuts a term and
//   what is left out, 8 F + 5: e^(r / 2^16) within 2^6.95 F relatively. Each squaring doubles the
//   relative error and cuts once: 2^16 (2^6.95 F + 1) < 2^23.1 F relatively, and e^r < 2.02.
// [beyond.total] So the value lies within 2^24.2 F units of the power; Slack = 2^32 F leaves a
// wide margin.
TLevelResult PowerAtAnyLevel(double Y, int F) {
    const auto YBits = std::bit_cast<std::uint64_t>(Y);
    const std::uint64_t MY = (YBits & ((std::uint64_t{1} << 52) - 1)) | std::uint64_t{1} << 52;
    const int EY = static_cast<int>((YBits >> 52) & 0x7ff) - 1075; // |Y| = MY * 2^EY

    const TFixed Ln2 = TwiceAtanh(Over(TFixed(F, 1), 3));
    // z = (M - 2^63) / (M + 2^63), bit by bit.
    constexpr std::uint64_t M = 0xADF8A0902DE00D1Bu;
    const U128 Denominator = static_cast<U128>(M) + (static_cast<U128>(1) << 63);
    U128 Remainder = M - (std::uint64_t{1} << 63);
    TFixed Z(F);
    for (int Bit = 64 * F - 1; Bit >= 0; --Bit) {
        Remainder <<= 1;
        if (Remainder >= Denominator) {
            Remainder -= Denominator;
            Z.Limb[Bit >> 6] |= std::uint64_t{1} << (Bit & 63);
        }
    }
    const TFixed LnBase = Ln2 + TwiceAtanh(Z);

    // [beyond.k] k a little below t = Y log2(SigmoidBase), whose double estimate is within 2^-37
    // of it, so that r = (t - k) ln 2 lies in (0, 0.7).
    const double Estimate = Y * (static_cast<double>(Log2Base[6]) * 0x1p-63);
    const auto K = static_cast<std::int32_t>(std::floor(Estimate - 0x1p-30));
    const TFixed W = Shifted(Times(LnBase, MY), EY); // |Y| ln(SigmoidBase)
    const TFixed KLn2 = Times(Ln2, static_cast<std::uint64_t>(K < 0 ? -std::int64_t{K} : K));
    const TFixed Zero(F);
    const TFixed R =
        ((Y > 0 ? W : Zero) + (K < 0 ? KLn2 : Zero)) - ((Y < 0 ? W : Zero) + (K > 0 ? KLn2 : Zero));

    constexpr int Halvings = 16;
    const TFixed Small = Shifted(R, -Halvings);
    TFixed Term(F, 1), Exp(F, 1);
    for (std::uint64_t J = 1; !Term.IsZero(); ++J) {
        Term = Over(Term * Small, J);
        Exp = Exp + Term;
    }
    for (int I = 0; I < Halvings; ++I)
        Exp = Exp * Exp;

    // Rounded to 64 bits: the whole part is 1 or 2, so the top bit is 64 F or 64 F + 1, and the
    // Drop bits below the significand decide.
    const int Drop = 64 * F + (Exp.Limb[F] >= 2 ? 1 : 0) - 63;
    std::uint64_t Significand = Shifted(Exp, -Drop).Limb[0];
    TFixed Rest = Exp;
    for (int Bit = Drop; Bit < 64 * (F + 1); ++Bit)
        Rest.Limb[Bit >> 6] &= ~(std::uint64_t{1} << (Bit & 63));
    TFixed Half(F);
    Half.Limb[(Drop - 1) >> 6] = std::uint64_t{1} << ((Drop - 1) & 63);
    TFixed Slack(F);
    Slack.Limb[0] = std::uint64_t{1} << 32;
    Slack = Times(Slack, static_cast<std::uint64_t>(F));
    const bool Decided = Rest < Half - Slack || Half + Slack < Rest;
    std::int32_t Exponent = K + Drop - 64 * F;
    if (Half < Rest) {
        if (++Significand == 0) {
            Significand = std::uint64_t{1} << 63;
            ++Exponent;
        }
    }
    return {{Significand, Exponent}, Decided};
}

// For the tests (WatchRaisingPrecision): told of each round of PowerRaisingPrecision.
std::atomic<TRaisingPrecisionWatch> RaisingPrecisionWatch{nullptr};

// The power at Fraction limbs and then at twice as many, and so on, until a level decides. Some
// level does: the power is no midpoint (see the top of this file), so it lies some distance from
// every one, and the levels' errors shrink below any distance.
TPositiveExtended PowerRaisingPrecision(double Y, int Fraction) {
    for (;; Fraction *= 2) {
        const TLevelResult Level = PowerAtAnyLevel(Y, Fraction);
        const TRaisingPrecisionWatch Watch = RaisingPrecisionWatch.load(std::memory_order_relaxed);
        const bool GoOn = Watch != nullptr && Watch(Fraction, Level.Power, Level.Decided);
        if (Level.Decided && !GoOn)
            return Level.Power;
    }
}

} // namespace

// A round past the tables takes microseconds; a load of the watch costs it nothing, and the levels
// before never reach it.
void WatchRaisingPrecision(TRaisingPrecisionWatch Watch) {
    RaisingPrecisionWatch.store(Watch, std::memory_order_relaxed);
}

TPositiveExtended PowerOfBase(double Exponent, TPrecision From) {
    // [power.near-one] Within 2^-80 of 0 the power lies within 2^-79 of 1, far nearer to it than
    // to the midpoints 1 - 2^-65 and 1 + 2^-64 around it.
    if (!(Exponent >= 0x1p-80 || Exponent <= -0x1p-80))
        return {std::uint64_t{1} << 63, -63};
    if (From == TPrecision::Quick) {
        const TLevelResult Quick = QuickPower(Exponent);
        if (Quick.Decided) [[likely]]
            return Quick.Power;
    }
    if (From == TPrecision::Quick || From == TPrecision::Precise) {
        const TLevelResult Precise = PowerAtLevel<4>(Exponent);
        if (Precise.Decided)
            return Precise.Power;
    }
    if (From != TPrecision::Beyond) {
        const TLevelResult Finest = PowerAtLevel<6>(Exponent);
        if (Finest.Decided) [[likely]]
            return Finest.Power;
    }
    return PowerRaisingPrecision(Exponent, 8);
}

TPositiveExtended LogisticQuotient(double Activation, TPrecision From) {
    return Reciprocal(OnePlus(PowerOfBase(-Activation, From)));
}

double RoundToDouble(TPositiveExtended X) {
    const std::uint64_t S = X.Significand;
    const std::int32_t E = X.Exponent;
    if (E + 63 >= -1022) {
        // A normal double: 53 of the 64 bits. A carry out of them moves into the exponent field.
        std::uint64_t M = S >> 11;
        const std::uint64_t Rest = S & 0x7ff;
        if (Rest > 0x400 || (Rest == 0x400 && (M & 1)))
            ++M;
        return std::bit_cast<double>((static_cast<std::uint64_t>(E + 1085) << 52) + M);
    }
    // A subnormal double, a multiple of 2^-1074: Drop > 11 bits go. From 65 on the value is
    // below 2^-1075, half the least subnormal.
    const int Drop = -1074 - E;
    if (Drop > 64)
        return 0.0;
    std::uint64_t M = Drop == 64 ? 0 : S >> Drop;
    const std::uint64_t Rest = Drop == 64 ? S : S & ((std::uint64_t{1} << Drop) - 1);
    const std::uint64_t Half = std::uint64_t{1} << (Drop - 1);
    if (Rest > Half || (Rest == Half && (M & 1)))
        ++M;
    // 2^52 after rounding up is the least normal double, which the same bits give.
    return std::bit_cast<double>(M);
}

double LogisticExact(double Activation, TPrecision From) {
    if (Activation != Activation)
        return Activation;
    // [logistic.ends] Past these the chain's result is known without the power. Activation > 49:
    // the power is below 2^-70, 1 + p rounds to 1 and so does everything after it. Activation <
    // -763: the power is above 2^1100 (or beyond the extended range, which the chain NeuralNet.h
    // states makes 0), r is below 2^-1100 and the double 0.
    if (Activation > 49.0)
        return 1.0;
    if (Activation < -763.0)
        return 0.0;
    return RoundToDouble(LogisticQuotient(Activation, From));
}

} // namespace Quenlor::Detail
