// The vector kernels of x86-64, compiled for AVX2 and AVX-512 function by function: the library
// is built for the baseline x86-64, and Kernels.cpp takes these entries only where the processor
// runs them. Their bodies are written once for both widths (KernelLanes.h, LogisticLanes.h),
// each width's operations here.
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
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace Quenlor::Detail {

namespace {

constexpr double Slack = 0x1.00001p-63;
constexpr double Floor = 0x1p-1070;

#define QUENLOR_AVX2 gnu::target("avx2,fma")

// The lanes of New set in Undecided, redone by the scalar step from Old.
template <int Lanes>
[[gnu::noinline, gnu::cold]] void Redo(const double* Old, double X, const double* W, double* New,
                                       unsigned Undecided) {
    for (int L = 0; L < Lanes; ++L)
        if ((Undecided >> L) & 1)
            New[L] = Quenlor::Detail::TExtended::AddProduct(Old[L], X, W[L]);
}

// The lanes set in Undecided, by the scalar path's end: the exact chain.
[[gnu::noinline]] void LogisticsByTheChain(const double* Activations, double* Values,
                                           unsigned Undecided, int Lanes) {
    for (int L = 0; L < Lanes; ++L)
        if ((Undecided >> L) & 1)
            Values[L] = LogisticExact(Activations[L]);
}

// Detail::Logistic's answer by the double-double quick path, compiled for fused multiply-adds:
// the vector kernels' logistic of one activation.
[[QUENLOR_AVX2]] double LogisticFma(double Activation) {
    return LogisticQuickOrExact<LogisticDoubleDouble>(Activation);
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

// --- AVX-512: eight neurons to a register ---
//
// GCC's vector types take + - * / and shifts lane by lane; these are the rest (KernelLanes.h).
namespace Avx512 {
#define QUENLOR_LANES gnu::target("avx512f,avx2,fma")
constexpr int Lanes = 8;
// A step's chain of dependent operations is some twenty cycles long, a register's step takes
// three or four: up to eight registers side by side.
constexpr int MaxChains = 8;
using V = __m512d;
using I = __m512i;
using TMask = __mmask8;
using TLoad = __mmask8;
[[QUENLOR_LANES, gnu::always_inline]] inline V Set(double X) {
    return _mm512_set1_pd(X);
}
[[QUENLOR_LANES, gnu::always_inline]] inline I SetI(std::int64_t X) {
    return _mm512_set1_epi64(X);
}
[[QUENLOR_LANES, gnu::always_inline]] inline V Fma(V A, V B, V C) {
    return _mm512_fmadd_pd(A, B, C);
}
[[QUENLOR_LANES, gnu::always_inline]] inline V Fms(V A, V B, V C) {
    return _mm512_fmsub_pd(A, B, C);
}
[[QUENLOR_LANES, gnu::always_inline]] inline V Fnma(V A, V B, V C) {
    return _mm512_fnmadd_pd(A, B, C);
}
[[QUENLOR_LANES, gnu::always_inline]] inline V Abs(V A) {
    return _mm512_abs_pd(A);
}
[[QUENLOR_LANES, gnu::always_inline]] inline I Bits(V A) {
    return _mm512_castpd_si512(A);
}
[[QUENLOR_LANES, gnu::always_inline]] inline V Real(I A) {
    return _mm512_castsi512_pd(A);
}
[[QUENLOR_LANES, gnu::always_inline]] inline V Gather(const double* Table, I Index) {
    return _mm512_i64gather_pd(Index, Table, 8);
}
[[QUENLOR_LANES, gnu::always_inline]] inline V Load(const double* Where) {
    return _mm512_load_pd(Where);
}
[[QUENLOR_LANES, gnu::always_inline]] inline void Store(double* Where, V A) {
    _mm512_store_pd(Where, A);
}
[[QUENLOR_LANES, gnu::always_inline]] inline TLoad FirstLanes(int N) {
    return static_cast<TLoad>((1u << N) - 1);
}
[[QUENLOR_LANES, gnu::always_inline]] inline V LoadFirst(const double* Where, TLoad Which) {
    return _mm512_maskz_loadu_pd(Which, Where);
}
[[QUENLOR_LANES, gnu::always_inline]] inline void StoreFirst(double* Where, TLoad Which, V A) {
    _mm512_mask_storeu_pd(Where, Which, A);
}
[[QUENLOR_LANES, gnu::always_inline]] inline TMask Differ(V A, V B) {
    return _mm512_cmp_pd_mask(A, B, _CMP_NEQ_UQ);
}
[[QUENLOR_LANES, gnu::always_inline]] inline TMask NotAbove(V A, V B) {
    return _mm512_cmp_pd_mask(A, B, _CMP_LE_OQ);
}
[[QUENLOR_LANES, gnu::always_inline]] inline TMask Equal(I A, I B) {
    return _mm512_cmpeq_epi64_mask(A, B);
}
[[QUENLOR_LANES, gnu::always_inline]] inline unsigned LaneBits(TMask M) {
    return M;
}
[[QUENLOR_LANES, gnu::always_inline]] inline TMask AndNot(TMask Drop, TMask Keep) {
    return static_cast<TMask>(Keep & ~Drop);
}
[[QUENLOR_LANES, gnu::always_inline]] inline V Select(TMask M, V IfSet, V Else) {
    return _mm512_mask_mov_pd(Else, M, IfSet);
}
[[QUENLOR_LANES, gnu::always_inline]] inline V Keep(TMask M, V A) {
    return _mm512_maskz_mov_pd(M, A);
}
[[QUENLOR_LANES, gnu::always_inline]] inline void StoreColumns(const V (&R)[Lanes],
                                                               double (*Columns)[Lanes]) {
    const V T0 = _mm512_unpacklo_pd(R[0], R[1]), T1 = _mm512_unpackhi_pd(R[0], R[1]);
    const V T2 = _mm512_unpacklo_pd(R[2], R[3]), T3 = _mm512_unpackhi_pd(R[2], R[3]);
    const V T4 = _mm512_unpacklo_pd(R[4], R[5]), T5 = _mm512_unpackhi_pd(R[4], R[5]);
    const V T6 = _mm512_unpacklo_pd(R[6], R[7]), T7 = _mm512_unpackhi_pd(R[6], R[7]);
    const V U0 = _mm512_shuffle_f64x2(T0, T2, 0x88);
    const V U1 = _mm512_shuffle_f64x2(T0, T2, 0xDD);
    const V U2 = _mm512_shuffle_f64x2(T1, T3, 0x88);
    const V U3 = _mm512_shuffle_f64x2(T1, T3, 0xDD);
    const V U4 = _mm512_shuffle_f64x2(T4, T6, 0x88);
    const V U5 = _mm512_shuffle_f64x2(T4, T6, 0xDD);
    const V U6 = _mm512_shuffle_f64x2(T5, T7, 0x88);
    const V U7 = _mm512_shuffle_f64x2(T5, T7, 0xDD);
    _mm512_store_pd(Columns[0], _mm512_shuffle_f64x2(U0, U4, 0x88));
    _mm512_store_pd(Columns[4], _mm512_shuffle_f64x2(U0, U4, 0xDD));
    _mm512_store_pd(Columns[2], _mm512_shuffle_f64x2(U1, U5, 0x88));
    _mm512_store_pd(Columns[6], _mm512_shuffle_f64x2(U1, U5, 0xDD));
    _mm512_store_pd(Columns[1], _mm512_shuffle_f64x2(U2, U6, 0x88));
    _mm512_store_pd(Columns[5], _mm512_shuffle_f64x2(U2, U6, 0xDD));
    _mm512_store_pd(Columns[3], _mm512_shuffle_f64x2(U3, U7, 0x88));
    _mm512_store_pd(Columns[7], _mm512_shuffle_f64x2(U3, U7, 0xDD));
}
#include "KernelLanes.h"
#undef QUENLOR_LANES
} // namespace Avx512

// --- AVX2: four neurons to a register ---

namespace Avx2 {
#define QUENLOR_LANES QUENLOR_AVX2
constexpr int Lanes = 4;
// Sixteen neurons at a time: four registers and their temporaries fill the sixteen.
constexpr int MaxChains = 4;
using V = __m256d;
using I = __m256i;
using TMask = __m256d;
using TLoad = __m256i;
[[QUENLOR_LANES, gnu::always_inline]] inline V Set(double X) {
    return _mm256_set1_pd(X);
}
[[QUENLOR_LANES, gnu::always_inline]] inline I SetI(std::int64_t X) {
    return _mm256_set1_epi64x(X);
}
[[QUENLOR_LANES, gnu::always_inline]] inline V Fma(V A, V B, V C) {
    return _mm256_fmadd_pd(A, B, C);
}
[[QUENLOR_LANES, gnu::always_inline]] inline V Fms(V A, V B, V C) {
    return _mm256_fmsub_pd(A, B, C);
}
[[QUENLOR_LANES, gnu::always_inline]] inline V Fnma(V A, V B, V C) {
    return _mm256_fnmadd_pd(A, B, C);
}
[[QUENLOR_LANES, gnu::always_inline]] inline V Abs(V A) {
    return _mm256_and_pd(A, _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFF)));
}
[[QUENLOR_LANES, gnu::always_inline]] inline I Bits(V A) {
    return _mm256_castpd_si256(A);
}
[[QUENLOR_LANES, gnu::always_inline]] inline V Real(I A) {
    return _mm256_castsi256_pd(A);
}
[[QUENLOR_LANES, gnu::always_inline]] inline V Gather(const double* Table, I Index) {
    return _mm256_i64gather_pd(Table, Index, 8);
}
[[QUENLOR_LANES, gnu::always_inline]] inline V Load(const double* Where) {
    return _mm256_load_pd(Where);
}
[[QUENLOR_LANES, gnu::always_inline]] inline void Store(double* Where, V A) {
    _mm256_store_pd(Where, A);
}
[[QUENLOR_LANES, gnu::always_inline]] inline TLoad FirstLanes(int N) {
    return _mm256_cmpgt_epi64(_mm256_set1_epi64x(N), _mm256_setr_epi64x(0, 1, 2, 3));
}
[[QUENLOR_LANES, gnu::always_inline]] inline V LoadFirst(const double* Where, TLoad Which) {
    return _mm256_maskload_pd(Where, Which);
}
[[QUENLOR_LANES, gnu::always_inline]] inline void StoreFirst(double* Where, TLoad Which, V A) {
    _mm256_maskstore_pd(Where, Which, A);
}
[[QUENLOR_LANES, gnu::always_inline]] inline TMask Differ(V A, V B) {
    return _mm256_cmp_pd(A, B, _CMP_NEQ_UQ);
}
[[QUENLOR_LANES, gnu::always_inline]] inline TMask NotAbove(V A, V B) {
    return _mm256_cmp_pd(A, B, _CMP_LE_OQ);
}
[[QUENLOR_LANES, gnu::always_inline]] inline TMask Equal(I A, I B) {
    return _mm256_castsi256_pd(_mm256_cmpeq_epi64(A, B));
}
[[QUENLOR_LANES, gnu::always_inline]] inline unsigned LaneBits(TMask M) {
    return static_cast<unsigned>(_mm256_movemask_pd(M));
}
[[QUENLOR_LANES, gnu::always_inline]] inline TMask AndNot(TMask Drop, TMask Keep) {
    return _mm256_andnot_pd(Drop, Keep);
}
[[QUENLOR_LANES, gnu::always_inline]] inline V Select(TMask M, V IfSet, V Else) {
    return _mm256_blendv_pd(Else, IfSet, M);
}
[[QUENLOR_LANES, gnu::always_inline]] inline V Keep(TMask M, V A) {
    return _mm256_and_pd(A, M);
}
[[QUENLOR_LANES, gnu::always_inline]] inline void StoreColumns(const V (&R)[Lanes],
                                                               double (*Columns)[Lanes]) {
    const V T0 = _mm256_unpacklo_pd(R[0], R[1]), T1 = _mm256_unpackhi_pd(R[0], R[1]);
    const V T2 = _mm256_unpacklo_pd(R[2], R[3]), T3 = _mm256_unpackhi_pd(R[2], R[3]);
    _mm256_store_pd(Columns[0], _mm256_permute2f128_pd(T0, T2, 0x20));
    _mm256_store_pd(Columns[2], _mm256_permute2f128_pd(T0, T2, 0x31));
    _mm256_store_pd(Columns[1], _mm256_permute2f128_pd(T1, T3, 0x20));
    _mm256_store_pd(Columns[3], _mm256_permute2f128_pd(T1, T3, 0x31));
}
#include "KernelLanes.h"
#undef QUENLOR_LANES
} // namespace Avx2

} // namespace

constinit const TKernelEntries Avx512Entries{.Kernel = TKernel::Avx512,
                                             .Sums = Avx512::SumsOf<false>,
                                             .SumsOfOnes = Avx512::SumsOf<true>,
                                             .Logistics = Avx512::Logistics,
                                             .Finite = FiniteAvx2,
                                             .Logistic = LogisticFma};
constinit const TKernelEntries Avx2Entries{.Kernel = TKernel::Avx2,
                                           .Sums = Avx2::SumsOf<false>,
                                           .SumsOfOnes = Avx2::SumsOf<true>,
                                           .Logistics = Avx2::Logistics,
                                           .Finite = FiniteAvx2,
                                           .Logistic = LogisticFma};

} // namespace Quenlor::Detail

#endif
