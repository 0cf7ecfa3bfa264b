// The vector kernels of x86-64, compiled for AVX2 and AVX-512 function by function: the library
// is built for the baseline x86-64, and Kernels.cpp calls these only where the processor runs them.
//
// A neuron's sum is a chain of steps S' = double(ext(S) + ext(ext(X) * ext(W))): the product
// and the sum each rounded to a 64-bit significand, then the sum to a double. Here each step is
// worked out in double-double arithmetic for eight (four) neurons side by side:
//   Ph + Pl = X * W exactly (Pl by fma), S1 + E1 = S + Ph exactly (TwoSum), T = E1 + Pl rounded
//   (added as (S - (S1 - Bv)) + ((Ph - Bv) + Pl): two roundings),
// so that S1 + T is within a few units of 2^-106 of S + X * W. The extended chain's sum lies near:
// the product's rounding moves it by at most 2^-64 |P|, the sum's by 2^-64 |S + P64|, and
// |P| <= |Ph| (1 + 2^-53), |S + P64| <= (|S1| + |Ph|) (1 + 2^-52), and T's roundings are
// under 2^-105 (|S1| + |Ph|). With A = |S1| + |Ph| the extended sum lies within
// 2^-63 A (1 + 2^-41) of S1 + T, when every product is exact as Ph + Pl. Both
// S1 + (T - D) and S1 + (T + D), D = K A + 2^-1070 with K = 2^-63 (1 + 2^-20), lie outside that
// interval even after the roundings of A, of D and of the sums (each below 2^-105 A), and
// rounding is monotone: when both round to the same double, so does the extended sum, and that
// double is the step's result. Otherwise (a midpoint between two doubles lies in the interval,
// about one step in five hundred) the lane's step is redone by the scalar step.
// The ends of the range: a product below the normal doubles leaves Ph + Pl off by at most 2^-1074
// (the sums of such small numbers are exact), which the 2^-1070 in D covers; it also keeps a sum
// within it of 0 from being taken for a zero of either sign, since both bounds are then doubles
// apart. A sum or product that overflows gives an infinity or not-a-number in S1, T or the bounds,
// and so do infinite or not-a-number inputs and weights: the bounds then differ or are not
// numbers, and the scalar step decides. A zero result is +0 as in the extended sum: a sum never
// becomes -0 (it starts at +0, and IEEE sums give -0 only for two -0s).
#if defined(__x86_64__)

#include "Kernels.h"
#include "Logistic.h"

#include "Extended.h"

// GCC 12 warns of the intrinsics' own deliberately undefined registers.
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cstdint>

