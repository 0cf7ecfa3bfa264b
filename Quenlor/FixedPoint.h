#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Fixed-point numbers of any precision in integers, for the exact paths of the power
// (ExactPower.cpp) and of the elementary functions (Math.cpp). Private to the library.
namespace Quenlor::Detail {

using U128 = unsigned __int128;

// A nonnegative number of F + 1 limbs of 64 bits, least significant first: the last is the
// whole part, the others the fraction. One unit is 2^-64F; every operation below cuts its exact
// result to a unit, an error under one unit.
struct TFixed {
    std::vector<std::uint64_t> Limb;
    // F >= 1 (a smaller F is taken as 1).
    explicit TFixed(int F, std::uint64_t Whole = 0)
        : Limb(static_cast<std::size_t>(F < 1 ? 1 : F) + 1, 0) {
        Limb.back() = Whole;
    }
    int Fraction() const { return static_cast<int>(Limb.size()) - 1; }
    bool IsZero() const {
        for (const std::uint64_t L : Limb)
            if (L != 0)
                return false;
        return true;
    }
};

// The 64 bits of A from bit Lowest up (which may be negative), 0 outside A.
inline std::uint64_t BitsAt(const TFixed& A, int Lowest) {
    const int Q = Lowest >> 6, R = Lowest & 63, Size = A.Fraction() + 1;
    const std::uint64_t Low = Q >= 0 && Q < Size ? A.Limb[static_cast<std::size_t>(Q)] : 0;
    const std::uint64_t High =
        Q + 1 >= 0 && Q + 1 < Size ? A.Limb[static_cast<std::size_t>(Q + 1)] : 0;
    return R == 0 ? Low : (Low >> R) | (High << (64 - R));
}

// Whether any bit of A below bit Position is set.
inline bool AnyBitBelow(const TFixed& A, int Position) {
    for (int K = 0; K < A.Fraction() + 1 && 64 * K < Position; ++K) {
        const int Bits = Position - 64 * K;
        const std::uint64_t Mask = Bits >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << Bits) - 1;
        if ((A.Limb[static_cast<std::size_t>(K)] & Mask) != 0)
            return true;
    }
    return false;
}

inline TFixed operator+(TFixed A, const TFixed& B) {
    std::uint64_t Carry = 0;
    for (std::size_t K = 0; K < A.Limb.size(); ++K) {
        const U128 T = static_cast<U128>(A.Limb[K]) + B.Limb[K] + Carry;
        A.Limb[K] = static_cast<std::uint64_t>(T);
        Carry = static_cast<std::uint64_t>(T >> 64);
    }
    return A;
}

// A - B for A >= B.
inline TFixed operator-(TFixed A, const TFixed& B) {
    std::uint64_t Borrow = 0;
    for (std::size_t K = 0; K < A.Limb.size(); ++K) {
        const std::uint64_t L = A.Limb[K], R = B.Limb[K];
        A.Limb[K] = L - R - Borrow;
        Borrow = (L < R || (L == R && Borrow != 0)) ? 1 : 0;
    }
    return A;
}

inline bool operator<(const TFixed& A, const TFixed& B) {
    for (std::size_t K = A.Limb.size(); K-- > 0;)
        if (A.Limb[K] != B.Limb[K])
            return A.Limb[K] < B.Limb[K];
    return false;
}

// A * B cut to a unit; the whole part of the product must fit its limb.
inline TFixed operator*(const TFixed& A, const TFixed& B) {
    const std::size_t S = A.Limb.size(), F = S - 1;
    std::vector<std::uint64_t> P(2 * S, 0);
    for (std::size_t I = 0; I < S; ++I) {
        std::uint64_t Carry = 0;
        for (std::size_t J = 0; J < S; ++J) {
            const U128 T = static_cast<U128>(A.Limb[I]) * B.Limb[J] + P[I + J] + Carry;
            P[I + J] = static_cast<std::uint64_t>(T);
            Carry = static_cast<std::uint64_t>(T >> 64);
        }
        P[I + S] = Carry;
    }
    TFixed R(static_cast<int>(F));
    for (std::size_t K = 0; K < S; ++K)
        R.Limb[K] = P[F + K];
    return R;
}

inline TFixed Times(TFixed A, std::uint64_t M) {
    std::uint64_t Carry = 0;
    for (auto& L : A.Limb) {
        const U128 T = static_cast<U128>(L) * M + Carry;
        L = static_cast<std::uint64_t>(T);
        Carry = static_cast<std::uint64_t>(T >> 64);
    }
    return A;
}

inline TFixed Over(TFixed A, std::uint64_t D) {
    U128 Remainder = 0;
    for (std::size_t K = A.Limb.size(); K-- > 0;) {
        const U128 T = Remainder << 64 | A.Limb[K];
        A.Limb[K] = static_cast<std::uint64_t>(T / D);
        Remainder = T % D;
    }
    return A;
}

// A * 2^Bits: cut when Bits < 0; when Bits > 0 the result must fit.
inline TFixed Shifted(const TFixed& A, int Bits) {
    TFixed R(A.Fraction());
    for (int K = 0; K <= A.Fraction(); ++K)
        R.Limb[static_cast<std::size_t>(K)] = BitsAt(A, 64 * K - Bits);
    return R;
}

// Count units.
inline TFixed Units(int F, std::uint64_t Count) {
    TFixed R(F);
    R.Limb[0] = Count;
    return R;
}

// 2 atanh(Z) = ln((1 + Z) / (1 - Z)) for 0 <= Z <= 1/3, from its series Z + Z^3 / 3 + ...
inline TFixed TwiceAtanh(const TFixed& Z) {
    const TFixed Square = Z * Z;
    TFixed Power = Z, Sum(Z.Fraction());
    for (std::uint64_t K = 1; !Power.IsZero(); K += 2) {
        Sum = Sum + Over(Power, K);
        Power = Power * Square;
    }
    return Sum + Sum;
}

} // namespace Quenlor::Detail
