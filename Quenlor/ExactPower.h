#pragma once
// The logistic output of a neuron as the library defines it, worked out in integers so that every
// machine gives the same bits: p = SigmoidBase ^ -Activation rounded to a 64-bit significand,
// s = 1 + p and r = 1 / s each rounded to 64 bits, and r rounded to a double (all to nearest,
// ties to even). No long double, no libm power, exp or log. Private to the library.

#include <cstdint>

namespace Quenlor::Detail {

// A positive value Significand * 2^Exponent, Significand in [2^63, 2^64): an extended value.
struct TPositiveExtended {
    std::uint64_t Significand;
    std::int32_t Exponent;
    friend bool operator==(const TPositiveExtended&, const TPositiveExtended&) = default;
};

// Which approximation of the power is tried first: the quick one of 128 bits, which decides all
// but about one power in 2^55, or straight away one of the precise ones of 256 and 384 bits, or
// the one beyond the tables (512 bits, then doubled until it decides), each otherwise reached
// only when the one before cannot decide. The results are the same; the choice is there for the
// tests.
enum class TPrecision { Quick, Precise, Finest, Beyond };

// SigmoidBase ^ Exponent correctly rounded to 64 bits, for |Exponent| <= 11000: there the power
// is a normal extended value (its binary exponent within +-15870).
TPositiveExtended PowerOfBase(double Exponent, TPrecision From = TPrecision::Quick);

// r = 1 / (1 + p) of the logistic, each step rounded to 64 bits, p = PowerOfBase(-Activation),
// for |Activation| <= 11000.
TPositiveExtended LogisticQuotient(double Activation, TPrecision From = TPrecision::Quick);

// For the tests alone, as no exponent is known to need a second round past the tables: Watch,
// when not null, is told of every round of the loop past the tables (its fraction limbs, its
// power, whether it decided), and while it returns true the loop goes on to twice the limbs as if
// the round had not decided.
using TRaisingPrecisionWatch = bool (*)(int Fraction, TPositiveExtended Power, bool Decided);
void WatchRaisingPrecision(TRaisingPrecisionWatch Watch);

// X rounded to the nearest double, ties to even, subnormals included, for X <= 1.
double RoundToDouble(TPositiveExtended X);

// The logistic of any activation: NaN for NaN, and beyond the quotient's range the limits the
// chain gives (SigmoidBase in NeuralNet.h states the chain).
double LogisticExact(double Activation, TPrecision From = TPrecision::Quick);

} // namespace Quenlor::Detail