namespace Quenlor::Detail {

namespace {

constexpr double Slack = 0x1.00001p-63;
constexpr double Floor = 0x1p-1070;
constexpr std::int32_t MaxNeurons = 64;

#define QUENLOR_AVX512 gnu::target("avx512f,avx2,fma")
#define QUENLOR_AVX2 gnu::target("avx2,fma")

// The lanes of New set in Undecided, redone by the scalar step from Old.
template <int Lanes>
[[gnu::noinline, gnu::cold]] void Redo(const double* Old, double X, const double* W, double* New,
                                       unsigned Undecided) {
    for (int L = 0; L < Lanes; ++L)
        if ((Undecided >> L) & 1)
            New[L] = Quenlor::Detail::TExtended::AddProduct(Old[L], X, W[L]);
}

// --- AVX-512: eight neurons to a register, up to four registers side by side ---

// A step of X = 1 (Ones) whose exact sum S1 + T lies exactly halfway between doubles (|T| half
// the unit in the last place of a finite S1) has no bits below T's: it fits a 64-bit significand,
// so its extended rounding is exact and the step gives the double sum S1, ties to even, as the
// double addition does. Such ties are common in sums of doubles of like size (half of them carry
// a bit out), so they are decided here rather than redone. Elsewhere the unit is not a normal
// double, the bits never match and the bound decides.
constexpr std::int64_t HalfUnitBelow = std::int64_t{53} << 52;
constexpr std::int64_t ExponentBits = 0x7FF0000000000000;

template <bool Ones = false>
[[QUENLOR_AVX512, gnu::always_inline]] inline __m512d Step512(__m512d S, __m512d X, __m512d W,
                                                              __mmask8& Undecided) {
    const __m512d K = _mm512_set1_pd(Slack);
    // With X = 1 the product is W itself, exactly.
    const __m512d Ph = Ones ? W : _mm512_mul_pd(X, W);
    const __m512d One = _mm512_set1_pd(1.0);
    const __m512d S1 = _mm512_add_pd(S, Ph);
    const __m512d Bv = _mm512_sub_pd(S1, S);
    // T = E1 + Pl with E1 = (S - (S1 - Bv)) + (Ph - Bv): the part that does not wait on S1
    // first. Some sums go to the multiply-adders as X * 1 + Y (the same rounding), so that both
    // kinds of unit share the work.
    __m512d Late = _mm512_fnmadd_pd(Bv, One, Ph);
    if constexpr (!Ones)
        Late = _mm512_add_pd(Late, _mm512_fmsub_pd(X, W, Ph));
    const __m512d T = _mm512_add_pd(_mm512_sub_pd(S, _mm512_sub_pd(S1, Bv)), Late);
    const __m512d A = _mm512_fmadd_pd(_mm512_abs_pd(S1), One, _mm512_abs_pd(Ph));
    const __m512d D = _mm512_fmadd_pd(A, K, _mm512_set1_pd(Floor));
    const __m512d Low = _mm512_add_pd(S1, _mm512_sub_pd(T, D));
    const __m512d High = _mm512_fmadd_pd(S1, One, _mm512_add_pd(T, D));
    Undecided = _mm512_cmp_pd_mask(Low, High, _CMP_NEQ_UQ);
    if constexpr (Ones) {
        const __m512i Exponent =
            _mm512_and_si512(_mm512_castpd_si512(S1), _mm512_set1_epi64(ExponentBits));
        const __mmask8 Tie =
            _mm512_cmpeq_epi64_mask(_mm512_castpd_si512(_mm512_abs_pd(T)),
                                    _mm512_sub_epi64(Exponent, _mm512_set1_epi64(HalfUnitBelow)));
        const __mmask8 Finite = _mm512_cmpneq_epi64_mask(Exponent, _mm512_set1_epi64(ExponentBits));
        Undecided &= static_cast<__mmask8>(~(Tie & Finite));
        // Low lies off the midpoint, on either side: the tie's answer is S1.
        return _mm512_mask_mov_pd(Low, Tie & Finite, S1);
    }
    return Low;
}

// With Ones, every input is 0.0 or 1.0 and only the inputs of 1 are taken, each a step of
// X = 1; a block of eight inputs of 0 is not even loaded.
template <int Chains, bool Ones>
[[QUENLOR_AVX512]] void Group512(const double* const* W, std::int32_t NumNeurons,
                                 std::int32_t Count, const double* Inputs, double* Sums) {
    constexpr int Lanes = 8;
    // Lanes past the last neuron repeat it; their sums are dropped.
    const double* P[Chains * Lanes];
    for (int K = 0; K < Chains * Lanes; ++K)
        P[K] = W[std::min(K, NumNeurons - 1)] + 1;
    __m512d S[Chains];
    for (int C = 0; C < Chains; ++C)
        S[C] = _mm512_setzero_pd();
    alignas(64) double Columns[Chains][Lanes][Lanes];
    for (std::int32_t I0 = 0; I0 < Count; I0 += Lanes) {
        const int N = std::min<std::int32_t>(Lanes, Count - I0);
        const auto Load = static_cast<__mmask8>((1u << N) - 1);
        unsigned Taken = Load;
        if constexpr (Ones) {
            Taken = _mm512_cmp_pd_mask(_mm512_maskz_loadu_pd(Load, Inputs + I0),
                                       _mm512_setzero_pd(), _CMP_NEQ_UQ) &
                    Load;
            if (Taken == 0)
                continue;
        }
        // Eight inputs' weights of eight neurons, turned so that each register holds one
        // input's weights across the neurons.
        for (int C = 0; C < Chains; ++C) {
            __m512d R[Lanes];
            for (int L = 0; L < Lanes; ++L)
                R[L] = _mm512_maskz_loadu_pd(Load, P[C * Lanes + L] + I0);
            const __m512d T0 = _mm512_unpacklo_pd(R[0], R[1]), T1 = _mm512_unpackhi_pd(R[0], R[1]);
            const __m512d T2 = _mm512_unpacklo_pd(R[2], R[3]), T3 = _mm512_unpackhi_pd(R[2], R[3]);
            const __m512d T4 = _mm512_unpacklo_pd(R[4], R[5]), T5 = _mm512_unpackhi_pd(R[4], R[5]);
            const __m512d T6 = _mm512_unpacklo_pd(R[6], R[7]), T7 = _mm512_unpackhi_pd(R[6], R[7]);
            const __m512d U0 = _mm512_shuffle_f64x2(T0, T2, 0x88);
            const __m512d U1 = _mm512_shuffle_f64x2(T0, T2, 0xDD);
            const __m512d U2 = _mm512_shuffle_f64x2(T1, T3, 0x88);
            const __m512d U3 = _mm512_shuffle_f64x2(T1, T3, 0xDD);
            const __m512d U4 = _mm512_shuffle_f64x2(T4, T6, 0x88);
            const __m512d U5 = _mm512_shuffle_f64x2(T4, T6, 0xDD);
            const __m512d U6 = _mm512_shuffle_f64x2(T5, T7, 0x88);
            const __m512d U7 = _mm512_shuffle_f64x2(T5, T7, 0xDD);
            _mm512_store_pd(Columns[C][0], _mm512_shuffle_f64x2(U0, U4, 0x88));
            _mm512_store_pd(Columns[C][4], _mm512_shuffle_f64x2(U0, U4, 0xDD));
            _mm512_store_pd(Columns[C][2], _mm512_shuffle_f64x2(U1, U5, 0x88));
            _mm512_store_pd(Columns[C][6], _mm512_shuffle_f64x2(U1, U5, 0xDD));
            _mm512_store_pd(Columns[C][1], _mm512_shuffle_f64x2(U2, U6, 0x88));
            _mm512_store_pd(Columns[C][5], _mm512_shuffle_f64x2(U2, U6, 0xDD));
            _mm512_store_pd(Columns[C][3], _mm512_shuffle_f64x2(U3, U7, 0x88));
            _mm512_store_pd(Columns[C][7], _mm512_shuffle_f64x2(U3, U7, 0xDD));
        }
        for (; Taken != 0; Taken &= Taken - 1) {
            const int J = std::countr_zero(Taken);
            const double XValue = Ones ? 1.0 : Inputs[I0 + J];
            const __m512d X = _mm512_set1_pd(XValue);
            __m512d New[Chains];
            __mmask8 Undecided[Chains];
            unsigned Any = 0;
            for (int C = 0; C < Chains; ++C) {
                New[C] = Step512<Ones>(S[C], X, _mm512_load_pd(Columns[C][J]), Undecided[C]);
                Any |= Undecided[C];
            }
            if (Any) [[unlikely]] {
                for (int C = 0; C < Chains; ++C) {
                    if (!Undecided[C])
                        continue;
                    alignas(64) double Old[Lanes], Result[Lanes];
                    _mm512_store_pd(Old, S[C]);
                    _mm512_store_pd(Result, New[C]);
                    Redo<Lanes>(Old, XValue, Columns[C][J], Result, Undecided[C]);
                    New[C] = _mm512_load_pd(Result);
                }
            }
            for (int C = 0; C < Chains; ++C)
                S[C] = New[C];
        }
    }
    alignas(64) double Out[Chains * Lanes];
    for (int C = 0; C < Chains; ++C)
        _mm512_store_pd(Out + C * Lanes, S[C]);
    std::copy_n(Out, NumNeurons, Sums);
}

// --- AVX2: four neurons to a register, up to four registers side by side ---

template <bool Ones = false>
[[QUENLOR_AVX2, gnu::always_inline]] inline __m256d Step256(__m256d S, __m256d X, __m256d W,
                                                            int& Undecided) {
    const __m256d Abs = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFF));
    const __m256d K = _mm256_set1_pd(Slack);
    // With X = 1 the product is W itself, exactly.
    const __m256d Ph = Ones ? W : _mm256_mul_pd(X, W);
    const __m256d One = _mm256_set1_pd(1.0);
    const __m256d S1 = _mm256_add_pd(S, Ph);
    const __m256d Bv = _mm256_sub_pd(S1, S);
    __m256d Late = _mm256_fnmadd_pd(Bv, One, Ph);
    if constexpr (!Ones)
        Late = _mm256_add_pd(Late, _mm256_fmsub_pd(X, W, Ph));
    const __m256d T = _mm256_add_pd(_mm256_sub_pd(S, _mm256_sub_pd(S1, Bv)), Late);
    const __m256d A = _mm256_fmadd_pd(_mm256_and_pd(S1, Abs), One, _mm256_and_pd(Ph, Abs));
    const __m256d D = _mm256_fmadd_pd(A, K, _mm256_set1_pd(Floor));
    const __m256d Low = _mm256_add_pd(S1, _mm256_sub_pd(T, D));
    const __m256d High = _mm256_fmadd_pd(S1, One, _mm256_add_pd(T, D));
    Undecided = _mm256_movemask_pd(_mm256_cmp_pd(Low, High, _CMP_NEQ_UQ));
    if constexpr (Ones) {
        const __m256i Exponent =
            _mm256_and_si256(_mm256_castpd_si256(S1), _mm256_set1_epi64x(ExponentBits));
        const __m256i Tie =
            _mm256_cmpeq_epi64(_mm256_castpd_si256(_mm256_and_pd(T, Abs)),
                               _mm256_sub_epi64(Exponent, _mm256_set1_epi64x(HalfUnitBelow)));
        const __m256i Infinite = _mm256_cmpeq_epi64(Exponent, _mm256_set1_epi64x(ExponentBits));
        const __m256d Decided = _mm256_castsi256_pd(_mm256_andnot_si256(Infinite, Tie));
        Undecided &= ~_mm256_movemask_pd(Decided);
        // Low lies off the midpoint, on either side: the tie's answer is S1.
        return _mm256_blendv_pd(Low, S1, Decided);
    }
    return Low;
}

