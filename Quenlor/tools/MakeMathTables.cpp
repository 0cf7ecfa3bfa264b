// Prints Quenlor/MathTables.h, the constants of the quick paths of Math.cpp:
//   quenlor-make-math-tables > Quenlor/MathTables.h
// (or the target quenlor-math-tables, which writes it in the source tree). Uses MPFR, which the
// library itself never links: the header is committed.
#include <mpfr.h>

#include <cstdio>

namespace {

// Every value is worked out to far more bits than any constant keeps, then rounded once.
constexpr mpfr_prec_t WorkingBits = 1024;

// X rounded to Bits significant bits, to nearest, into Out; Rest (if given) gets X - Out.
double RoundTo(const mpfr_t X, mpfr_prec_t Bits, mpfr_t Rest) {
    // The temporary has exactly Bits bits, so setting it from X is the one rounding step. Callers
    // ask for 32 to 53 bits, so the double returned is the same value that Rest is measured
    // against.
    mpfr_t R;
    mpfr_init2(R, Bits);
    mpfr_set(R, X, MPFR_RNDN);
    // With Rest at the working precision this difference is exact: taking R off cancels the
    // leading bits of X, and what is left needs no more bits than X had. R plus Rest is therefore
    // X again, which lets main peel off one part after another.
    if (Rest != nullptr)
        mpfr_sub(Rest, X, R, MPFR_RNDN);
    const double D = mpfr_get_d(R, MPFR_RNDN); // exact: at most 53 bits
    mpfr_clear(R);
    return D;
}

// X as a double-double: its high part rounded to a double, what that leaves rounded to another.
void PrintDoubleDouble(const mpfr_t X) {
    mpfr_t Rest;
    mpfr_init2(Rest, WorkingBits);
    const double High = RoundTo(X, 53, Rest);
    // %a writes hexadecimal floating point, which reads back as the very same double; a short
    // decimal could lose the last bits.
    std::printf("{%a, %a}", High, mpfr_get_d(Rest, MPFR_RNDN));
    mpfr_clear(Rest);
}

} // namespace

