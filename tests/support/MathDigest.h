#pragma once
// A digest of the functions of Quenlor/Math.h over a fixed set of arguments, for machines where
// MPFR is not at hand: quenlor-tests compares the library's digest with the committed one, and
// quenlor-math-tests shows that MPFR's results give that same digest.

#include <bit>
#include <cstdint>
#include <vector>

namespace MathDigest {

// In the order of TMathFunction (MpfrMath.h).
enum class TFunction { Exp, Log, Tanh, Sin, Cos };

inline constexpr TFunction Functions[] = {TFunction::Exp, TFunction::Log, TFunction::Tanh,
                                          TFunction::Sin, TFunction::Cos};

// SplitMix64: the same numbers on every machine and standard library.
inline std::uint64_t Next(std::uint64_t& State) {
    std::uint64_t Z = (State += 0x9E3779B97F4A7C15u);
    Z = (Z ^ (Z >> 30)) * 0xBF58476D1CE4E5B9u;
    Z = (Z ^ (Z >> 27)) * 0x94D049BB133111EBu;
    return Z ^ (Z >> 31);
}

// Count arguments for Function: a double of a random significand and sign with its binary
// exponent drawn from the function's interesting range, every eighth any bit pattern.
inline std::vector<double> Arguments(TFunction Function, int Count) {
    int Low = -60, High = 9; // exp: near 0 to overflow and subnormal results
    if (Function == TFunction::Log)
        Low = -1022, High = 1023;
    if (Function == TFunction::Tanh)
        Low = -30, High = 5;
    if (Function == TFunction::Sin || Function == TFunction::Cos)
        Low = -30, High = 1023;
    std::uint64_t State = static_cast<std::uint64_t>(Function) + 1;
    std::vector<double> Out;
    for (int K = 0; K < Count; ++K) {
        const std::uint64_t R = Next(State);
        if (K % 8 == 7) {
            Out.push_back(std::bit_cast<double>(R));
            continue;
        }
        const auto Span = static_cast<std::uint64_t>(High - Low + 1);
        const auto Exponent = static_cast<std::uint64_t>(Low + 1023) + (R >> 12) % Span;
        const std::uint64_t Significand = Next(State) & ((std::uint64_t{1} << 52) - 1);
        const std::uint64_t Sign = Function == TFunction::Log ? 0 : (R & 1) << 63;
        Out.push_back(std::bit_cast<double>(Sign | Exponent << 52 | Significand));
    }
    if (Function == TFunction::Sin || Function == TFunction::Cos)
        Out.push_back(0x1.6ac5b262ca1ffp+849); // the double nearest a multiple of pi / 2
    return Out;
}

// FNV-1a over the results' bits, NaNs all counted alike.
class TDigest {
  public:
    void Add(double X) {
        const std::uint64_t Bits = X != X ? 0x7FF8000000000000u : std::bit_cast<std::uint64_t>(X);
        for (int K = 0; K < 8; ++K) {
            Hash ^= (Bits >> (8 * K)) & 0xFF;
            Hash *= 0x100000001B3u;
        }
    }
    std::uint64_t Value() const { return Hash; }

  private:
    std::uint64_t Hash = 0xCBF29CE484222325u;
};

// The arguments per function.
inline constexpr int Count = 4000;

// The digest of the results the library gives over Arguments(F, Count) for every function.
inline constexpr std::uint64_t Expected = 0xDA578B23346EE6D0u;

} // namespace MathDigest