template <int Chains, bool Ones>
[[QUENLOR_AVX2]] void Group256(const double* const* W, std::int32_t NumNeurons, std::int32_t Count,
                               const double* Inputs, double* Sums) {
    constexpr int Lanes = 4;
    const double* P[Chains * Lanes];
    for (int K = 0; K < Chains * Lanes; ++K)
        P[K] = W[std::min(K, NumNeurons - 1)] + 1;
    __m256d S[Chains];
    for (int C = 0; C < Chains; ++C)
        S[C] = _mm256_setzero_pd();
    alignas(32) double Columns[Chains][Lanes][Lanes];
    for (std::int32_t I0 = 0; I0 < Count; I0 += Lanes) {
        const int N = std::min<std::int32_t>(Lanes, Count - I0);
        const __m256i Load =
            _mm256_cmpgt_epi64(_mm256_set1_epi64x(N), _mm256_setr_epi64x(0, 1, 2, 3));
        auto Taken = static_cast<unsigned>((1 << N) - 1);
        if constexpr (Ones) {
            Taken &= static_cast<unsigned>(_mm256_movemask_pd(_mm256_cmp_pd(
                _mm256_maskload_pd(Inputs + I0, Load), _mm256_setzero_pd(), _CMP_NEQ_UQ)));
            if (Taken == 0)
                continue;
        }
        for (int C = 0; C < Chains; ++C) {
            __m256d R[Lanes];
            for (int L = 0; L < Lanes; ++L)
                R[L] = _mm256_maskload_pd(P[C * Lanes + L] + I0, Load);
            const __m256d T0 = _mm256_unpacklo_pd(R[0], R[1]), T1 = _mm256_unpackhi_pd(R[0], R[1]);
            const __m256d T2 = _mm256_unpacklo_pd(R[2], R[3]), T3 = _mm256_unpackhi_pd(R[2], R[3]);
            _mm256_store_pd(Columns[C][0], _mm256_permute2f128_pd(T0, T2, 0x20));
            _mm256_store_pd(Columns[C][2], _mm256_permute2f128_pd(T0, T2, 0x31));
            _mm256_store_pd(Columns[C][1], _mm256_permute2f128_pd(T1, T3, 0x20));
            _mm256_store_pd(Columns[C][3], _mm256_permute2f128_pd(T1, T3, 0x31));
        }
        for (; Taken != 0; Taken &= Taken - 1) {
            const int J = std::countr_zero(Taken);
            const double XValue = Ones ? 1.0 : Inputs[I0 + J];
            const __m256d X = _mm256_set1_pd(XValue);
            __m256d New[Chains];
            int Undecided[Chains];
            int Any = 0;
            for (int C = 0; C < Chains; ++C) {
                New[C] = Step256<Ones>(S[C], X, _mm256_load_pd(Columns[C][J]), Undecided[C]);
                Any |= Undecided[C];
            }
            if (Any) [[unlikely]] {
                for (int C = 0; C < Chains; ++C) {
                    if (!Undecided[C])
                        continue;
                    alignas(32) double Old[Lanes], Result[Lanes];
                    _mm256_store_pd(Old, S[C]);
                    _mm256_store_pd(Result, New[C]);
                    Redo<Lanes>(Old, XValue, Columns[C][J], Result,
                                static_cast<unsigned>(Undecided[C]));
                    New[C] = _mm256_load_pd(Result);
                }
            }
            for (int C = 0; C < Chains; ++C)
                S[C] = New[C];
        }
    }
    alignas(32) double Out[Chains * Lanes];
    for (int C = 0; C < Chains; ++C)
        _mm256_store_pd(Out + C * Lanes, S[C]);
    std::copy_n(Out, NumNeurons, Sums);
}

