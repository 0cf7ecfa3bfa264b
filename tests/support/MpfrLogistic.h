#pragma once
// The logistic's defining chain worked out by MPFR, as the reference for the library's integer
// version: p = SigmoidBase ^ -Activation to 64 bits in the extended range (subnormal below
// 2^-16382, infinity from 2^16384), s = 1 + p and r = 1 / s to 64 bits, r to a double.

#include "Quenlor/ExactPower.h"

#include <mpfr.h>

#include <cstdint>
#include <limits>

class TMpfrLogistic {
  public:
    TMpfrLogistic() {
        mpfr_inits2(64, Base, P, S, R, static_cast<mpfr_ptr>(nullptr));
        mpfr_init2(Y, 53);
        // 0xADF8A0902DE00D1B * 2^-62, exactly.
        mpfr_set_ui_2exp(Base, 0xADF8A0902DE00D1Bul, -62, MPFR_RNDN);
    }
    ~TMpfrLogistic() { mpfr_clears(Base, P, S, R, Y, static_cast<mpfr_ptr>(nullptr)); }
    TMpfrLogistic(const TMpfrLogistic&) = delete;
    TMpfrLogistic& operator=(const TMpfrLogistic&) = delete;

    // SigmoidBase ^ Exponent to 64 bits, for a power that is a normal extended value.
    Quenlor::Detail::TPositiveExtended Power(double Exponent) {
        RoundedPower(Exponent);
        return Extended(P);
    }

    // r, for a p that is a normal extended value.
    Quenlor::Detail::TPositiveExtended Quotient(double Activation) {
        Chain(Activation);
        return Extended(R);
    }

    double Logistic(double Activation) {
        if (Activation != Activation)
            return Activation;
        Chain(Activation);
        // mpfr_get_d rounds to nearest into subnormal doubles as well.
        return mpfr_get_d(R, MPFR_RNDN);
    }

  private:
    // The extended format's exponent range in MPFR's terms (significands in [1/2, 1)).
    struct TExtendedRange {
        mpfr_exp_t OldMin = mpfr_get_emin(), OldMax = mpfr_get_emax();
        TExtendedRange() {
            mpfr_set_emin(-16444);
            mpfr_set_emax(16384);
        }
        ~TExtendedRange() {
            mpfr_set_emin(OldMin);
            mpfr_set_emax(OldMax);
        }
    };

    void RoundedPower(double Exponent) {
        mpfr_set_d(Y, Exponent, MPFR_RNDN);
        TExtendedRange Range;
        const int Ternary = mpfr_pow(P, Base, Y, MPFR_RNDN);
        mpfr_subnormalize(P, Ternary, MPFR_RNDN);
    }

    void Chain(double Activation) {
        RoundedPower(-Activation);
        TExtendedRange Range;
        mpfr_add_ui(S, P, 1, MPFR_RNDN);
        // r is at least 2^-16384, within the range without subnormals.
        mpfr_ui_div(R, 1, S, MPFR_RNDN);
    }

    static Quenlor::Detail::TPositiveExtended Extended(mpfr_t X) {
        if (!mpfr_regular_p(X))
            return {0, 0};
        const mpfr_exp_t E = mpfr_get_exp(X); // X = m * 2^E, m in [1/2, 1)
        mpfr_t M;
        mpfr_init2(M, 64);
        mpfr_mul_2si(M, X, 64 - E, MPFR_RNDN);
        const std::uint64_t Significand = mpfr_get_ui(M, MPFR_RNDN);
        mpfr_clear(M);
        return {Significand, static_cast<std::int32_t>(E - 64)};
    }

    mpfr_t Base, Y, P, S, R;
};
