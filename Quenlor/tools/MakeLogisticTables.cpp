// Prints Quenlor/LogisticTables.h, the constants of the logistic's quick paths:
//   quenlor-make-logistic-tables > Quenlor/LogisticTables.h
// (or the target quenlor-logistic-tables, which writes it in the source tree). Uses MPFR, which
// the library itself never links: the header is committed.
#include <mpfr.h>

#include <charconv>
#include <cstdint>
#include <cstdio>

namespace {

// Every value is worked out to far more bits than any constant keeps, then rounded once.
constexpr mpfr_prec_t WorkingBits = 1024;

// X rounded to Bits significant bits, to nearest.
void RoundTo(mpfr_t Out, const mpfr_t X, mpfr_prec_t Bits) {
    mpfr_t R;
    mpfr_init2(R, Bits);
    mpfr_set(R, X, MPFR_RNDN);
    mpfr_set(Out, R, MPFR_RNDN);
    mpfr_clear(R);
}

// X (already of at most 64 significant bits) as a long double literal: a 64-bit significand
// with its top bit set, times a power of two.
void PrintExtended(const mpfr_t X) {
    if (mpfr_zero_p(X)) {
        std::printf("0.0L");
        return;
    }
    mpz_t Z, Part;
    mpz_inits(Z, Part, static_cast<mpz_ptr>(nullptr));
    mpfr_t S;
    mpfr_init2(S, 64);
    mpfr_set(S, X, MPFR_RNDN); // exact: X has no more than 64 bits
    const mpfr_exp_t Exponent = mpfr_get_z_2exp(Z, S);
    const bool Negative = mpz_sgn(Z) < 0;
    mpz_abs(Z, Z);
    // Two halves of 32 bits, each exact in an unsigned long.
    mpz_fdiv_q_2exp(Part, Z, 32);
    const std::uint64_t Upper = mpz_get_ui(Part);
    mpz_fdiv_r_2exp(Part, Z, 32);
    const std::uint64_t Lower = mpz_get_ui(Part);
    std::printf("%s0x%016llXp%ldL", Negative ? "-" : "",
                static_cast<unsigned long long>(Upper << 32 | Lower), static_cast<long>(Exponent));
    mpfr_clear(S);
    mpz_clears(Z, Part, static_cast<mpz_ptr>(nullptr));
}

// X rounded to 64 bits, printed.
void PrintRoundedExtended(const mpfr_t X) {
    mpfr_t R;
    mpfr_init2(R, WorkingBits);
    RoundTo(R, X, 64);
    PrintExtended(R);
    mpfr_clear(R);
}

// X rounded to a double, in hexadecimal.
void PrintDouble(const mpfr_t X) {
    std::printf("%a", mpfr_get_d(X, MPFR_RNDN));
}

// X as a double-double: its high part rounded to a double, what that leaves rounded to another.
void PrintDoubleDouble(const mpfr_t X) {
    mpfr_t Rest;
    mpfr_init2(Rest, WorkingBits);
    const double High = mpfr_get_d(X, MPFR_RNDN);
    mpfr_sub_d(Rest, X, High, MPFR_RNDN);
    std::printf("{%a, %a}", High, mpfr_get_d(Rest, MPFR_RNDN));
    mpfr_clear(Rest);
}

} // namespace