// --- The logistic side by side: LogisticDoubleDouble's steps, lane by lane ---

#define QUENLOR_LOGISTIC_STEPS                                                                     \
    const V Yh = NegA * Log2BaseDD[0];                                                             \
    const V Yl = Fms(NegA, Set(Log2BaseDD[0]), Yh) + NegA * Log2BaseDD[1];                         \
    const V Magic = Set(0x1.8p52);                                                                 \
    const V Shifted = Yh * 128.0 + Magic;                                                          \
    const I M = Bits(Shifted) - Bits(Magic);                                                       \
    const V R0 = Yh - (Shifted - Magic) * 0x1p-7;                                                  \
    const V Rh = R0 + Yl;                                                                          \
    const V Bv = Rh - R0;                                                                          \
    const V Rl = (R0 - (Rh - Bv)) + (Yl - Bv);                                                     \
    const double* C = Exp2Series;                                                                  \
    const V R2 = Rh * Rh;                                                                          \
    const V Series = Fma(R2 * R2, Fma(Rh, Set(C[5]), Set(C[4])),                                   \
                         Fma(R2, Fma(Rh, Set(C[3]), Set(C[2])), Fma(Rh, Set(C[1]), Set(C[0]))));   \
    const V A1 = Rh * Ln2DD[0];                                                                    \
    const V A1e = Fms(Rh, Set(Ln2DD[0]), A1);                                                      \
    const V Qlo =                                                                                  \
        (A1e + Fma(Rl, Fma(Set(2.0 * C[0]), Rh, Set(Ln2DD[0])), Rh * Ln2DD[1])) + R2 * Series;     \
    const I Index = M & 127;                                                                       \
    const V Th = Gather(PowerTableDD.High, Index);                                                 \
    const V Tl = Gather(PowerTableDD.Low, Index);                                                  \
    const V Mh = Th * A1;                                                                          \
    const V Me = Fms(Th, A1, Mh);                                                                  \
    const V Ph0 = Th + Mh;                                                                         \
    const V Pl0 = Fma(Th, Qlo, ((Th - Ph0) + Mh) + (Me + Fma(Tl, A1, Tl)));                        \
    /* 2^(M >> 7), the shift made on M + 1023 * 128 > 0 */                                         \
    const V Scale = Real((M + 1023 * 128) >> 7 << 52);                                             \
    const V Ph = Ph0 * Scale;                                                                      \
    const V Pl = Pl0 * Scale;                                                                      \
    const V S0 = 1.0 + Ph;                                                                         \
    const V Sb = S0 - 1.0;                                                                         \
    const V S0l = ((1.0 - (S0 - Sb)) + (Ph - Sb)) + Pl;                                            \
    const V Sh = S0 + S0l;                                                                         \
    const V Sl = S0l - (Sh - S0);                                                                  \
    const V Vh = 1.0 / Sh;                                                                         \
    const V E = Fma(-Vh, Sh, Set(1.0));                                                            \
    const V Vl = Vh * Fma(-Vh, Sl, E);                                                             \
    const V Low = Vh + Fma(Vh, Set(-LogisticDoubleMargin), Vl);                                    \
    const V High = Vh + Fma(Vh, Set(LogisticDoubleMargin), Vl);

