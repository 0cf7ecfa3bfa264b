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
    mpfr_t R;
    mpfr_init2(R, Bits);
    mpfr_set(R, X, MPFR_RNDN);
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
    std::printf("{%a, %a}", High, mpfr_get_d(Rest, MPFR_RNDN));
    mpfr_clear(Rest);
}

} // namespace

int main() {
    mpfr_t Ln2, X, Rest;
    mpfr_inits2(WorkingBits, Ln2, X, Rest, static_cast<mpfr_ptr>(nullptr));
    mpfr_const_log2(Ln2, MPFR_RNDN);

    std::printf("#pragma once\n"
                "// Made by Quenlor/tools/MakeMathTables.cpp (target quenlor-math-tables): do not "
                "edit.\n"
                "// The constants of the quick paths of Math.cpp, each rounded to nearest from a "
                "value worked out\n"
                "// to %d bits. Private to the library.\n\n"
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
    std::printf("%a, ", RoundTo(X, 35, Rest));
    mpfr_set(X, Rest, MPFR_RNDN);
    std::printf("%a, ", RoundTo(X, 35, Rest));
    std::printf("%a};\n\n", mpfr_get_d(Rest, MPFR_RNDN));

    std::printf("// 2^(J / 128) as a double-double.\n"
                "inline constexpr double ExpTable[128][2] = {\n");
    for (int J = 0; J < 128; ++J) {
        mpfr_set_si(X, J, MPFR_RNDN);
        mpfr_div_2ui(X, X, 7, MPFR_RNDN);
        mpfr_exp2(X, X, MPFR_RNDN);
        std::printf("    ");
        PrintDoubleDouble(X);
        std::printf(",\n");
    }
    std::printf("};\n\n");

    std::printf("// 1 / K! for K = 3 to 7, rounded to doubles: the tail of e^r - 1.\n"
                "inline constexpr double ExpSeries[5] = {");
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
    std::printf("%a, ", RoundTo(Ln2, 42, Rest));
    std::printf("%a};\n\n", mpfr_get_d(Rest, MPFR_RNDN));

    std::printf("// For J = 0 to 128, C_J = 1 / (1 + J / 128) rounded to a double, and -ln(C_J) "
                "as a double-double,\n"
                "// less ln 2 from J = 64 on (there the exponent takes one more ln 2): both parts "
                "are 0 for\n"
                "// J = 0 and J = 128, where C_J is 1 and 1/2.\n"
                "inline constexpr double LogReciprocal[129] = {\n");
    double Reciprocal[129];
    for (int J = 0; J <= 128; ++J) {
        mpfr_set_si(X, 128 + J, MPFR_RNDN);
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
        mpfr_set_si(X, K % 2 == 1 ? 1 : -1, MPFR_RNDN);
        mpfr_div_si(X, X, K, MPFR_RNDN);
        std::printf(K > 3 ? ", %a" : "%a", mpfr_get_d(X, MPFR_RNDN));
    }
    std::printf("};\n\n");

    std::printf("// clang-format on\n\n"
                "} // namespace Quenlor::Detail\n");
    mpfr_clears(Ln2, X, Rest, static_cast<mpfr_ptr>(nullptr));
    return 0;
}