int main() {
    // X and Rest are scratch values that the sections below overwrite in turn, while Ln2 keeps its
    // value, as both the exp and the log constants need it.
    mpfr_t Ln2, X, Rest;
    mpfr_inits2(WorkingBits, Ln2, X, Rest, static_cast<mpfr_ptr>(nullptr));
    // Despite its name, this MPFR call gives the natural logarithm of 2, about 0.693.
    mpfr_const_log2(Ln2, MPFR_RNDN);

    std::printf("#pragma once\n"
                "// Made by Quenlor/tools/MakeMathTables.cpp (target quenlor-math-tables): do not "
                "edit.\n"
                "// The constants of the quick paths of Math.cpp, each rounded to nearest from a "
                "value worked out\n"
                "// to %d bits. Private to the library.\n\n"
                "#include <cstdint>\n\n"
                "namespace Quenlor::Detail {\n\n"
                "// clang-format off\n",
                static_cast<int>(WorkingBits));

    // exp: x = (N / 128) ln 2 + r.
    mpfr_ui_div(X, 128, Ln2, MPFR_RNDN);
    std::printf("// 128 / ln 2 rounded to a double: it only picks N, any nearby value works.\n"
                "inline constexpr double ExpInverseStep = %a;\n",
                mpfr_get_d(X, MPFR_RNDN));
    std::printf("// ln 2 / 128 in three parts: the first two of 35 significant bits, so that "
                "their products with\n"
                "// an N below 2^18 are exact; the third is the rest rounded to a double.\n"
                "inline constexpr double ExpStep[3] = {");
    mpfr_div_2ui(X, Ln2, 7, MPFR_RNDN);
    // 35 bits times an 18-bit N needs at most 53 bits, the width of a double's significand. The
    // call also leaves in Rest what the next part is cut from.
    std::printf("%a, ", RoundTo(X, 35, Rest));
    mpfr_set(X, Rest, MPFR_RNDN);
    std::printf("%a, ", RoundTo(X, 35, Rest));
    std::printf("%a};\n\n", mpfr_get_d(Rest, MPFR_RNDN));

    std::printf("// 2^(J / 128) as a double-double.\n"
                "inline constexpr double ExpTable[128][2] = {\n");
    for (int J = 0; J < 128; ++J) {
        mpfr_set_si(X, J, MPFR_RNDN);
        mpfr_div_2ui(X, X, 7, MPFR_RNDN);
        // X is J / 128 exactly here, as dividing by 2^7 only moves the exponent. J = 64 gives the
        // square root of 2; J = 0 gives 1 with a low part of 0.
        mpfr_exp2(X, X, MPFR_RNDN);
        std::printf("    ");
        PrintDoubleDouble(X);
        std::printf(",\n");
    }
    std::printf("};\n\n");

    std::printf("// 1 / K! for K = 3 to 7, rounded to doubles: the tail of e^r - 1.\n"
                "inline constexpr double ExpSeries[5] = {");
    // X runs through the factorials' reciprocals at full precision, and only the printed copy is
    // rounded, so errors do not build up from term to term. K = 2 makes 1/2 without printing it; K
    // = 3 then prints 1/6.
    mpfr_set_ui(X, 1, MPFR_RNDN);
    for (unsigned K = 2; K <= 7; ++K) {
        mpfr_div_ui(X, X, K, MPFR_RNDN);
        if (K >= 3)
            std::printf(K > 3 ? ", %a" : "%a", mpfr_get_d(X, MPFR_RNDN));
    }
    std::printf("};\n\n");

    // log: x = 2^e m, m near 1 + J / 128.
    std::printf("// ln 2 in two parts: the first of 42 significant bits, so that its product with "
                "an exponent below\n"
                "// 2^11 is exact; the second is the rest rounded to a double.\n"
                "inline constexpr double LogLn2[2] = {");
    // 42 bits and an 11-bit exponent make 53, which just fits a double.
    std::printf("%a, ", RoundTo(Ln2, 42, Rest));
    std::printf("%a};\n\n", mpfr_get_d(Rest, MPFR_RNDN));

    std::printf("// For J = 0 to 128, C_J = 1 / (1 + J / 128) rounded to a double, and -ln(C_J) "
                "as a double-double,\n"
                "// less ln 2 from J = 64 on (there the exponent takes one more ln 2): both parts "
                "are 0 for\n"
                "// J = 0 and J = 128, where C_J is 1 and 1/2.\n"
                "inline constexpr double LogReciprocal[129] = {\n");
    // The rounded reciprocals are kept because LogTable must hold the logarithms of these doubles,
    // not of the exact quotients. Working from the exact 1 / (1 + J / 128) would leave each pair
    // of entries off by the rounding of C_J.
    double Reciprocal[129];
    for (int J = 0; J <= 128; ++J) {
        mpfr_set_si(X, 128 + J, MPFR_RNDN);
        // 128 / (128 + J) is the same as 1 / (1 + J / 128) with a single division: J = 64 gives
        // 128 / 192, or 2/3.
        mpfr_ui_div(X, 128, X, MPFR_RNDN);
        Reciprocal[J] = mpfr_get_d(X, MPFR_RNDN);
        std::printf("    %a,\n", Reciprocal[J]);
    }
    std::printf("};\n"
                "inline constexpr double LogTable[129][2] = {\n");
    for (int J = 0; J <= 128; ++J) {
        mpfr_set_d(X, Reciprocal[J], MPFR_RNDN);
        mpfr_log(X, X, MPFR_RNDN);
        mpfr_neg(X, X, MPFR_RNDN);
        // At J = 64, -ln(2/3) is about 0.405, and less ln 2 it is about -0.288. At J = 128 the
        // logarithm and Ln2 are the same number rounded to the same precision, so they cancel to
        // exactly 0.
        if (J >= 64)
            mpfr_sub(X, X, Ln2, MPFR_RNDN);
        std::printf("    ");
        PrintDoubleDouble(X);
        std::printf(",\n");
    }
    std::printf("};\n\n");

    std::printf("// (-1)^(K + 1) / K for K = 3 to 9, rounded to doubles: the tail of ln(1 + r).\n"
                "inline constexpr double LogSeries[7] = {");
    for (int K = 3; K <= 9; ++K) {
        // Odd K is positive and even K negative: 1/3, -1/4, 1/5 and so on up to 1/9.
        mpfr_set_si(X, K % 2 == 1 ? 1 : -1, MPFR_RNDN);
        mpfr_div_si(X, X, K, MPFR_RNDN);
        std::printf(K > 3 ? ", %a" : "%a", mpfr_get_d(X, MPFR_RNDN));
    }
    std::printf("};\n\n");

    // sin and cos: x = k pi / 2 + y, y = j / 128 + z.
    mpfr_t Pi;
    mpfr_init2(Pi, WorkingBits);
    mpfr_const_pi(Pi, MPFR_RNDN);
    {
        // 2 / pi to far more bits than the table keeps, cut (rounded down) to them.
        constexpr int Limbs = 20;
        mpfr_t Wide;
        // The table alone takes 64 * 20 = 1280 bits, more than WorkingBits, so Pi cannot serve
        // here. The 256 extra bits keep the rounding of pi and of the quotient well below the last
        // bit kept.
        mpfr_init2(Wide, 64 * Limbs + 256);
        mpfr_const_pi(Wide, MPFR_RNDN);
        mpfr_ui_div(Wide, 2, Wide, MPFR_RNDN);
        mpfr_mul_2ui(Wide, Wide, 64 * Limbs, MPFR_RNDN);
        mpz_t Z, Part;
        mpz_inits(Z, Part, static_cast<mpz_ptr>(nullptr));
        // Rounding down keeps the true leading bits of 2 / pi; rounding to nearest could carry
        // into them. As 2 / pi lies between 1/2 and 1, Z fills all 1280 bits and the top bit of
        // the first entry is set.
        mpfr_get_z(Z, Wide, MPFR_RNDD);
        std::printf(
            "// The bits of 2 / pi after the point, 64 to an entry, the first bit (of weight "
            "1/2) first: its\n"
            "// first %d bits, enough to reduce any double (see Math.cpp).\n"
            "inline constexpr std::uint64_t TwoOverPiBits[%d] = {\n",
            64 * Limbs, Limbs);
        for (int K = Limbs - 1; K >= 0; --K) {
            // The shift drops the K entries below this one, and the remainder drops those above. K
            // = 19 comes first, so the most significant 64 bits lead the table.
            mpz_fdiv_q_2exp(Part, Z, static_cast<mp_bitcnt_t>(64 * K));
            mpz_fdiv_r_2exp(Part, Part, 64);
            // Two halves of 32 bits, each exact in an unsigned long.
            mpz_t Half;
            mpz_init(Half);
            mpz_fdiv_q_2exp(Half, Part, 32);
            const unsigned long Upper = mpz_get_ui(Half);
            mpz_fdiv_r_2exp(Half, Part, 32);
            const unsigned long Lower = mpz_get_ui(Half);
            mpz_clear(Half);
            // Both halves are padded to eight digits: without the zeros, a small Lower would shift
            // the digits of Upper into the wrong place.
            std::printf("    0x%08lX%08lXu,\n", Upper, Lower);
        }
        std::printf("};\n\n");
        mpz_clears(Z, Part, static_cast<mpz_ptr>(nullptr));
        mpfr_clear(Wide);
    }
    mpfr_div_2ui(X, Pi, 1, MPFR_RNDN);
    std::printf("// pi / 2 as a double-double.\n"
                "inline constexpr double HalfPi[2] = ");
    PrintDoubleDouble(X);
    std::printf(";\n\n");
    // 2 / pi goes into Rest so that X still holds pi / 2 for the split below.
    mpfr_ui_div(Rest, 2, Pi, MPFR_RNDN);
    std::printf("// 2 / pi rounded to a double: it only picks k, any nearby value works.\n"
                "inline constexpr double TwoOverPi = %a;\n",
                mpfr_get_d(Rest, MPFR_RNDN));
    std::printf("// pi / 2 in four parts: the first three of 32 significant bits, so that their "
                "products with a k\n"
                "// below 2^20 are exact; the fourth is the rest rounded to a double.\n"
                "inline constexpr double HalfPiParts[4] = {");
    // Each pass prints the leading 32 bits of X and leaves the remainder in X, so after three
    // passes X is the fourth part. 32 bits times a 20-bit k take 52, within a double's 53.
    for (int K = 0; K < 3; ++K) {
        std::printf("%a, ", RoundTo(X, 32, Rest));
        mpfr_set(X, Rest, MPFR_RNDN);
    }
    std::printf("%a};\n\n", mpfr_get_d(X, MPFR_RNDN));

    std::printf("// sin(J / 128) and cos(J / 128) for J = 0 to 101 (101 / 128 > pi / 4 + 1 / 256), "
                "each as a\n"
                "// double-double: {sin high, sin low, cos high, cos low}.\n"
                "inline constexpr double SinCosTable[102][4] = {\n");
    // pi / 4 times 128 is about 100.53, and the whole number nearest to that is 101, the last J.
    for (int J = 0; J <= 101; ++J) {
        mpfr_set_si(X, J, MPFR_RNDN);
        mpfr_div_2ui(X, X, 7, MPFR_RNDN);
        mpfr_t S, C, Rest2;
        mpfr_inits2(WorkingBits, S, C, Rest2, static_cast<mpfr_ptr>(nullptr));
        mpfr_sin_cos(S, C, X, MPFR_RNDN);
        // Both roundings are done before the printf, since the order in which arguments are
        // evaluated is not specified and the remainders must be ready. They need two variables, as
        // both are printed in one row.
        const double SH = RoundTo(S, 53, Rest);
        const double CH = RoundTo(C, 53, Rest2);
        std::printf("    {%a, %a, %a, %a},\n", SH, mpfr_get_d(Rest, MPFR_RNDN), CH,
                    mpfr_get_d(Rest2, MPFR_RNDN));
        mpfr_clears(S, C, Rest2, static_cast<mpfr_ptr>(nullptr));
    }
    std::printf("};\n\n");

    std::printf("// -1/3!, 1/5!, -1/7! and 1/4!, -1/6!, rounded to doubles: the tails of sin z and "
                "cos z - 1.\n"
                "inline constexpr double SinSeries[3] = {");
    for (unsigned K = 3; K <= 7; K += 2) {
        mpfr_fac_ui(X, K, MPFR_RNDN);
        mpfr_ui_div(X, 1, X, MPFR_RNDN);
        // K = 3 and 7 leave 3 and turn negative, K = 5 leaves 1: the entries are -1/6, 1/120 and
        // -1/5040.
        if (K % 4 == 3)
            mpfr_neg(X, X, MPFR_RNDN);
        std::printf(K > 3 ? ", %a" : "%a", mpfr_get_d(X, MPFR_RNDN));
    }
    std::printf("};\ninline constexpr double CosSeries[2] = {");
    // The table starts at 1/24, so the -z^2 / 2 term of cos z - 1 is not in it.
    for (unsigned K = 4; K <= 6; K += 2) {
        mpfr_fac_ui(X, K, MPFR_RNDN);
        mpfr_ui_div(X, 1, X, MPFR_RNDN);
        if (K == 6)
            mpfr_neg(X, X, MPFR_RNDN);
        std::printf(K > 4 ? ", %a" : "%a", mpfr_get_d(X, MPFR_RNDN));
    }
    std::printf("};\n\n");
    mpfr_clear(Pi);

    std::printf("// clang-format on\n\n"
                "} // namespace Quenlor::Detail\n");
    mpfr_clears(Ln2, X, Rest, static_cast<mpfr_ptr>(nullptr));
    return 0;
}