// GCC's vector types take + - * / and shifts lane by lane; these are the rest.
namespace V512 {
using V = __m512d;
using I = __m512i;
[[QUENLOR_AVX512, gnu::always_inline]] inline V Set(double X) {
    return _mm512_set1_pd(X);
}
[[QUENLOR_AVX512, gnu::always_inline]] inline V Fma(V A, V B, V C) {
    return _mm512_fmadd_pd(A, B, C);
}
[[QUENLOR_AVX512, gnu::always_inline]] inline V Fms(V A, V B, V C) {
    return _mm512_fmsub_pd(A, B, C);
}
[[QUENLOR_AVX512, gnu::always_inline]] inline I Bits(V A) {
    return _mm512_castpd_si512(A);
}
[[QUENLOR_AVX512, gnu::always_inline]] inline V Real(I A) {
    return _mm512_castsi512_pd(A);
}
[[QUENLOR_AVX512, gnu::always_inline]] inline V Gather(const double* Table, I Index) {
    return _mm512_i64gather_pd(Index, Table, 8);
}
} // namespace V512

namespace V256 {
using V = __m256d;
using I = __m256i;
[[QUENLOR_AVX2, gnu::always_inline]] inline V Set(double X) {
    return _mm256_set1_pd(X);
}
[[QUENLOR_AVX2, gnu::always_inline]] inline V Fma(V A, V B, V C) {
    return _mm256_fmadd_pd(A, B, C);
}
[[QUENLOR_AVX2, gnu::always_inline]] inline V Fms(V A, V B, V C) {
    return _mm256_fmsub_pd(A, B, C);
}
[[QUENLOR_AVX2, gnu::always_inline]] inline I Bits(V A) {
    return _mm256_castpd_si256(A);
}
[[QUENLOR_AVX2, gnu::always_inline]] inline V Real(I A) {
    return _mm256_castsi256_pd(A);
}
[[QUENLOR_AVX2, gnu::always_inline]] inline V Gather(const double* Table, I Index) {
    return _mm256_i64gather_pd(Table, Index, 8);
}
} // namespace V256

