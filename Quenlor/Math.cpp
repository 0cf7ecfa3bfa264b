// Correctly rounded exp, log, tanh, sin and cos from IEEE basic operations and integer arithmetic
// alone.
//
// Each function first tries a quick path in double-double arithmetic: a value YH + YL whose
// distance from the exact result is bounded (each bound is worked out step by step below), and a
// rounding test (Decide) that answers only when every value within that bound rounds to the same
// double. Otherwise an exact path works the result out in integer fixed point of F limbs of 64
// bits with a bound of its own, and tries again with twice the limbs until every value within
// the bound rounds to the same double.
//
// That loop ends. Every midpoint between two doubles is a rational number, and no result here
// is one: by Lindemann-Weierstrass, e^a is transcendental for every algebraic a other than 0, so
// exp(x) for a double x != 0, log(x) for a double x != 1 (were it algebraic, x = e^log(x) would
// be transcendental), tanh(x) = (e^2x - 1) / (e^2x + 1) for x != 0 (were it algebraic, so would
// e^2x be), and sin(x) and cos(x) for x != 0 (were either algebraic, so would be the other, as
// sin^2 + cos^2 = 1, and e^ix = cos x + i sin x) are transcendental; the trivial points exp(0) =
// 1, log(1) = 0, tanh(0) = 0, sin(0) = 0 and cos(0) = 1 are answered before. So each result lies
// some distance from every midpoint, and the bounds of the exact path, which shrink below any
// distance as F grows, leave the interval on one side.
//
// The arithmetic is exact whatever the compiler may do: the library is built without
// contraction (a * b + c stays two roundings), and each entry point takes the library's own
// floating-point settings (FloatSettings.h), so no caller's rounding mode, x87 precision or
// flushing of subnormals reaches a step.
#include <Quenlor/Math.h>

#include "FixedPoint.h"
#include "FloatSettings.h"
#include "MathPaths.h"
#include "MathTables.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <vector>

