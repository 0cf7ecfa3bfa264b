// Prints Quenlor/PowerTables.h, the constants of the exact power of the sigmoid base:
//   quenlor-make-power-tables > Quenlor/PowerTables.h
// (or the target quenlor-power-tables, which writes it in the source tree). Uses MPFR, which the
// library itself never links: the header is committed.
#include <mpfr.h>

#include <cstdint>
#include <cstdio>
#include <initializer_list>

namespace {

// Everything is worked out to far more bits than any entry keeps, so that each entry below is
// X * 2^Scale rounded to the nearest integer.
constexpr mpfr_prec_t WorkingBits = 1024;
constexpr int Limbs = 6;              // 384 bits; the power's most precise level uses all of them
constexpr int Scale = 64 * Limbs - 2; // two bits above the point: values below 4

// Prints X * 2^ScaleBits rounded to an integer of Count 64-bit limbs, least significant first.
void PrintLimbs(mpfr_t X, int ScaleBits, int Count) {
    mpfr_t Y;
    mpfr_init2(Y, WorkingBits);
    mpfr_mul_2si(Y, X, ScaleBits, MPFR_RNDN);
    mpfr_rint(Y, Y, MPFR_RNDN);
    std::printf("{");
    for (int K = 0; K < Count; ++K) {
        mpfr_t Limb;
        mpfr_init2(Limb, WorkingBits);
        // The K-th limb: floor(Y / 2^(64K)) mod 2^64.
        mpfr_div_2si(Limb, Y, 64 * K, MPFR_RNDN);
        mpfr_floor(Limb, Limb);
        mpfr_t High;
        mpfr_init2(High, WorkingBits);
        mpfr_div_2si(High, Limb, 64, MPFR_RNDN);
        mpfr_floor(High, High);
        mpfr_mul_2si(High, High, 64, MPFR_RNDN);
        mpfr_sub(Limb, Limb, High, MPFR_RNDN);
        // Two halves of 32 bits, each exact in an unsigned long.
        mpfr_t Half;
        mpfr_init2(Half, WorkingBits);
        mpfr_div_2si(Half, Limb, 32, MPFR_RNDN);
        mpfr_floor(Half, Half);
        const std::uint64_t Upper = mpfr_get_ui(Half, MPFR_RNDN);
        mpfr_mul_2si(Half, Half, 32, MPFR_RNDN);
        mpfr_sub(Limb, Limb, Half, MPFR_RNDN);
        const std::uint64_t Lower = mpfr_get_ui(Limb, MPFR_RNDN);
        std::printf("%s0x%016llXu", K ? ", " : "",
                    static_cast<unsigned long long>(Upper << 32 | Lower));
        mpfr_clears(Limb, High, Half, static_cast<mpfr_ptr>(nullptr));
    }
    std::printf("}");
    mpfr_clear(Y);
}

} // namespace

int main() {
    mpfr_t Base, X, T;
    mpfr_inits2(WorkingBits, Base, X, T, static_cast<mpfr_ptr>(nullptr));
    // The sigmoid base, exactly: 0xADF8A0902DE00D1B * 2^-62.
    mpfr_set_str(Base, "ADF8A0902DE00D1B", 16, MPFR_RNDN);
    mpfr_div_2si(Base, Base, 62, MPFR_RNDN);

    std::printf("#pragma once\n"
                "// Made by Quenlor/tools/MakePowerTables.cpp (target quenlor-power-tables): do "
                "not edit.\n"
                "// Each constant is an integer of 64-bit limbs, least significant first, the "
                "value times\n"
                "// 2^%d rounded to nearest unless said otherwise. Private to the library.\n\n"
                "#include <cstdint>\n\n"
                "namespace Quenlor::Detail {\n\n"
                "// clang-format off\n",
                Scale);

    // log2(Base) times 2^(64 * 7 - 1): one limb more than the others, as the product with an
    // exponent of up to 2^14 must keep its fraction to 2^-384.
    mpfr_log2(X, Base, MPFR_RNDN);
    std::printf("// log2(SigmoidBase) times 2^%d.\ninline constexpr std::uint64_t Log2Base[%d] = ",
                64 * (Limbs + 1) - 1, Limbs + 1);
    PrintLimbs(X, 64 * (Limbs + 1) - 1, Limbs + 1);
    std::printf(";\n\n");

    mpfr_const_log2(X, MPFR_RNDN);
    std::printf("// ln 2.\ninline constexpr std::uint64_t Ln2[%d] = ", Limbs);
    PrintLimbs(X, Scale, Limbs);
    std::printf(";\n\n");

    constexpr int Terms = 20;
    std::printf("// 1 / K! for K = 0 to %d.\n"
                "inline constexpr std::uint64_t InverseFactorial[%d][%d] = {\n",
                Terms - 1, Terms, Limbs);
    mpfr_set_ui(X, 1, MPFR_RNDN);
    for (int K = 0; K < Terms; ++K) {
        if (K > 0)
            mpfr_div_ui(X, X, static_cast<unsigned long>(K), MPFR_RNDN);
        std::printf("    ");
        PrintLimbs(X, Scale, Limbs);
        std::printf(",\n");
    }
    std::printf("};\n\n");

    // The quick level's series of 2^r, times 2^128.
    std::printf("// (ln 2)^K / K! for K = 1 to 6, times 2^128.\n"
                "inline constexpr std::uint64_t QuickSeries[6][2] = {\n");
    mpfr_const_log2(T, MPFR_RNDN);
    mpfr_set_ui(X, 1, MPFR_RNDN);
    for (int K = 1; K <= 6; ++K) {
        mpfr_mul(X, X, T, MPFR_RNDN);
        mpfr_div_ui(X, X, static_cast<unsigned long>(K), MPFR_RNDN);
        std::printf("    ");
        PrintLimbs(X, 128, 2);
        std::printf(",\n");
    }
    std::printf("};\n\n");

    // 2^(J / 256) and 2^(J / 65536).
    for (const int Step : {256, 65536}) {
        std::printf("// 2^(J / %d).\ninline constexpr std::uint64_t %s[256][%d] = {\n", Step,
                    Step == 256 ? "PowerHigh" : "PowerLow", Limbs);
        for (int J = 0; J < 256; ++J) {
            mpfr_set_si(T, J, MPFR_RNDN);
            mpfr_div_ui(T, T, static_cast<unsigned long>(Step), MPFR_RNDN);
            mpfr_exp2(X, T, MPFR_RNDN);
            std::printf("    ");
            PrintLimbs(X, Scale, Limbs);
            std::printf(",\n");
        }
        std::printf("};\n\n");
    }
    std::printf("// clang-format on\n\n} // namespace Quenlor::Detail\n");
    mpfr_clears(Base, X, T, static_cast<mpfr_ptr>(nullptr));
    mpfr_free_cache();
    return 0;
}