// The lanes set in Undecided, by the scalar path's end: the exact chain.
[[gnu::noinline]] void LogisticsByTheChain(const double* Activations, double* Values,
                                           unsigned Undecided, int Lanes) {
    for (int L = 0; L < Lanes; ++L)
        if ((Undecided >> L) & 1)
            Values[L] = LogisticExact(Activations[L]);
}

} // namespace

[[QUENLOR_AVX512]] void LogisticsAvx512(double* Values, std::int32_t Count) {
    using namespace V512;
    // One value waits less on the scalar steps, which need no gather.
    if (Count == 1) {
        Values[0] = LogisticFma(Values[0]);
        return;
    }
    for (std::int32_t J = 0; J < Count; J += 8) {
        const auto Lanes = static_cast<__mmask8>((1u << std::min<std::int32_t>(8, Count - J)) - 1);
        alignas(64) double Activations[8];
        const V A = _mm512_maskz_loadu_pd(Lanes, Values + J);
        _mm512_store_pd(Activations, A);
        // Lanes beyond +-680 (not-a-number too) are worked out on 0 and then declined.
        const __mmask8 InRange =
            _mm512_cmp_pd_mask(_mm512_abs_pd(A), _mm512_set1_pd(680.0), _CMP_LE_OQ);
        const V NegA = -_mm512_maskz_mov_pd(InRange, A);
        QUENLOR_LOGISTIC_STEPS
        _mm512_mask_storeu_pd(Values + J, Lanes, Low);
        const unsigned Undecided =
            (static_cast<unsigned>(_mm512_cmp_pd_mask(Low, High, _CMP_NEQ_UQ)) | ~InRange) & Lanes;
        if (Undecided) [[unlikely]]
            LogisticsByTheChain(Activations, Values + J, Undecided, 8);
    }
}