namespace Quenlor {

namespace Detail {

namespace {

// --- Double-double arithmetic ---

// S + E = A + B exactly.
inline void TwoSum(double A, double B, double& S, double& E) {
    S = A + B;
    const double BV = S - A;
    const double AV = S - BV;
    E = (A - AV) + (B - BV);
}

// S + E = A + B exactly, for |A| >= |B| or A = 0.
inline void FastTwoSum(double A, double B, double& S, double& E) {
    S = A + B;
    E = B - (S - A);
}

// H + L = A with H and L of at most 26 significant bits (Veltkamp), for |A| < 2^995.
inline void Split(double A, double& H, double& L) {
    const double C = 0x1.0000002p27 * A; // 2^27 + 1
    H = C - (C - A);
    L = A - H;
}

// P + E = A * B exactly, for products far from overflow and underflow: by a fused multiply-add
// where Fused (the quick paths are compiled both ways and take it where the processor has one),
// else by Dekker's products of halves. E is the exact rest either way, so both give the same bits;
// a C library's fma in software would be exact too, but slow.
template <bool Fused> inline void TwoProduct(double A, double B, double& P, double& E) {
    P = A * B;
    if constexpr (Fused) {
        E = __builtin_fma(A, B, -P);
    } else {
        double AH, AL, BH, BL;
        Split(A, AH, AL);
        Split(B, BH, BL);
        E = ((AH * BH - P) + AH * BL + AL * BH) + AL * BL;
    }
}

// The quick paths' steps are templates on Fused, inlined into one entry point per path and way.
#define QUENLOR_STEP template <bool Fused> [[gnu::always_inline]] inline

// 2^K for a normal power.
inline double PowerOfTwo(std::int32_t K) {
    return std::bit_cast<double>(static_cast<std::uint64_t>(K + 1023) << 52);
}

// The rounding test: Out = the double nearest the exact value, when that value lies within
// Margin |YH| of YH + YL and every value so near rounds to the same double; false otherwise.
// YL - D and YL + D round by at most 2^-53 (|YL| + D) <= 2^-105 |YH| (|YL| <= 2^-53 |YH|, D
// <= 2^-60 |YH|), so the two sums bracket every value within (Margin - 2^-105) |YH| of YH + YL,
// and each sum is rounded once, to nearest: when they agree, rounding (which is monotone) gives
// every value between them, the exact one included, that same double. |YH| is above 2^-80
// here (no quick path gives less), so D is a normal number, exact.
inline bool Decide(double YH, double YL, double Margin, double& Out) {
    const double D = (YH < 0 ? -YH : YH) * Margin;
    const double Low = YH + (YL - D);
    const double High = YH + (YL + D);
    Out = Low;
    return Low == High;
}

// --- exp ---
//
// X = (N / 128) ln 2 + r, with N = 128 K + J, 0 <= J < 128, so e^X = 2^K 2^(J / 128) e^r.
//
// Reduction, for |X| <= 746:
// - t = X * ExpInverseStep lies within 2^-52 |t| <= 2^-34.9 of X * 128 / ln 2 (|t| < 2^17.1),
//   and N is t rounded to a whole number (adding and removing 1.5 * 2^52): so |N| < 2^17.1 and
//   |r| <= (1/2 + 2^-34.9) ln 2 / 128 < 2^-8.49.
// - ln 2 / 128 = S0 + S1 + S2 + s: S0 and S1 of 35 significant bits, |S2| < 2^-82, |s| <
//   2^-135. N S0 and N S1 are exact (18 + 35 bits). R1 = X - N S0 is exact: X and N S0 are
//   multiples of ulp(X) (N S0 of 2^-42, and |X| < 2^10), and |R1| < 2^53 ulp(X) (R1 = X when
//   N = 0; otherwise |R1| < 2^-8 while |X| >= 2^-8.5 makes ulp(X) >= 2^-61).
// - R1 - N S1 = S + E exactly (TwoSum); N S2 rounds by under 2^-114.9 and E - N S2 (|E| <=
//   2^-61, |N S2| < 2^-64.9) by under 2^-113.9; N s is under 2^-117.9; S + that = RH + RL
//   exactly (TwoSum). So r = RH + RL within 2^-113.
//
// Q = e^r - 1 = r + r^2 / 2 + ... + r^7 / 7! (the terms left out, from r^8 / 8!, are under
// 2^-74.7 |r|), with its errors relative to |r|:
// - RH^2 = Q2 + Q2E exactly (TwoProduct); halving both is exact; RH + Q2 / 2 = U1 + U2 exactly
//   (FastTwoSum, |RH| > RH^2).
// - Tail = RH Q2 (c3 + RH (c4 + RH (c5 + RH (c6 + RH c7)))), c_k = 1/k! as doubles: about
//   r^3 / 6, under 2^-19.56 |r|. Its roundings (Q2 for r^2, the constants, Horner's steps, the
//   two products) make under 5.1 units of 2^-53 of it: 2^-70.2 |r|. RH in place of r (|RL| <=
//   2^-53 |RH|) moves the r^3 / 6 term by r^2 RL / 2: 2^-71 |r|.
// - Low = U2 + (RL + (RH RL + (Q2E / 2 + Tail))): RH RL is r's first-order share of r^2 / 2;
//   RL^2 / 2 left out is under 2^-123 |r|. Each partial sum is under 2^-19.4 |r|: four
//   additions round by under 2^-70.5 |r| in all.
// - QH + QL = U1 + Low exactly (FastTwoSum).
// So QH + QL lies within 2^-68.9 |r| of e^RH+RL - 1, and within 2^-68.8 |Q| + 2^-112.9 of Q
// (|Q| >= 0.997 |r|; r's 2^-113 moves Q by at most e^r times it).
QUENLOR_STEP void ExpCore(double X, std::int32_t& N, double& QH, double& QL) {
    const double Shift = 0x1.8p52;
    const double NF = (X * ExpInverseStep + Shift) - Shift;
    N = static_cast<std::int32_t>(NF);
    const double R1 = X - NF * ExpStep[0];
    double S, E;
    TwoSum(R1, -(NF * ExpStep[1]), S, E);
    double RH, RL;
    TwoSum(S, E - NF * ExpStep[2], RH, RL);
    double Q2, Q2E;
    TwoProduct<Fused>(RH, RH, Q2, Q2E);
    double U1, U2;
    FastTwoSum(RH, 0.5 * Q2, U1, U2);
    const double* C = ExpSeries;
    const double Tail = (RH * Q2) * (C[0] + RH * (C[1] + RH * (C[2] + RH * (C[3] + RH * C[4]))));
    const double Low = U2 + (RL + (RH * RL + (0.5 * Q2E + Tail)));
    FastTwoSum(U1, Low, QH, QL);
}

// e^X = 2^K T (1 + Q), T = 2^(J / 128) = TH + TL within 2^-106 T (the table's double-double).
// - TH QH = A + AE exactly (TwoProduct), TH + A = S + SE exactly (FastTwoSum, TH >= 1 > |A|).
// - Low = SE + (AE + (TH QL + TL (1 + QH))): |SE| <= 2^-52, |AE| <= 2^-60.5, |TH QL| <=
//   2^-60.5, |TL| <= 2^-53; the roundings of 1 + QH, the two products and the three sums are
//   under 2^-102.9 together, and TL QL, left out, under 2^-114.5.
// - Q's error weighs T (2^-68.8 |Q| + 2^-112.9) <= T (2^-77.3 + 2^-112.9) (|Q| < 2^-8.48).
// - YH + YL = S + Low exactly (FastTwoSum).
// Relative to e^X / 2^K >= T (1 - 2^-8.48) >= 0.997: under 2^-77.2. The test allows 2^-75.
constexpr double ExpMargin = 0x1p-75;

// Every exponent with a normal result: 2^K >= 2^-1021 keeps e^X >= 0.997 * 2^-1021. From 2^-1023
// down (Y < 2) every result is subnormal; 2^-1022 gives either and is left to the exact path.
constexpr std::int32_t ExpLeastScale = -1021;

// The multiple of 2^-1074 nearest 2^K Y, Y within ExpMargin YH of YH + YL, for -1077 <= K <=
// -1023, where 2^K Y is subnormal, when every value so near gives the same one.
// - W = 2^s Y, s = K + 1074 in [-3, 51]: WH = 2^s YH (at least 2^-4, below 2^52) is exact, WL =
//   2^s YL (|WL| <= 2^-53 WH < 1/2) exact or within 2^-1074.
// - 2^52 + WH = T + TE exactly (TwoSum): in [2^52, 2^53) the doubles are the whole numbers, so T
//   - 2^52 is WH rounded to a whole number n and TE = WH - n lies in [-1/2, 1/2].
// - W lies within D = ExpMargin WH of n + TE + WL; Lo = TE + (WL - D) and Hi = TE + (WL + D),
//   under 1.01 in size, round by under 2^-52.4 each. When both lie, with 2^-50 to spare, on the
//   same side of -1/2 and of 1/2, W rounds to n - 1, n or n + 1 accordingly (never a tie).
bool SubnormalExp(double YH, double YL, std::int32_t K, double& Out) {
    const double Scale = PowerOfTwo(K + 1074);
    const double WH = YH * Scale, WL = YL * Scale;
    double T, TE;
    TwoSum(0x1p52, WH, T, TE);
    const double D = WH * ExpMargin;
    const double Lo = TE + (WL - D), Hi = TE + (WL + D);
    // -1, 0 or 1 for below -1/2, between, above 1/2; 2 within 2^-50 of either.
    const auto Side = [](double V) {
        constexpr double Near = 0x1p-50;
        if (V > 0.5 + Near)
            return 1;
        if (V < -0.5 - Near)
            return -1;
        return V < 0.5 - Near && V > -0.5 + Near ? 0 : 2;
    };
    const int Step = Side(Lo);
    if (Step == 2 || Side(Hi) != Step)
        return false;
    // At least 0: Lo < -1/2 needs TE < 0, so n >= 1.
    const auto Multiple = static_cast<std::int64_t>(T - 0x1p52) + Step;
    Out = std::bit_cast<double>(static_cast<std::uint64_t>(Multiple));
    return true;
}

// e^X for 2^-54 < |X| <= 746, when the quick path decides it.
QUENLOR_STEP bool QuickExpWith(double X, double& Out) {
    std::int32_t N;
    double QH, QL;
    ExpCore<Fused>(X, N, QH, QL);
    const std::int32_t K = N >> 7; // rounded down
    const std::int32_t J = N & 127;
    if (K == ExpLeastScale - 1)
        return false;
    const double TH = ExpTable[J][0], TL = ExpTable[J][1];
    double A, AE;
    TwoProduct<Fused>(TH, QH, A, AE);
    double S, SE;
    FastTwoSum(TH, A, S, SE);
    const double Low = SE + (AE + (TH * QL + TL * (1.0 + QH)));
    double YH, YL;
    FastTwoSum(S, Low, YH, YL);
    // Subnormal results round at another place than 53 bits down.
    if (K < ExpLeastScale)
        return SubnormalExp(YH, YL, K, Out);
    double Y;
    if (!Decide(YH, YL, ExpMargin, Y))
        return false;
    // 2^K in two normal factors (K <= 1024): both products are exact for a normal result, and
    // the second gives +inf exactly when 2^K Y, the exact value rounded, reaches 2^1024.
    const std::int32_t K1 = K / 2;
    Out = (Y * PowerOfTwo(K1)) * PowerOfTwo(K - K1);
    return true;
}

// --- log ---
//
// X = 2^e m, m in [1, 2), J = (m - 1) * 128 rounded to a whole number (0 to 128), C = C_J
// (LogReciprocal), and from J = 64 on e' = e + 1 (else e' = e): ln X = e' ln 2 + T_J +
// ln(1 + r), r = m C - 1, T_J = -ln C_J less ln 2 from J = 64 on (LogTable).
// - m C = P + PE exactly (TwoProduct); P - 1 is exact (P within 2^-7.9 of 1); P - 1 + PE = RH +
//   RL exactly (TwoSum): r is exact, and |r| <= |m / (1 + J / 128) - 1| + 2^-52 < 2^-7.99.
// - ln(1 + r) = r - r^2 / 2 + r^3 / 3 - ... + r^9 / 9 (left out, from r^10 / 10: under 2^-75.2
//   |r|), worked as e^r - 1 is (ExpCore) with -1/2 and the constants (-1)^(k+1) / k, relative
//   to |r|: RH^2 = Q2 + Q2E and RH - Q2 / 2 = U1 + U2 exactly; Tail = RH Q2 (1/3 - RH / 4 + ...)
//   is under 2^-17.56 |r|, its roundings under 5.1 units of 2^-53 of it: 2^-68.2 |r|; RL (1 -
//   RH) stands for RL / (1 + RH), leaving out RL RH^2: 2^-69 |r|; the four sums of LowL, each
//   partial sum under 2^-17.5 |r|, round by under 2^-68.5 |r|. So ln(1 + r) = U1 + LowL within
//   2^-66.85 |r|.
// - e' LN0 is exact (LN0 of 42 bits, |e'| < 2^11); ln 2 - LN0 - LN1 is under 2^-96 and e' times
//   it under 2^-85.9; e' LN1 (under 2^-32.9) rounds by under 2^-85.9.
// - e' LN0 + TH = S1 + T1 and S1 + U1 = S2 + T2 exactly (TwoSum); Low = ((T1 + T2) + (e' LN1 +
//   TL)) + LowL rounds by under 2^-95.5, 2^-85.8 and 2^-78.4 (LowL is under 2^-25.5); T_J's
//   double-double is within 2^-106 |T_J| < 2^-107.
// - YH + YL = S2 + Low exactly (FastTwoSum).
// Relative to ln X: where e' = 0 and T_J = 0 (X within 2^-8 of 1), the other steps add zeros
// exactly and |ln(1 + r)| >= 0.998 |r|: under 2^-66.8. Elsewhere |ln X| >= 2^-9.01 (the least
// at e' = 0 and J = 1 or 127) and the errors add to under 2^-74.7 absolutely: under 2^-65.6,
// and under 2^-72.9 where e' != 0 (|ln X| > 0.287). The test allows 2^-65.
constexpr double LogMargin = 0x1p-65;

// ln X for a finite X > 0, X != 1, when the quick path decides it.
QUENLOR_STEP bool QuickLogWith(double X, double& Out) {
    // A subnormal X as X 2^54 (exact) and 54 less in the exponent.
    const bool Subnormal = X < 0x1p-1022;
    const auto Bits = std::bit_cast<std::uint64_t>(Subnormal ? X * 0x1p54 : X);
    const std::uint64_t Fraction = Bits & ((std::uint64_t{1} << 52) - 1);
    const auto J = static_cast<std::int32_t>((Fraction + (std::uint64_t{1} << 44)) >> 45);
    const std::int32_t Exponent =
        static_cast<std::int32_t>(Bits >> 52) - 1023 + (J >= 64 ? 1 : 0) - (Subnormal ? 54 : 0);
    const double M = std::bit_cast<double>(Fraction | (std::uint64_t{1023} << 52));
    double P, PE;
    TwoProduct<Fused>(M, LogReciprocal[J], P, PE);
    double RH, RL;
    TwoSum(P - 1.0, PE, RH, RL);
    double Q2, Q2E;
    TwoProduct<Fused>(RH, RH, Q2, Q2E);
    double U1, U2;
    FastTwoSum(RH, -0.5 * Q2, U1, U2);
    const double* C = LogSeries;
    const double Tail =
        (RH * Q2) *
        (C[0] + RH * (C[1] + RH * (C[2] + RH * (C[3] + RH * (C[4] + RH * (C[5] + RH * C[6]))))));
    const double LowL = U2 + (RL + ((-0.5 * Q2E + Tail) - RH * RL));
    const auto E = static_cast<double>(Exponent);
    double S1, T1, S2, T2;
    TwoSum(E * LogLn2[0], LogTable[J][0], S1, T1);
    TwoSum(S1, U1, S2, T2);
    const double Low = ((T1 + T2) + (E * LogLn2[1] + LogTable[J][1])) + LowL;
    double YH, YL;
    FastTwoSum(S2, Low, YH, YL);
    return Decide(YH, YL, LogMargin, Out);
}

// --- tanh ---
//
// tanh a = E / (E + 2), E = e^2a - 1, for a = |X| in [2^-27, 19.1]: 2a = (N / 128) ln 2 + r as
// for exp, N >= 0, E = 2^K T (1 + Q) - 1.
// - 2^K TH - 1 = B + BE exactly (TwoSum; the scaling by 2^K <= 2^55 is exact). 2^K TH QH = A +
//   AE exactly; B + A = S + SE exactly (TwoSum); Low = SE + (BE + (AE + (2^K TH QL + 2^K TL (1 +
//   QH)))); EH + EL = S + Low exactly (FastTwoSum: |S| > |Low|).
// - E >= e^(2a) - 1 >= 2a, and E >= 2^-8.5 when N >= 1 (2a >= ln 2 / 256). Q's error weighs 2^K
//   T (2^-68.8 |Q| + 2^-112.9): 2^-68.8 |Q| of the size of E when N = 0 (E = Q, T = 1), and when
//   N >= 1 at most 2^-68.78 E (the ratio 2^K T |Q| / E is largest, 1.007, at N = 1). The table's
//   2^-106 T and r's error are under 2^-97 E, and the roundings of Low (each under 2^-53 of
//   parts under 2^-51 2^K T) under 2^-95 E. So EH + EL is within 2^-68.77 E.
// - E + 2 = DH + DE exactly (TwoSum), DL = DE + EL (rounding under 2^-105 (E + 2)).
// - The quotient: QH = EH / DH, QH DH = P + PE exactly, EH - P exact (Sterbenz), the remainder's
//   steps and the last division round by under 2^-103 of the quotient in all.
// - An error of E moves E / (E + 2) by 2 / (E + 2) of it relatively, at most its own size.
// So YH + YL lies within 2^-68.7 of tanh a relatively. The test allows 2^-67.
constexpr double TanhMargin = 0x1p-67;

// tanh |X| for 2^-27 <= |X| <= 19.1, when the quick path decides it.
QUENLOR_STEP bool QuickTanhWith(double X, double& Out) {
    const double Twice = 2.0 * (X < 0 ? -X : X);
    std::int32_t N;
    double QH, QL;
    ExpCore<Fused>(Twice, N, QH, QL);
    const double Scale = PowerOfTwo(N >> 7);
    const double TH = ExpTable[N & 127][0] * Scale, TL = ExpTable[N & 127][1] * Scale;
    double B, BE;
    TwoSum(TH, -1.0, B, BE);
    double A, AE;
    TwoProduct<Fused>(TH, QH, A, AE);
    double S, SE;
    TwoSum(B, A, S, SE);
    const double Low = SE + (BE + (AE + (TH * QL + TL * (1.0 + QH))));
    double EH, EL;
    FastTwoSum(S, Low, EH, EL);
    double DH, DE;
    TwoSum(2.0, EH, DH, DE);
    const double DL = DE + EL;
    const double YH0 = EH / DH;
    double P, PE;
    TwoProduct<Fused>(YH0, DH, P, PE);
    const double YL0 = (((EH - P) - PE) + (EL - YH0 * DL)) / DH;
    double YH, YL;
    FastTwoSum(YH0, YL0, YH, YL);
    return Decide(YH, YL, TanhMargin, Out);
}

// --- sin and cos ---
//
// |X| = k pi / 2 + y, |y| <= pi / 4 + 2^-31 (y = |X| and k = 0 when |X| <= pi / 4), then y = j /
// 128 + z, |z| <= 2^-8 + 2^-52, and sin and cos of y from sin(j / 128) and cos(j / 128) and short
// series in z. Up to 2^20 the reduction works in doubles, beyond (and where y comes too near 0
// for that) in integers.
//
// The reduction, for |X| > pi / 4, in integers: |X| = M 2^E (M of 53 bits, E >= -53) and 2 / pi
// = sum of b_i 2^-i. |X| 2 / pi = sum of M b_i 2^(E - i), and only the terms with E - i < 2
// weigh on it modulo 4 (M is whole): the 256 bits b_I0 to b_I0+255, I0 = max(1, E - 1), times M
// give it; the bits left out weigh under M 2^(E - I0 - 255) <= 2^-201. Bits 0 and 1 of the
// product's whole part are k modulo 4, its fraction f (after taking 1 - f and one more quarter
// when f >= 1/2) gives y = f pi / 2, |f| <= 1/2. The path declines when |f| < 2^-70 (no double
// comes so near a multiple of pi / 2: the nearest, 6381956970095103 * 2^797, leaves |f| near
// 2^-61.6), so the bits left out are under 2^-131 |f|, and the 128 bits of |f| read from its first
// one bit hold it to 2^-127; their top 53 and next 64 bits as two doubles, the second rounded
// (2^-105 of |f|), times pi / 2 as a double-double (2^-106), the products' roundings (2^-104):
// y = YH + YL within 2^-103 |y|.

// Reduces A = |X| > pi / 4: Quadrant gets k modulo 4, YH + YL gets |y| and Negative y's sign.
// False when |f| < 2^-70 (no double makes that).
QUENLOR_STEP bool ReduceHalfPi(double A, int& Quadrant, double& YH, double& YL, bool& Negative) {
    const auto Bits = std::bit_cast<std::uint64_t>(A);
    const std::uint64_t M = (Bits & ((std::uint64_t{1} << 52) - 1)) | std::uint64_t{1} << 52;
    const int E = static_cast<int>(Bits >> 52) - 1075;
    const int I0 = E - 1 > 1 ? E - 1 : 1;
    // Bits b_I0 on: b_i is bit 63 - (i - 1) % 64 of entry (i - 1) / 64.
    const auto Window = [](int First) {
        const int Q = (First - 1) >> 6, R = (First - 1) & 63;
        return R == 0 ? TwoOverPiBits[Q]
                      : (TwoOverPiBits[Q] << R) | (TwoOverPiBits[Q + 1] >> (64 - R));
    };
    // P = M * W, W the 256-bit window, most significant limb last.
    std::uint64_t P[5];
    std::uint64_t Carry = 0;
    for (int K = 0; K < 4; ++K) {
        const U128 T = static_cast<U128>(M) * Window(I0 + 64 * (3 - K)) + Carry;
        P[K] = static_cast<std::uint64_t>(T);
        Carry = static_cast<std::uint64_t>(T >> 64);
    }
    P[4] = Carry;
    // The bit of P of weight 1 in |X| 2 / pi: 256 - E or 256.
    const int Point = I0 + 255 - E;
    const auto BitsFrom = [&P](int Lowest) {
        const int Q = Lowest >> 6, R = Lowest & 63;
        const std::uint64_t Low = Q >= 0 && Q < 5 ? P[Q] : 0;
        const std::uint64_t High = Q + 1 >= 0 && Q + 1 < 5 ? P[Q + 1] : 0;
        return R == 0 ? Low : (Low >> R) | (High << (64 - R));
    };
    Quadrant = static_cast<int>(BitsFrom(Point) & 3);
    // The fraction alone, bits Point - 1 down to 0.
    for (int K = 0; K < 5; ++K) {
        const int Kept = Point - 64 * K;
        if (Kept <= 0)
            P[K] = 0;
        else if (Kept < 64)
            P[K] &= (std::uint64_t{1} << Kept) - 1;
    }
    Negative = (BitsFrom(Point - 1) & 1) != 0;
    if (Negative) {
        // 1 - f, on the Point bits of the fraction.
        Quadrant = (Quadrant + 1) & 3;
        std::uint64_t Borrow = 1;
        for (int K = 0; K < 5; ++K) {
            const U128 T = static_cast<U128>(~P[K]) + Borrow;
            P[K] = static_cast<std::uint64_t>(T);
            Borrow = static_cast<std::uint64_t>(T >> 64);
            const int Kept = Point - 64 * K;
            if (Kept <= 0)
                P[K] = 0;
            else if (Kept < 64)
                P[K] &= (std::uint64_t{1} << Kept) - 1;
        }
    }
    int Top = -1;
    for (int K = 4; K >= 0 && Top < 0; --K)
        if (P[K] != 0)
            Top = 64 * K + 63 - std::countl_zero(P[K]);
    // Top >= Point - 70 >= 185 leaves 128 bits from it down.
    if (Top < Point - 70)
        return false;
    const std::uint64_t High = BitsFrom(Top - 63), Next = BitsFrom(Top - 127);
    // |f| = High 2^(Top - 63 - Point) + Next 2^(Top - 127 - Point) + (under 2^(Top - 127 - Point)).
    const double FH = static_cast<double>(High >> 11) * PowerOfTwo(Top - 52 - Point);
    const double FL =
        static_cast<double>((High & 0x7ff) << 53 | Next >> 11) * PowerOfTwo(Top - 116 - Point);
    double P1, P1E;
    TwoProduct<Fused>(FH, HalfPi[0], P1, P1E);
    FastTwoSum(P1, P1E + (FH * HalfPi[1] + FL * HalfPi[0]), YH, YL);
    return true;
}

// Reduces pi / 4 < A <= 2^20 as ReduceHalfPi does, in doubles (Cody and Waite): false when |y| <
// 2^-40, which ReduceHalfPi then takes.
// - k = A * TwoOverPi rounded to a whole number (1.5 * 2^52 added and removed) lies within 1/2 +
//   2^-32 of A 2 / pi, so |y| <= pi / 4 + 2^-31 and k < 2^20.
// - pi / 2 = H0 + H1 + H2 + H3 + h (H0, H1, H2 of 32 significant bits, |H3| < 2^-103, |h| <
//   2^-156): k H0, k H1 and k H2 are exact; A - k H0 is exact (both are multiples of ulp(A),
//   k H0 of 2^-31 and A >= 1/2 of 2^-53, and |A - k H0| < 1); the two TwoSums are exact; k H3
//   (under 2^-83) rounds by under 2^-136 and k h is under 2^-136.
// - Low = (E + E2) - k H3, |E| <= 2^-53 |S| <= 2^-53 (|y| + 2^-47), |E2| <= 2^-53 (|y| + 2^-82):
//   its two roundings are under 2^-104.9 |y| + 2^-136.
// So YH + YL lies within 2^-104.9 |y| + 2^-134.9, within 2^-94.8 |y| where |y| >= 2^-40.
QUENLOR_STEP bool ReduceHalfPiShort(double A, int& Quadrant, double& YH, double& YL,
                                    bool& Negative) {
    const double Shift = 0x1.8p52;
    const double KF = (A * TwoOverPi + Shift) - Shift;
    const double R1 = A - KF * HalfPiParts[0];
    double S, E, S2, E2;
    TwoSum(R1, -(KF * HalfPiParts[1]), S, E);
    TwoSum(S, -(KF * HalfPiParts[2]), S2, E2);
    double RH, RL;
    FastTwoSum(S2, (E + E2) - KF * HalfPiParts[3], RH, RL);
    if (!(RH >= 0x1p-40 || RH <= -0x1p-40))
        return false;
    Quadrant = static_cast<int>(static_cast<std::int64_t>(KF) & 3);
    Negative = RH < 0;
    YH = Negative ? -RH : RH;
    YL = Negative ? -RL : RL;
    return true;
}

// sin y (Sine) or cos y for y = YH + YL in [0, pi / 4 + 2^-31], within 2^-67.3 relatively.
// j = YH * 128 rounded, a = j / 128; YH - a is exact (Sterbenz for j >= 1), and with YL it makes
// z = ZH + ZL exactly (TwoSum), |ZL| <= 2^-53 |ZH|. With Sa + Sa', Ca + Ca' the table's sin a and
// cos a (within 2^-106 each):
//   sin y = Sa + Sa (cos z - 1) + Ca sin z,   cos y = Ca + Ca (cos z - 1) - Sa sin z,
// both U + U CZ + V SZ with (U, V) = (S, C) or (C, -S).
// - SZ = ZH + SZL, SZL = ZL + (Tail - ZH^2 ZL / 2), Tail = ZH Z2 (-1/6 + Z2 (1/120 - Z2 / 5040))
//   (Z2 = RN(ZH^2)): Tail is under 2^-18.58 |z| with roundings under 4.1 units of 2^-53 of it
//   (2^-69.5 |z|); the terms left out from z^9 / 9! are under 2^-82.5 |z|; ZL's share, ZL cos z,
//   kept to ZL (1 - ZH^2 / 2), leaves out 2^-90 |z|; the two sums round by under 2^-71.5 |z|
//   each: sin z within 2^-68.8 |z|.
// - CZ = -Z2 / 2 + CZL, CZL = -Z2E / 2 + (ZH^2 Z2 (1/24 - Z2 / 720) - ZH ZL), ZH^2 = Z2 + Z2E
//   exactly: the terms left out from z^8 / 8! are under 2^-79.3, the roundings under 2^-87.5,
//   ZL's share -ZL sin z kept to -ZL ZH: cos z - 1 within 2^-79.2.
// - V ZH = P1 + P1E and U CZH = P2 + P2E exactly (TwoProduct); UH + P1 = S1 + E1 and S1 + P2 =
//   S2 + E2 exactly (TwoSum). Low = ((((UH CZL + UL CZH) + (VH SZL + VL ZH)) + UL) + (P1E +
//   P2E)) + (E1 + E2): its four products and seven sums, of parts under 2^-26.4 |V| (SZL) and
//   2^-17 |U|, round by under |V| 2^-77.1 + |U| 2^-87.8; UL CZL and VL SZL, left out, are
//   under 2^-123.
// - YH + YL = S2 + Low exactly (FastTwoSum).
// Where j = 0 for sin (U = 0, V = 1), every step but sin z's adds zeros exactly: within 2^-68.8
// |z| <= 2^-68.7 sin y. Elsewhere the errors add to under |V| 2^-75.9 + |U| 2^-79.1 + 2^-105
// (sin z's weighed by |V| and |z| <= 2^-8, cos z - 1's by |U|, Low's roundings, the table's):
// for sin with j >= 1, |V| <= 1, sin y >= 2^-8.01 and sin y >= sin(a / 2) >= |U| / 2 (y >= a / 2):
// under 2^-67.8 relatively; for cos, cos y >= 0.707 and |V| <= 0.72: under 2^-75.4. y's own
// error, under 2^-94.8 |y|, moves sin y and cos y by under 2^-94.7 of them. The test allows 2^-66.
constexpr double SinCosMargin = 0x1p-66;

QUENLOR_STEP void SinCosCore(double YH, double YL, bool Sine, double& OutH, double& OutL) {
    const auto J = static_cast<std::int32_t>(YH * 128.0 + 0.5);
    const double* T = SinCosTable[J];
    const double UH = Sine ? T[0] : T[2], UL = Sine ? T[1] : T[3];
    const double VH = Sine ? T[2] : -T[0], VL = Sine ? T[3] : -T[1];
    double ZH, ZL;
    TwoSum(YH - static_cast<double>(J) * 0x1p-7, YL, ZH, ZL);
    double Z2, Z2E;
    TwoProduct<Fused>(ZH, ZH, Z2, Z2E);
    const double Tail = (ZH * Z2) * (SinSeries[0] + Z2 * (SinSeries[1] + Z2 * SinSeries[2]));
    const double SZL = ZL + (Tail - 0.5 * (Z2 * ZL));
    const double CZH = -0.5 * Z2;
    const double CZL = -0.5 * Z2E + ((Z2 * Z2) * (CosSeries[0] + Z2 * CosSeries[1]) - ZH * ZL);
    double P1, P1E, P2, P2E;
    TwoProduct<Fused>(VH, ZH, P1, P1E);
    TwoProduct<Fused>(UH, CZH, P2, P2E);
    double S1, E1, S2, E2;
    TwoSum(UH, P1, S1, E1);
    TwoSum(S1, P2, S2, E2);
    const double Low =
        ((((UH * CZL + UL * CZH) + (VH * SZL + VL * ZH)) + UL) + (P1E + P2E)) + (E1 + E2);
    FastTwoSum(S2, Low, OutH, OutL);
}

// sin X (Sine) or cos X for 2^-27 <= |X| < +inf, when the quick path decides it.
QUENLOR_STEP bool QuickSinCosWith(double X, bool Sine, double& Out) {
    const double A = X < 0 ? -X : X;
    int Quadrant = 0;
    double YH = A, YL = 0.0;
    bool Negative = false;
    if (A > 0x1.921fb54442d18p-1 &&
        !(A <= 0x1p20 && ReduceHalfPiShort<Fused>(A, Quadrant, YH, YL, Negative)) &&
        !ReduceHalfPi<Fused>(A, Quadrant, YH, YL, Negative))
        return false;
    // sin(k pi / 2 + y) and cos(k pi / 2 + y) for k modulo 4: sin y, cos y, -sin y, -cos y in
    // turn, starting at the second for cos; sin y takes y's sign.
    const int Turn = (Quadrant + (Sine ? 0 : 1)) & 3;
    double RH, RL, R;
    SinCosCore<Fused>(YH, YL, Turn == 0 || Turn == 2, RH, RL);
    if (!Decide(RH, RL, SinCosMargin, R))
        return false;
    const bool Flip = (Turn >= 2) != ((Turn == 0 || Turn == 2) && Negative);
    // sin is odd, cos even.
    Out = (Flip != (Sine && X < 0)) ? -R : R;
    return true;
}

#undef QUENLOR_STEP

// --- The quick paths' entry points, with and without fused multiply-adds ---

bool QuickExpUnfused(double X, double& Out) {
    return QuickExpWith<false>(X, Out);
}
bool QuickLogUnfused(double X, double& Out) {
    return QuickLogWith<false>(X, Out);
}
bool QuickTanhUnfused(double X, double& Out) {
    return QuickTanhWith<false>(X, Out);
}
bool QuickSinCosUnfused(double X, bool Sine, double& Out) {
    return QuickSinCosWith<false>(X, Sine, Out);
}

#if defined(__x86_64__)
#define QUENLOR_FUSED [[gnu::target("fma")]]
#else
#define QUENLOR_FUSED
#endif
#if defined(__x86_64__) || defined(__aarch64__)
QUENLOR_FUSED bool QuickExpFused(double X, double& Out) {
    return QuickExpWith<true>(X, Out);
}
QUENLOR_FUSED bool QuickLogFused(double X, double& Out) {
    return QuickLogWith<true>(X, Out);
}
QUENLOR_FUSED bool QuickTanhFused(double X, double& Out) {
    return QuickTanhWith<true>(X, Out);
}
QUENLOR_FUSED bool QuickSinCosFused(double X, bool Sine, double& Out) {
    return QuickSinCosWith<true>(X, Sine, Out);
}
#endif
#undef QUENLOR_FUSED

// Whether the processor fuses multiply-adds: every aarch64 does; an x86-64 says so.
bool FusedMultiplyAdd() {
#if defined(__x86_64__)
    // Filled in first, in case a caller's static constructor comes before the one that does it.
    static const bool Has = (__builtin_cpu_init(), __builtin_cpu_supports("fma"));
    return Has;
#elif defined(__aarch64__)
    return true;
#else
    return false;
#endif
}

// The quick path of each function, fused where it can be unless From says otherwise.
bool QuickExp(double X, double& Out, TMathPath From = TMathPath::Quick) {
#if defined(__x86_64__) || defined(__aarch64__)
    if (From == TMathPath::Quick && FusedMultiplyAdd())
        return QuickExpFused(X, Out);
#endif
    return QuickExpUnfused(X, Out);
}
bool QuickLog(double X, double& Out, TMathPath From = TMathPath::Quick) {
#if defined(__x86_64__) || defined(__aarch64__)
    if (From == TMathPath::Quick && FusedMultiplyAdd())
        return QuickLogFused(X, Out);
#endif
    return QuickLogUnfused(X, Out);
}
bool QuickTanh(double X, double& Out, TMathPath From = TMathPath::Quick) {
#if defined(__x86_64__) || defined(__aarch64__)
    if (From == TMathPath::Quick && FusedMultiplyAdd())
        return QuickTanhFused(X, Out);
#endif
    return QuickTanhUnfused(X, Out);
}
bool QuickSinCos(double X, bool Sine, double& Out, TMathPath From = TMathPath::Quick) {
#if defined(__x86_64__) || defined(__aarch64__)
    if (From == TMathPath::Quick && FusedMultiplyAdd())
        return QuickSinCosFused(X, Sine, Out);
#endif
    return QuickSinCosUnfused(X, Sine, Out);
}

// --- The exact path: fixed point of F fraction limbs (FixedPoint.h) ---

// |X| exactly, for |X| < 2^63 whose last bit weighs at least 2^-64F.
TFixed FromDouble(double X, int F) {
    const auto Bits = std::bit_cast<std::uint64_t>(X);
    const int Biased = static_cast<int>((Bits >> 52) & 0x7ff);
    const std::uint64_t M = (Bits & ((std::uint64_t{1} << 52) - 1)) | std::uint64_t{1} << 52;
    TFixed R(F);
    R.Limb[0] = M;
    return Shifted(R, Biased - 1075 + 64 * F); // |X| = M 2^(Biased - 1075)
}

// N / D cut to a unit, for N < D (D > 0): the quotient bit by bit.
TFixed Divide(const TFixed& N, const TFixed& D) {
    const int F = N.Fraction();
    const std::size_t S = N.Limb.size();
    // The remainder stays below 2 D: one limb more than D.
    std::vector<std::uint64_t> R(S + 1, 0);
    TFixed Q(F);
    // The numerator N * 2^64F, from its top bit down.
    for (int Bit = 64 * (2 * F + 1) - 1; Bit >= 0; --Bit) {
        const int From = Bit - 64 * F; // the bit of N brought down (none below 0)
        std::uint64_t In = 0;
        if (From >= 0)
            In = (N.Limb[static_cast<std::size_t>(From >> 6)] >> (From & 63)) & 1;
        for (std::size_t K = S + 1; K-- > 1;)
            R[K] = (R[K] << 1) | (R[K - 1] >> 63);
        R[0] = (R[0] << 1) | In;
        bool AtLeast = R[S] != 0;
        if (!AtLeast) {
            AtLeast = true; // equal unless a limb differs
            for (std::size_t K = S; K-- > 0;)
                if (R[K] != D.Limb[K]) {
                    AtLeast = R[K] > D.Limb[K];
                    break;
                }
        }
        if (AtLeast) {
            std::uint64_t Borrow = 0;
            for (std::size_t K = 0; K <= S; ++K) {
                const std::uint64_t L = R[K], Sub = K < S ? D.Limb[K] : 0;
                R[K] = L - Sub - Borrow;
                Borrow = (L < Sub || (L == Sub && Borrow != 0)) ? 1 : 0;
            }
            // N < D keeps every quotient bit below the point.
            Q.Limb[static_cast<std::size_t>(Bit >> 6)] |= std::uint64_t{1} << (Bit & 63);
        }
    }
    return Q;
}

// (-1)^Negative V 2^(Scale - 64F) rounded to the nearest double, halves to even: subnormal
// results on the grid of 2^-1074, infinity from DBL_MAX's rounding boundary on.
double RoundFixed(const TFixed& V, int Scale, bool Negative) {
    const int F = V.Fraction();
    int Top = -1;
    for (int K = F; K >= 0 && Top < 0; --K) {
        const std::uint64_t L = V.Limb[static_cast<std::size_t>(K)];
        if (L != 0)
            Top = 64 * K + 63 - std::countl_zero(L);
    }
    const double Sign = Negative ? -1.0 : 1.0;
    if (Top < 0)
        return Sign * 0.0;
    const int Offset = Scale - 64 * F; // bit I weighs 2^(I + Offset)
    // The last bit kept: 53 bits from the top, or 2^-1074 for a subnormal result.
    const int Lowest = Top - 52 > -1074 - Offset ? Top - 52 : -1074 - Offset;
    std::uint64_t M = BitsAt(V, Lowest);
    if (Lowest > 0 && (BitsAt(V, Lowest - 1) & 1) != 0 && (AnyBitBelow(V, Lowest - 1) || (M & 1)))
        ++M;
    // M 2^L, M <= 2^53, and M < 2^52 only for a subnormal (then L = -1074).
    const int L = Lowest + Offset;
    if (L + 52 + static_cast<int>(M >> 53) > 1023)
        return Sign * std::numeric_limits<double>::infinity();
    return Sign * std::bit_cast<double>((static_cast<std::uint64_t>(L + 1074) << 52) + M);
}

// The value's double when V, within Error of (-1)^Negative V 2^(Scale - 64F), decides it.
bool DecideFixed(const TFixed& V, const TFixed& Error, int Scale, bool Negative, double& Out) {
    if (!(Error < V))
        return false;
    const double Low = RoundFixed(V - Error, Scale, Negative);
    const double High = RoundFixed(V + Error, Scale, Negative);
    Out = Low;
    return std::bit_cast<std::uint64_t>(Low) == std::bit_cast<std::uint64_t>(High);
}

// ln 2 = 2 atanh(1/3), within 120 F units. 1/3 is cut (under 1); Z^2 within 2/3 + 1; each power
// within its predecessor's error / 9 + (1/3) 1.67 + 1, so under 1.75; each term within 2.75;
// the powers shrink by 9 (3.17 bits), so the loop takes under 20.2 F + 2 terms and what it
// leaves out weighs under 1: the sum within 55.6 F + 6.5, doubled within 111.2 F + 13.
TFixed Ln2(int F) {
    return TwiceAtanh(Over(TFixed(F, 1), 3));
}

// e^R for 0 <= R < 0.75 given within ER units: e^(R / 2^8) from its series, squared 8 times.
// Within 2.12 (2^8 (16 F + 10) + 1.01 ER) units:
// - S = R / 2^8 within ER / 2^8 + 1; S < 2^-8.4.
// - Each term S^j / j! carries two cuts and its predecessor's error times S / j, under 2 units
//   past the first, which carries S's error; under 7.7 F + 3 terms before the cut ones vanish,
//   and what is left out weighs under 1: e^S within 16 F + 8 + 1.01 ER / 2^8, relatively too
//   (e^S >= 1).
// - Each squaring doubles the relative error and adds a cut of under one unit of a value at
//   least 1: 2^8 (16 F + 9 + 1.01 ER / 2^8 + 1.01) relatively, and e^R <= 2.12.
TFixed ExpFixed(const TFixed& R) {
    const int F = R.Fraction();
    const TFixed Small = Shifted(R, -8);
    TFixed Term(F, 1), Sum(F, 1);
    for (std::uint64_t J = 1; !Term.IsZero(); ++J) {
        Term = Over(Term * Small, J);
        Sum = Sum + Term;
    }
    for (int I = 0; I < 8; ++I)
        Sum = Sum * Sum;
    return Sum;
}

// The greatest whole K with K ln 2 <= X, or one less: the double estimate X / ln 2 lies within
// 2^-41.9 of the exact quotient for |X| <= 746, so K = floor(estimate - 2^-30) makes r = X - K
// ln 2 fall in [2^-31, ln 2 + 2^-30].
std::int32_t Ln2Multiple(double X) {
    return static_cast<std::int32_t>(std::floor(X * (ExpInverseStep * 0x1p-7) - 0x1p-30));
}

// r = X - K ln 2 in [2^-31, 0.6932] as fixed point, for K from Ln2Multiple: within |K| 120 F
// units (X is exact).
TFixed ReducedByLn2(double X, std::int32_t K, int F) {
    const TFixed AbsX = FromDouble(X, F);
    const TFixed KLn2 = Times(Ln2(F), static_cast<std::uint64_t>(K < 0 ? -std::int64_t{K} : K));
    if (K >= 0)
        return AbsX - KLn2; // X >= 0 with it
    return X >= 0 ? AbsX + KLn2 : KLn2 - AbsX;
}

// e^X for 2^-54 < |X| <= 746: 2^K e^r. r within 1077 * 120 F units (|K| <= 1077), so e^r within
// 2.12 (4096 F + 2560 + 1.01 * 129240 F) < 2^18.2 F units (F >= 2); 2^20 F are allowed.
double ExactExp(double X, int FirstLimbs) {
    const std::int32_t K = Ln2Multiple(X);
    // Two limbs already hold X exactly: its last bit weighs at least 2^-106.
    for (int F = FirstLimbs;; F *= 2) {
        const TFixed Power = ExpFixed(ReducedByLn2(X, K, F));
        double Out;
        if (DecideFixed(Power, Units(F, (std::uint64_t{1} << 20) * static_cast<std::uint64_t>(F)),
                        K, false, Out))
            return Out;
    }
}

// ln X for X > 0 finite, X != 1. X = M 2^E, M of 53 bits; m = M / 2^52, or m / 2 above sqrt 2,
// so that ln X = e ln 2 + 2 atanh(z), z = (m - 1) / (m + 1), |z| <= 0.1716. z is cut (under 1
// unit); as for ln 2 (with z^2 <= 0.0295, 5.08 bits a term) 2 atanh(z) lies within 63 F; e ln 2
// within 1075 * 120 F: together under 2^17 F; 2^18 F are allowed.
double ExactLog(double X, int FirstLimbs) {
    auto Bits = std::bit_cast<std::uint64_t>(X);
    std::int32_t E = static_cast<std::int32_t>(Bits >> 52) - 1075;
    std::uint64_t M = Bits & ((std::uint64_t{1} << 52) - 1);
    if (E == -1075) {
        // Subnormal: the same value with the top bit at 52.
        const int Shift = std::countl_zero(M) - 11;
        M <<= Shift;
        E = -1074 - Shift;
    } else {
        M |= std::uint64_t{1} << 52;
    }
    const bool Halved = M > 0x16A09E667F3BCCu; // m above sqrt 2 (to the unit)
    const std::uint64_t One = std::uint64_t{1} << (Halved ? 53 : 52);
    const std::int32_t Whole = E + (Halved ? 53 : 52);
    const bool NegativeZ = M < One;
    const std::uint64_t Numerator = NegativeZ ? One - M : M - One, Denominator = M + One;
    for (int F = FirstLimbs;; F *= 2) {
        // z bit by bit.
        TFixed Z(F);
        U128 Remainder = Numerator;
        for (int Bit = 64 * F - 1; Bit >= 0; --Bit) {
            Remainder <<= 1;
            if (Remainder >= Denominator) {
                Remainder -= Denominator;
                Z.Limb[static_cast<std::size_t>(Bit >> 6)] |= std::uint64_t{1} << (Bit & 63);
            }
        }
        TFixed Value = TwiceAtanh(Z);
        bool Negative = NegativeZ;
        if (Whole != 0) {
            const TFixed Multiple =
                Times(Ln2(F), static_cast<std::uint64_t>(Whole < 0 ? -Whole : Whole));
            const bool NegativeMultiple = Whole < 0;
            if (NegativeMultiple == Negative) {
                Value = Value + Multiple;
            } else if (Value < Multiple) {
                Value = Multiple - Value;
                Negative = NegativeMultiple;
            } else {
                Value = Value - Multiple;
            }
        }
        double Out;
        if (DecideFixed(Value, Units(F, (std::uint64_t{1} << 18) * static_cast<std::uint64_t>(F)),
                        0, Negative, Out))
            return Out;
    }
}

// tanh A for 2^-27 <= A <= 19.1: E2 = e^2A = 2^K e^r (K <= 55), tanh A = (E2 - 1) / (E2 + 1).
// e^r within 2.12 (4096 F + 2560 + 1.01 * 55 * 120 F) < 22816 F + 5428 units; scaled by 2^K
// exactly (K >= 0) or halved with a cut (K = -1). An error of E2 moves the quotient by at most
// twice it over E2 + 1 >= 2^K, plus the quotient's cut: under 45632 F + 10858 < 2^16 F units (F
// >= 2); 2^17 F are allowed.
double ExactTanh(double A, int FirstLimbs) {
    const double Twice = 2.0 * A;
    const std::int32_t K = Ln2Multiple(Twice);
    // Two limbs already hold 2A exactly: its last bit weighs at least 2^-78.
    for (int F = FirstLimbs;; F *= 2) {
        const TFixed E2 = Shifted(ExpFixed(ReducedByLn2(Twice, K, F)), K);
        const TFixed One(F, 1);
        double Out;
        if (One < E2 &&
            DecideFixed(Divide(E2 - One, E2 + One),
                        Units(F, (std::uint64_t{1} << 17) * static_cast<std::uint64_t>(F)), 0,
                        false, Out))
            return Out;
    }
}

// pi = 16 atan(1/5) - 4 atan(1/239) (Machin), each atan from its series with the positive and
// negative terms summed apart, within 540 F units: for atan(1/5), 1/5 is cut (under 1), each
// power 1/(5^k) is its predecessor over 25, cut (under 1.05), each term within 2.05, and under
// 13.8 F + 2 terms come before the powers vanish, what is left out under 1: within 28.3 F + 5.1,
// times 16; atan(1/239) within 8.3 F + 5.1 (powers shrink by 15.8 bits), times 4.
TFixed Pi(int F) {
    const auto Atan = [F](std::uint64_t N, TFixed& Plus, TFixed& Minus) {
        TFixed Power = Over(TFixed(F, 1), N);
        for (std::uint64_t K = 1; !Power.IsZero(); K += 2) {
            TFixed& Sum = K % 4 == 1 ? Plus : Minus;
            Sum = Sum + Over(Power, K);
            Power = Over(Power, N * N);
        }
    };
    TFixed Plus5(F), Minus5(F), Plus239(F), Minus239(F);
    Atan(5, Plus5, Minus5);
    Atan(239, Plus239, Minus239);
    return (Times(Plus5, 16) + Times(Minus239, 4)) - (Times(Minus5, 16) + Times(Plus239, 4));
}

// 2 / pi at G limbs of fraction, within 111 G units: the table's bits cut to them (within 1)
// while it holds so many, beyond them 2 / Pi(G) cut (Pi within 540 G, so 2 / pi within 0.203 *
// 540 G + 1).
TFixed TwoOverPiHere(int G) {
    constexpr int Held = static_cast<int>(std::size(TwoOverPiBits));
    if (G > Held)
        return Divide(TFixed(G, 2), Pi(G));
    TFixed R(G);
    for (int K = 0; K < G; ++K)
        R.Limb[static_cast<std::size_t>(G - 1 - K)] = TwoOverPiBits[K];
    return R;
}

// sin Y (Sine) or cos Y for 0 <= Y < 0.8 given within EY units, from their series with the
// positive and negative terms summed apart: within 1.3 EY + 23 F + 13.5 units. Each term is its
// predecessor times Y^2 (within 1.6 EY + 1) over N (N + 1), two cuts; the terms' errors shrink
// by Y^2 / 6 or more from one to the next, so each is within 2.3 units past the first, and under
// 10 F + 5 terms come before they vanish.
TFixed SinCosFixed(const TFixed& Y, bool Sine) {
    const int F = Y.Fraction();
    const TFixed Square = Y * Y;
    TFixed Term = Sine ? Y : TFixed(F, 1);
    TFixed Plus = Term, Minus(F);
    for (std::uint64_t N = Sine ? 2 : 1; !Term.IsZero(); N += 2) {
        Term = Over(Term * Square, N * (N + 1));
        TFixed& Sum = ((N + 1) / 2) % 2 == 1 ? Minus : Plus;
        Sum = Sum + Term;
    }
    return Plus - Minus;
}

// sin X (Sine) or cos X for 2^-27 <= |X| < +inf. Beyond pi / 4, |X| = M 2^E is reduced with
// 2 / pi at G = F + L limbs, L = ceil((E + 69) / 64):
// - 2 / pi within 111 G units of 2^-64G (TwoOverPiHere); times M 2^E < 2^(E + 53) that is under
//   2^(-64F - 16) 111 G < G / 590 units of 2^-64F; the fraction f read to F limbs is cut (under 1
//   more). An error that carries f across a whole number moves the quarter with it, the same point
//   either way.
// - y = |f| pi / 2 (|f| <= 1/2, pi / 2 within 270 F + 1): within 135 F + 3.1 + G / 373 units.
// - sin y or cos y within 1.3 (135 F + 3.1 + G / 373) + 23 F + 13.5 < 2^8 (F + G) units.
// Within pi / 4, y = |X| exactly. 2^10 (F + G) units are allowed.
double ExactSinCos(double X, bool Sine, int FirstLimbs) {
    const double A = X < 0 ? -X : X;
    const auto Bits = std::bit_cast<std::uint64_t>(A);
    const std::uint64_t M = (Bits & ((std::uint64_t{1} << 52) - 1)) | std::uint64_t{1} << 52;
    const int E = static_cast<int>(Bits >> 52) - 1075; // for a normal A
    const bool Reduce = A > 0x1.921fb54442d18p-1;
    const int Extra = Reduce ? (E + 69 + 63) / 64 : 0;
    for (int F = FirstLimbs;; F *= 2) {
        const int G = F + Extra;
        int Quadrant = 0;
        bool Negative = false;
        // Two limbs already hold |X| >= 2^-27 exactly: its last bit weighs at least 2^-79.
        TFixed Y = FromDouble(A, F);
        if (Reduce) {
            const TFixed Product = Times(TwoOverPiHere(G), M);
            const int Point = 64 * G - E; // the bit of weight 1 in |X| 2 / pi
            Quadrant = static_cast<int>(BitsAt(Product, Point) & 3);
            TFixed Fraction(F);
            for (int K = 0; K < F; ++K)
                Fraction.Limb[static_cast<std::size_t>(K)] = BitsAt(Product, Point - 64 * (F - K));
            if (Fraction.Limb[static_cast<std::size_t>(F) - 1] >> 63) {
                Negative = true;
                Quadrant = (Quadrant + 1) & 3;
                Fraction = TFixed(F, 1) - Fraction;
            }
            Y = Fraction * Shifted(Pi(F), -1);
        }
        const int Turn = (Quadrant + (Sine ? 0 : 1)) & 3;
        const bool UseSine = Turn == 0 || Turn == 2;
        const bool Flip = (Turn >= 2) != (UseSine && Negative);
        double Out;
        if (DecideFixed(SinCosFixed(Y, UseSine),
                        Units(F, std::uint64_t{1024} * static_cast<std::uint64_t>(F + G)), 0,
                        Flip != (Sine && X < 0), Out))
            return Out;
    }
}

// sin X (Sine) or cos X.
double SinCos(double X, bool Sine, TMathPath From, int FirstLimbs) {
    TFloatSettingsGuard Guard;
    if (X != X)
        return X + X;
    const double A = X < 0 ? -X : X;
    if (A == std::numeric_limits<double>::infinity())
        return std::numeric_limits<double>::quiet_NaN();
    // Below 2^-26, sin X = X (1 - d) with 0 < d < X^2 / 6 < 2^-54.5: nearer X than any midpoint.
    // Below 2^-27, 1 > cos X > 1 - X^2 / 2 > 1 - 2^-55, above the midpoint 1 - 2^-54.
    if (Sine && A < 0x1p-26)
        return X;
    if (!Sine && A < 0x1p-27)
        return 1.0;
    double Out;
    if (From != TMathPath::Exact && QuickSinCos(X, Sine, Out, From)) [[likely]]
        return Out;
    return ExactSinCos(X, Sine, FirstLimbs);
}

} // namespace

double Exp(double X, TMathPath From, int FirstLimbs) {
    TFloatSettingsGuard Guard;
    if (X != X)
        return X + X;
    // e^710 is beyond DBL_MAX, e^-746 below half the least subnormal.
    if (X > 710.0)
        return std::numeric_limits<double>::infinity();
    if (X < -746.0)
        return 0.0;
    // Within 2^-54 of 0, e^X lies strictly between the midpoints 1 - 2^-54 and 1 + 2^-53.
    if (X <= 0x1p-54 && X >= -0x1p-54)
        return 1.0;
    double Out;
    if (From != TMathPath::Exact && QuickExp(X, Out, From)) [[likely]]
        return Out;
    return ExactExp(X, FirstLimbs);
}

double Log(double X, TMathPath From, int FirstLimbs) {
    TFloatSettingsGuard Guard;
    if (X != X)
        return X + X;
    if (X < 0.0)
        return std::numeric_limits<double>::quiet_NaN();
    if (X == 0.0)
        return -std::numeric_limits<double>::infinity();
    if (X == std::numeric_limits<double>::infinity())
        return X;
    if (X == 1.0)
        return 0.0;
    double Out;
    if (From != TMathPath::Exact && QuickLog(X, Out, From)) [[likely]]
        return Out;
    return ExactLog(X, FirstLimbs);
}

double Tanh(double X, TMathPath From, int FirstLimbs) {
    TFloatSettingsGuard Guard;
    if (X != X)
        return X + X;
    const double A = X < 0 ? -X : X;
    // Below 2^-27, tanh X = X (1 - d) with 0 < d < X^2 / 3 < 2^-55.5: nearer X than any midpoint
    // (X's neighbours lie at least 2^-53 |X| away).
    if (A < 0x1p-27)
        return X;
    // From 19.1 on, 1 - tanh A = 2 / (e^2A + 1) < 2^-54.1: above the midpoint 1 - 2^-54.
    if (A >= 19.1)
        return X < 0 ? -1.0 : 1.0;
    double Out;
    if (!(From != TMathPath::Exact && QuickTanh(X, Out, From))) [[unlikely]]
        Out = ExactTanh(A, FirstLimbs);
    return X < 0 ? -Out : Out;
}

double Sin(double X, TMathPath From, int FirstLimbs) {
    return SinCos(X, true, From, FirstLimbs);
}

double Cos(double X, TMathPath From, int FirstLimbs) {
    return SinCos(X, false, From, FirstLimbs);
}

bool QuickExpDecides(double X) {
    TFloatSettingsGuard Guard;
    double Out;
    return X >= -746.0 && X <= 710.0 && !(X <= 0x1p-54 && X >= -0x1p-54) && QuickExp(X, Out);
}

bool QuickLogDecides(double X) {
    TFloatSettingsGuard Guard;
    double Out;
    return X > 0.0 && X < std::numeric_limits<double>::infinity() && X != 1.0 && QuickLog(X, Out);
}

bool QuickTanhDecides(double X) {
    TFloatSettingsGuard Guard;
    const double A = X < 0 ? -X : X;
    double Out;
    return A >= 0x1p-27 && A < 19.1 && QuickTanh(X, Out);
}

bool QuickSinDecides(double X) {
    TFloatSettingsGuard Guard;
    const double A = X < 0 ? -X : X;
    double Out;
    return A >= 0x1p-26 && A < std::numeric_limits<double>::infinity() && QuickSinCos(X, true, Out);
}

bool QuickCosDecides(double X) {
    TFloatSettingsGuard Guard;
    const double A = X < 0 ? -X : X;
    double Out;
    return A >= 0x1p-27 && A < std::numeric_limits<double>::infinity() &&
           QuickSinCos(X, false, Out);
}

} // namespace Detail

double Exp(double X) {
    return Detail::Exp(X, Detail::TMathPath::Quick);
}

double Log(double X) {
    return Detail::Log(X, Detail::TMathPath::Quick);
}

double Tanh(double X) {
    return Detail::Tanh(X, Detail::TMathPath::Quick);
}

double Sin(double X) {
    return Detail::Sin(X, Detail::TMathPath::Quick);
}

double Cos(double X) {
    return Detail::Cos(X, Detail::TMathPath::Quick);
}

} // namespace Quenlor
