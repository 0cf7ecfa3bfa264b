#pragma once
// The functions of Quenlor/Math.h worked out by MPFR, as the reference: the exact value rounded
// to a double, to nearest with halves to even, subnormal results and overflow included.

#include <mpfr.h>

#include <bit>
#include <cmath>
#include <cstdint>

enum class TMathFunction { Exp, Log, Tanh, Sin, Cos };

class TMpfrMath {
  public:
    TMpfrMath() { mpfr_inits2(53, X, Y, static_cast<mpfr_ptr>(nullptr)); }
    ~TMpfrMath() { mpfr_clears(X, Y, static_cast<mpfr_ptr>(nullptr)); }
    TMpfrMath(const TMpfrMath&) = delete;
    TMpfrMath& operator=(const TMpfrMath&) = delete;

    double operator()(TMathFunction Function, double A) {
        TDoubleRange Range;
        mpfr_set_d(X, A, MPFR_RNDN);
        int Ternary = 0;
        switch (Function) {
        case TMathFunction::Exp:
            Ternary = mpfr_exp(Y, X, MPFR_RNDN);
            break;
        case TMathFunction::Log:
            Ternary = mpfr_log(Y, X, MPFR_RNDN);
            break;
        case TMathFunction::Tanh:
            Ternary = mpfr_tanh(Y, X, MPFR_RNDN);
            break;
        case TMathFunction::Sin:
            Ternary = mpfr_sin(Y, X, MPFR_RNDN);
            break;
        case TMathFunction::Cos:
            Ternary = mpfr_cos(Y, X, MPFR_RNDN);
            break;
        }
        Ternary = mpfr_check_range(Y, Ternary, MPFR_RNDN);
        mpfr_subnormalize(Y, Ternary, MPFR_RNDN);
        return mpfr_get_d(Y, MPFR_RNDN);
    }

  private:
    // The doubles' exponent range in MPFR's terms (significands in [1/2, 1)): the least
    // subnormal is 2^-1074 = 1/2 * 2^-1073, and DBL_MAX lies below 2^1024.
    struct TDoubleRange {
        mpfr_exp_t OldMin = mpfr_get_emin(), OldMax = mpfr_get_emax();
        TDoubleRange() {
            mpfr_set_emin(-1073);
            mpfr_set_emax(1024);
        }
        ~TDoubleRange() {
            mpfr_set_emin(OldMin);
            mpfr_set_emax(OldMax);
        }
    };

    mpfr_t X, Y;
};

// Whether two results are the same: the same bits, or both NaN.
inline bool SameResult(double A, double B) {
    return std::bit_cast<std::uint64_t>(A) == std::bit_cast<std::uint64_t>(B) ||
           (std::isnan(A) && std::isnan(B));
}