[[QUENLOR_AVX2]] void LogisticsAvx2(double* Values, std::int32_t Count) {
    using namespace V256;
    if (Count == 1) {
        Values[0] = LogisticFma(Values[0]);
        return;
    }
    for (std::int32_t J = 0; J < Count; J += 4) {
        const int N = std::min<std::int32_t>(4, Count - J);
        const __m256i Lanes =
            _mm256_cmpgt_epi64(_mm256_set1_epi64x(N), _mm256_setr_epi64x(0, 1, 2, 3));
        alignas(32) double Activations[4];
        const V A = _mm256_maskload_pd(Values + J, Lanes);
        _mm256_store_pd(Activations, A);
        const V Abs = _mm256_andnot_pd(_mm256_set1_pd(-0.0), A);
        const V InRange = _mm256_cmp_pd(Abs, _mm256_set1_pd(680.0), _CMP_LE_OQ);
        const V NegA = -_mm256_and_pd(A, InRange);
        QUENLOR_LOGISTIC_STEPS
        _mm256_maskstore_pd(Values + J, Lanes, Low);
        const auto Undecided =
            static_cast<unsigned>((_mm256_movemask_pd(_mm256_cmp_pd(Low, High, _CMP_NEQ_UQ)) |
                                   ~_mm256_movemask_pd(InRange)) &
                                  ((1 << N) - 1));
        if (Undecided) [[unlikely]]
            LogisticsByTheChain(Activations, Values + J, Undecided, 4);
    }
}

#undef QUENLOR_LOGISTIC_STEPS