int main() {
    mpfr_t Base, Log2Base, Ln2, X, Part, Rest;
    mpfr_inits2(WorkingBits, Base, Log2Base, Ln2, X, Part, Rest, static_cast<mpfr_ptr>(nullptr));
    // The sigmoid base, exactly: 0xADF8A0902DE00D1B * 2^-62.
    mpfr_set_str(Base, "ADF8A0902DE00D1B", 16, MPFR_RNDN);
    mpfr_div_2si(Base, Base, 62, MPFR_RNDN);
    mpfr_log2(Log2Base, Base, MPFR_RNDN);
    mpfr_const_log2(Ln2, MPFR_RNDN);

    std::printf("#pragma once\n"
                "// Made by Quenlor/tools/MakeLogisticTables.cpp (target quenlor-logistic-tables): "
                "do not edit.\n"
                "// The constants of the logistic's quick paths (Logistic.h), each rounded to "
                "nearest from a value\n"
                "// worked out to %d bits. Private to the library.\n\n"
                "namespace Quenlor::Detail {\n\n"
                "// clang-format off\n",
                static_cast<int>(WorkingBits));

    // log2(Base) in three parts, each the rest of the ones before rounded.
    std::printf("// log2(SigmoidBase) split in three: the first part has 11 significant bits, so "
                "that its product\n"
                "// with a double is exact in 64 bits; the others carry the rest to 128 bits.\n");
    mpfr_set(Rest, Log2Base, MPFR_RNDN);
    const char* Names[3] = {"Log2BaseHigh", "Log2BaseMiddle", "Log2BaseLow"};
    for (int K = 0; K < 3; ++K) {
        RoundTo(Part, Rest, K == 0 ? 11 : 64);
        mpfr_sub(Rest, Rest, Part, MPFR_RNDN);
        std::printf("inline constexpr long double %s = ", Names[K]);
        PrintExtended(Part);
        std::printf(";\n");
    }

    // 128 log2(Base) as a double, in the shortest decimal that reads back as it.
    mpfr_mul_2si(X, Log2Base, 7, MPFR_RNDN);
    char Digits[64];
    const auto End = std::to_chars(Digits, Digits + sizeof Digits, mpfr_get_d(X, MPFR_RNDN)).ptr;
    std::printf("// 128 * log2(SigmoidBase) to double precision: only picks the table entry, any "
                "nearby value works.\n"
                "inline constexpr double Log2Base128 = %.*s;\n\n",
                static_cast<int>(End - Digits), Digits);

    std::printf("// 2^(J / 128) as a high part rounded to 64 bits and the rest of it.\n"
                "inline constexpr long double PowerTable[128][2] = {\n");
    for (int J = 0; J < 128; ++J) {
        mpfr_set_si(X, J, MPFR_RNDN);
        mpfr_div_2si(X, X, 7, MPFR_RNDN);
        mpfr_exp2(X, X, MPFR_RNDN);
        RoundTo(Part, X, 64);
        mpfr_sub(Rest, X, Part, MPFR_RNDN);
        std::printf("    {");
        PrintExtended(Part);
        std::printf(", ");
        PrintRoundedExtended(Rest);
        std::printf("},\n");
    }
    std::printf("};\n\n");

    // (ln 2)^K / K!, to 64 bits for K = 1 to 6 and to a double for K = 2 to 7.
    mpfr_t Terms[8];
    for (auto& T : Terms)
        mpfr_init2(T, WorkingBits);
    mpfr_set_ui(Terms[0], 1, MPFR_RNDN);
    for (int K = 1; K < 8; ++K) {
        mpfr_mul(Terms[K], Terms[K - 1], Ln2, MPFR_RNDN);
        mpfr_div_ui(Terms[K], Terms[K], static_cast<unsigned long>(K), MPFR_RNDN);
    }
    std::printf("// (ln 2)^K / K! for K = 1 to 6: 2^R - 1 for |R| <= 1/256 (to some 2^-72 of it).\n"
                "inline constexpr long double PowerSeries[6] = {");
    for (int K = 1; K <= 6; ++K) {
        std::printf(K > 1 ? ", " : "");
        PrintRoundedExtended(Terms[K]);
    }
    std::printf("};\n\n");

    std::printf("// log2(SigmoidBase) as a double-double, ln 2 as one, and (ln 2)^k / k! for k = 2 "
                "to 7, for the\n"
                "// double-double path.\n"
                "inline constexpr double Log2BaseDD[2] = ");
    PrintDoubleDouble(Log2Base);
    std::printf(";\ninline constexpr double Ln2DD[2] = ");
    PrintDoubleDouble(Ln2);
    std::printf(";\ninline constexpr double Exp2Series[6] = {");
    for (int K = 2; K <= 7; ++K) {
        std::printf(K > 2 ? ", " : "");
        PrintDouble(Terms[K]);
    }
    std::printf("};\n");

    std::printf("// clang-format on\n\n} // namespace Quenlor::Detail\n");
    for (auto& T : Terms)
        mpfr_clear(T);
    mpfr_clears(Base, Log2Base, Ln2, X, Part, Rest, static_cast<mpfr_ptr>(nullptr));
    mpfr_free_cache();
    return 0;
}
