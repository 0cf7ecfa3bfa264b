#pragma once
// The logistic output of a neuron, 1 / (1 + SigmoidBase ^ -Activation), rounded to a double as
// the defining chain of 64-bit roundings gives it (SigmoidBase in NeuralNet.h states the chain,
// ExactPower.h works it out exactly), mostly by one of two quick paths: in extended precision,
// or in double-double arithmetic with fused multiply-adds. Private to the library.

#include "ExactPower.h"
#include "Kernels.h"
#include "LogisticTables.h"

#include <Quenlor/NeuralNet.h>

#include <bit>
#include <cstdint>

namespace Quenlor::Detail {

// The constants of both quick paths (LogisticTables.h, which Quenlor/tools/MakeLogisticTables.cpp
// writes and a test regenerates) are worked out for this base and response.
static_assert(SigmoidBase == 0xADF8A0902DE00D1Bp-62L && ActivationResponse == 1.0L,
              "the logistic's fast path holds constants for another base or response");

// How far, relatively, the extended value below may lie from the quotient r of the defining
// chain, in units of 2^-64 (scripts/bounds.py works out each figure again, under the names in
// brackets): [extended.value] the value below is within 3.6 of the exact logistic (the reduction
// to R within 2^-64.4 absolute, the series and the sums before the table step's last within
// 0.05, then the last sum of the table step, 1 + P and the quotient one unit each).
// [extended.chain] The chain's r is within 3 of it: p is rounded to nearest, at most one unit,
// which 1 + p carries scaled by p / (1 + p) < 1, and the roundings of s and r add one each.
// [extended.margin] That makes 6.6; the margin of 16 (2^-60), less a unit for rounding each of
// its bounds, covers it, and sends from one result in 128 to one in 64 (by where the value lies
// between two powers of two) to the exact chain.
inline constexpr long double LogisticMargin = 0x1p-60L;

// The logistic for Activation when no extended value within LogisticMargin of it is a rounding
// boundary between two doubles: then every such value, and so the chain's r, rounds to the same
// double, which goes to Out. False (Out unspecified) otherwise, and for activations beyond +-700,
// where results near 0 lose precision as doubles.
inline bool LogisticLongDouble(double Activation, double& Out) {
    if (!(Activation >= -700.0 && Activation <= 700.0))
        return false;
    const double Exponent = -Activation; // the power is 2^(Exponent * log2(SigmoidBase))
    // M: 128 times that power of two, to the nearest integer or one off; adding and removing
    // 1.5 * 2^52 rounds in double without a library call.
    const double Nearest = (Exponent * Log2Base128 + 0x1.8p52) - 0x1.8p52;
    const auto M = static_cast<std::int32_t>(Nearest);
    // R = Exponent * log2(SigmoidBase) - M / 128, |R| <= 1/256 and a little: the first product
    // is exact, the difference of it and M / 128 rounds once.
    const long double X = Exponent;
    long double R = X * Log2BaseHigh - static_cast<long double>(Nearest) * 0x1p-7L;
    R += X * Log2BaseMiddle + X * Log2BaseLow;
    const long double* C = PowerSeries;
    // The series in three pairs of terms that do not wait on each other (R^2 and R^4 weigh
    // them): a third of the chain of dependent steps of one pair after another.
    const long double R2 = R * R;
    const long double Q =
        R * (((C[0] + R * C[1]) + R2 * (C[2] + R * C[3])) + (R2 * R2) * (C[4] + R * C[5]));
    const long double* T = PowerTable[M & 127];
    // 2^(M >> 7) is a normal double for |M| <= 700 * 185.
    const auto Scale = std::bit_cast<double>(static_cast<std::uint64_t>((M >> 7) + 1023) << 52);
    const long double Power = (T[0] + (T[1] + T[0] * Q)) * Scale;
    const long double Value = 1.0L / (1.0L + Power);
    const auto Low = static_cast<double>(Value - Value * LogisticMargin);
    const auto High = static_cast<double>(Value + Value * LogisticMargin);
    Out = Low;
    return Low == High;
}

// --- The same quick path in double-double arithmetic with fused multiply-adds ---
//
// Where the processor has a fused multiply-add this path replaces the extended one above; it
// decides an activation in [-680, 680] when every value within LogisticDoubleMargin (relatively)
// of its own value V rounds to one double, which is then the chain's answer: the chain's r lies
// within 3 * 2^-64 of the exact logistic L (see LogisticMargin), and V within 2^-66.8 of L.
//
// Error of V, relative, step by step (u = 2^-53 is the rounding of one double operation;
// scripts/bounds.py works out each figure again, under the names in brackets):
// - [double-double.y] Y = -a * log2(SigmoidBase) as Yh + Yl: Yh * high part exact (fma), the rest
//   (|a| < 2^9.5, log2 to 2^-106) under 2^-95 absolute; the power moves by ln 2 times that.
// - [double-double.r] M = round(128 Yh), R0 = Yh - M / 128 exact (both multiples of ulp(Yh),
//   |R0| <= 2^-8), and R = R0 + Yl normalised exactly (TwoSum) into Rh + Rl, |Rh| < 2^-7.99,
//   |Rl| <= 2^-61.
// - [double-double.series] 2^R - 1 = c1 R + c2 R^2 + ... + c7 R^7 (c_k = ln2^k / k!; the next
//   term is below 2^-83): c1 Rh exact as A1 + its fma residue; c1 to 2^-107 (double-double);
//   Rh^2 (c2 + ...) is below 2^-18 and carries five roundings at full weight (Rh^2; in the
//   series, the first pair's fma and the two that join the pairs, each under 2^-53 of a value
//   near c2; the product): 2^-68.6; the cross term 2 c2 Rh Rl, the terms left out, the
//   constants' own roundings and the other sums (the last one's rounding included) add under
//   2^-70. Q = A1 + Qlo within 2^-68.1.
// - [double-double.p] The table: 2^(j/128) as a double-double (Th + Tl, to 2^-105). P = Th (1 +
//   Q) + Tl (1 + Q): Th * A1 exact (fma), Th + Mh exact (FastTwoSum, |Th| >= 1 > |Mh|), the low
//   part's sum of terms below 2^-16.9 rounds under 2^-69; Tl Qlo, left out, is under 2^-53 *
//   2^-17.8; with Q's error, which Th scales as it scales P (1 + Q > 0.997): P within 2^-67.3
//   relatively. Scaling by 2^(M >> 7), |M >> 7| <= 982, keeps the high part normal and is exact
//   but where the low part falls below 2^-1022: under 2^-92 of P.
// - [double-double.s] S = 1 + P (TwoSum, the low parts added, then FastTwoSum: under 2^-68.9 from
//   adding a low part up to 2^-16 of S), an error of P weighs P / (1 + P) < 1.
// - [double-double.v] V = 1 / S: Vh = 1 / Sh, the residue 1 - Vh Sh exact (fma), Vl = Vh (E -
//   Vh Sl): the neglected square and the roundings are under 2^-100.
// [double-double.total] So |V - L| < 2^-66.8 L. The chain's r lies within 3 * 2^-64 + 2^-66.8 <
// 3.3 * 2^-64 of V, and the margin of 4 * 2^-64 leaves room for the roundings of the two bounds
// themselves (2^-104 each). From one result in 512 to one in 256 (by where V lies between two
// powers of two) are sent on to the exact chain.
inline constexpr double LogisticDoubleMargin = 0x1p-62;

// [double-double.table] 2^(J / 128) as a double-double, made from PowerTable: the high part is its
// first entry rounded to a double; what that leaves (at most 11 bits, exact) and the second entry
// make the low part.
// tests/Quenlor/KernelTest.cpp checks it and the other double-double constants against the
// extended ones.
struct TPowerTableDD {
    double High[128];
    double Low[128];
};
inline constexpr TPowerTableDD PowerTableDD = [] {
    TPowerTableDD T{};
    for (int J = 0; J < 128; ++J) {
        const auto High = static_cast<double>(PowerTable[J][0]);
        T.High[J] = High;
        T.Low[J] =
            static_cast<double>(PowerTable[J][0] - High) + static_cast<double>(PowerTable[J][1]);
    }
    return T;
}();

// The steps for one activation: a double lane, and the C library's fma where the processor
// fuses none (the same bits, slowly).
namespace ScalarLanes {
using V = double;
using I = std::int64_t;
[[gnu::always_inline]] inline V Set(double X) {
    return X;
}
[[gnu::always_inline]] inline V Fma(V A, V B, V C) {
    return __builtin_fma(A, B, C);
}
[[gnu::always_inline]] inline V Fms(V A, V B, V C) {
    return __builtin_fma(A, B, -C);
}
[[gnu::always_inline]] inline I Bits(V A) {
    return std::bit_cast<I>(A);
}
[[gnu::always_inline]] inline V Real(I A) {
    return std::bit_cast<V>(A);
}
[[gnu::always_inline]] inline V Gather(const double* Table, I Index) {
    return Table[Index];
}
#define QUENLOR_LANES
#include "LogisticLanes.h"
#undef QUENLOR_LANES
} // namespace ScalarLanes

// The logistic for Activation when every value within LogisticDoubleMargin of its double-double
// value rounds to one double (that double goes to Out); false otherwise and beyond +-680. Exact
// wherever fma is (the library calls it only where the processor fuses it; elsewhere the C
// library's fma gives the same bits, slowly). Always inlined: a copy of its own would be compiled
// for the baseline processor, whose fma is the C library's call even where LogisticFma calls it.
[[gnu::always_inline]] inline bool LogisticDoubleDouble(double Activation, double& Out) {
    if (!(Activation >= -680.0 && Activation <= 680.0))
        return false;
    const ScalarLanes::TLogisticBounds Bounds = ScalarLanes::LogisticBounds(-Activation);
    Out = Bounds.Low;
    return Bounds.Low == Bounds.High;
}

// The logistic by the quick path Quick, or by the exact chain where it declines.
template <bool (*Quick)(double, double&)>
[[gnu::always_inline]] inline double LogisticQuickOrExact(double Activation) {
    double Out;
    if (Quick(Activation, Out)) [[likely]]
        return Out;
    return LogisticExact(Activation);
}

// The logistic, bit for bit as the defining chain gives it, by the kernel in use: the
// double-double quick path where the processor fuses multiply-adds, the extended one otherwise,
// the exact chain when it declines.
inline double Logistic(double Activation) {
    return Kernels().Logistic(Activation);
}

} // namespace Quenlor::Detail