namespace {

template <bool Ones>
[[QUENLOR_AVX512]] void Sums512(const double* const* W, std::int32_t NumNeurons, std::int32_t Count,
                                const double* Inputs, double* Sums) {
    // Up to eight registers side by side: a step's chain of dependent operations is some
    // twenty cycles long, a register's step takes three or four.
    switch ((std::clamp(NumNeurons, 1, MaxNeurons) + 7) / 8) {
    case 1:
        return Group512<1, Ones>(W, NumNeurons, Count, Inputs, Sums);
    case 2:
        return Group512<2, Ones>(W, NumNeurons, Count, Inputs, Sums);
    case 3:
        return Group512<3, Ones>(W, NumNeurons, Count, Inputs, Sums);
    case 4:
        return Group512<4, Ones>(W, NumNeurons, Count, Inputs, Sums);
    case 5:
        return Group512<5, Ones>(W, NumNeurons, Count, Inputs, Sums);
    case 6:
        return Group512<6, Ones>(W, NumNeurons, Count, Inputs, Sums);
    case 7:
        return Group512<7, Ones>(W, NumNeurons, Count, Inputs, Sums);
    default:
        return Group512<8, Ones>(W, NumNeurons, Count, Inputs, Sums);
    }
}

template <bool Ones>
[[QUENLOR_AVX2]] void Sums256(const double* const* W, std::int32_t NumNeurons, std::int32_t Count,
                              const double* Inputs, double* Sums) {
    // Sixteen neurons at a time: four registers and their temporaries fill the sixteen.
    for (std::int32_t J = 0; J < NumNeurons; J += 16) {
        const std::int32_t Here = std::min<std::int32_t>(16, NumNeurons - J);
        switch ((Here + 3) / 4) {
        case 1:
            Group256<1, Ones>(W + J, Here, Count, Inputs, Sums + J);
            break;
        case 2:
            Group256<2, Ones>(W + J, Here, Count, Inputs, Sums + J);
            break;
        case 3:
            Group256<3, Ones>(W + J, Here, Count, Inputs, Sums + J);
            break;
        default:
            Group256<4, Ones>(W + J, Here, Count, Inputs, Sums + J);
            break;
        }
    }
}

} // namespace

[[QUENLOR_AVX512]] void SumsAvx512(const double* const* W, std::int32_t NumNeurons,
                                   std::int32_t Count, const double* Inputs, double* Sums) {
    Sums512<false>(W, NumNeurons, Count, Inputs, Sums);
}

[[QUENLOR_AVX2]] void SumsAvx2(const double* const* W, std::int32_t NumNeurons, std::int32_t Count,
                               const double* Inputs, double* Sums) {
    Sums256<false>(W, NumNeurons, Count, Inputs, Sums);
}

[[QUENLOR_AVX512]] void SumsOfOnesAvx512(const double* const* W, std::int32_t NumNeurons,
                                         std::int32_t Count, const double* Inputs, double* Sums) {
    Sums512<true>(W, NumNeurons, Count, Inputs, Sums);
}

[[QUENLOR_AVX2]] void SumsOfOnesAvx2(const double* const* W, std::int32_t NumNeurons,
                                     std::int32_t Count, const double* Inputs, double* Sums) {
    Sums256<true>(W, NumNeurons, Count, Inputs, Sums);
}

[[QUENLOR_AVX2]] bool FiniteAvx2(const double* Values, std::int32_t Count) {
    // X * 0 is +-0 for a finite X and not-a-number otherwise, which then stays in the sum.
    // Four sums, so that the adds do not wait on each other.
    const __m256d Zero = _mm256_setzero_pd();
    __m256d Z[4] = {Zero, Zero, Zero, Zero};
    std::int32_t I = 0;
    for (; I + 16 <= Count; I += 16)
        for (int K = 0; K < 4; ++K)
            Z[K] = _mm256_fmadd_pd(_mm256_loadu_pd(Values + I + 4 * K), Zero, Z[K]);
    for (; I + 4 <= Count; I += 4)
        Z[0] = _mm256_fmadd_pd(_mm256_loadu_pd(Values + I), Zero, Z[0]);
    alignas(32) double Sums[4];
    _mm256_store_pd(Sums, _mm256_add_pd(_mm256_add_pd(Z[0], Z[1]), _mm256_add_pd(Z[2], Z[3])));
    double All = (Sums[0] + Sums[1]) + (Sums[2] + Sums[3]);
    for (; I < Count; ++I)
        All += Values[I] * 0.0;
    return All == 0.0;
}

[[QUENLOR_AVX2]] double LogisticFma(double Activation) {
    double Out;
    if (LogisticDoubleDouble(Activation, Out)) [[likely]]
        return Out;
    return LogisticExact(Activation);
}

} // namespace Quenlor::Detail

#endif
