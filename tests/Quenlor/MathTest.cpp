// Exp, Log, Tanh, Sin and Cos against MPFR: a million or so arguments in each range where
// rounding is hard or the method changes (near 0 and 1, subnormal arguments and results, the
// thresholds of overflow, underflow and of rounding to +-1, huge arguments of sin and cos and the
// doubles nearest multiples of pi / 2) and over all doubles, the special values, the exact path
// alone at several widths, and the same bits under a caller's floating-point settings.
#include "MathDigest.h"
#include "MpfrMath.h"
#include "Quenlor/MathPaths.h"

#include <Quenlor/Math.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <fpu_control.h>
#include <xmmintrin.h>
#endif

namespace {

using namespace Quenlor;
using Detail::TMathPath;

constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

double Call(TMathFunction Function, double X, TMathPath From = TMathPath::Quick,
            int FirstLimbs = 2) {
    switch (Function) {
    case TMathFunction::Exp:
        return From == TMathPath::Quick ? Exp(X) : Detail::Exp(X, From, FirstLimbs);
    case TMathFunction::Log:
        return From == TMathPath::Quick ? Log(X) : Detail::Log(X, From, FirstLimbs);
    case TMathFunction::Tanh:
        return From == TMathPath::Quick ? Tanh(X) : Detail::Tanh(X, From, FirstLimbs);
    case TMathFunction::Sin:
        return From == TMathPath::Quick ? Sin(X) : Detail::Sin(X, From, FirstLimbs);
    case TMathFunction::Cos:
        return From == TMathPath::Quick ? Cos(X) : Detail::Cos(X, From, FirstLimbs);
    }
    return NaN;
}

const char* Name(TMathFunction Function) {
    switch (Function) {
    case TMathFunction::Exp:
        return "Exp";
    case TMathFunction::Log:
        return "Log";
    case TMathFunction::Tanh:
        return "Tanh";
    case TMathFunction::Sin:
        return "Sin";
    case TMathFunction::Cos:
        return "Cos";
    }
    return "?";
}

// Arguments drawn for one range.
using TDraw = std::function<double(std::mt19937_64&)>;

// |X| with its exponent uniform in [Low, High] (binary exponents) and a random significand, with
// a random sign when Signed.
TDraw Magnitudes(int Low, int High, bool Signed = true) {
    return [=](std::mt19937_64& G) {
        const auto E = static_cast<std::uint64_t>(
            std::uniform_int_distribution<int>(Low + 1023, High + 1023)(G));
        std::uint64_t Bits = E << 52 | (G() & ((std::uint64_t{1} << 52) - 1));
        if (Signed && (G() & 1))
            Bits |= std::uint64_t{1} << 63;
        return std::bit_cast<double>(Bits);
    };
}

TDraw Uniform(double Low, double High) {
    return [=](std::mt19937_64& G) { return std::uniform_real_distribution<double>(Low, High)(G); };
}

// Any bit pattern: every double, NaNs and infinities included, each exponent equally likely.
TDraw AnyDouble() {
    return [](std::mt19937_64& G) { return std::bit_cast<double>(G()); };
}

// Subnormal arguments (positive), the least ones and 0's neighbours among them.
TDraw Subnormals() {
    return [](std::mt19937_64& G) {
        const int Width = std::uniform_int_distribution<int>(1, 52)(G);
        return std::bit_cast<double>(G() >> (64 - Width));
    };
}

// The doubles within Count steps of X either side, one after another.
TDraw Around(double X, std::int64_t Count) {
    auto K = std::make_shared<std::int64_t>(-Count);
    return [=](std::mt19937_64&) {
        const std::int64_t Step = (*K)++;
        if (*K > Count)
            *K = -Count;
        const auto Bits = std::bit_cast<std::int64_t>(X);
        return std::bit_cast<double>(Bits + Step);
    };
}

// Count arguments from Draw, each against MPFR: every difference fails the test (the first few
// are shown).
void ExpectAgreement(TMathFunction Function, const std::string& Range, const TDraw& Draw,
                     std::int64_t Count, TMathPath From = TMathPath::Quick, int FirstLimbs = 2) {
    std::mt19937_64 G(std::hash<std::string>{}(Range));
    TMpfrMath Oracle;
    std::int64_t Different = 0;
    for (std::int64_t K = 0; K < Count; ++K) {
        const double X = Draw(G);
        const double Expected = Oracle(Function, X);
        const double Got = Call(Function, X, From, FirstLimbs);
        if (!SameResult(Got, Expected) && ++Different <= 5)
            ADD_FAILURE() << Name(Function) << "(" << std::hexfloat << X << ") = " << Got
                          << ", MPFR " << Expected << " (" << Range << ")";
    }
    EXPECT_EQ(Different, 0) << Name(Function) << ", " << Range << ": " << Count << " arguments";
}

// The sanitizers look for memory and undefined-behaviour faults, which any case shows and which
// the case counts do not change: under them each range is sampled a tenth as densely, and the
// optimised build runs the full counts.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::int64_t Million = 100000;
#else
constexpr std::int64_t Million = 1000000;
#endif

TEST(Math, SpecialValues) {
    struct TCase {
        TMathFunction Function;
        double X, Expected;
    };
    const double Least = std::numeric_limits<double>::denorm_min();
    const double Largest = std::numeric_limits<double>::max();
    const TCase Cases[] = {
        {TMathFunction::Exp, 0.0, 1.0},
        {TMathFunction::Exp, -0.0, 1.0},
        {TMathFunction::Exp, Least, 1.0},
        {TMathFunction::Exp, -Least, 1.0},
        {TMathFunction::Exp, Infinity, Infinity},
        {TMathFunction::Exp, -Infinity, 0.0},
        {TMathFunction::Exp, NaN, NaN},
        {TMathFunction::Exp, 1.0, 0x1.5bf0a8b145769p+1},
        {TMathFunction::Exp, 710.0, Infinity},
        {TMathFunction::Exp, 0x1.62e42fefa39efp+9, 0x1.fffffffffff2ap+1023}, // the last finite
        {TMathFunction::Exp, 0x1.62e42fefa39fp+9, Infinity},
        {TMathFunction::Exp, -746.0, 0.0},
        {TMathFunction::Exp, -0x1.74910d52d3051p+9, Least}, // the last to give a nonzero result
        {TMathFunction::Exp, -0x1.74910d52d3052p+9, 0.0},
        {TMathFunction::Exp, Largest, Infinity},
        {TMathFunction::Exp, -Largest, 0.0},
        {TMathFunction::Log, 1.0, 0.0},
        {TMathFunction::Log, 0.0, -Infinity},
        {TMathFunction::Log, -0.0, -Infinity},
        {TMathFunction::Log, -Least, NaN},
        {TMathFunction::Log, -1.0, NaN},
        {TMathFunction::Log, -Infinity, NaN},
        {TMathFunction::Log, Infinity, Infinity},
        {TMathFunction::Log, NaN, NaN},
        {TMathFunction::Log, 2.0, 0x1.62e42fefa39efp-1},
        {TMathFunction::Log, Least, -0x1.74385446d71c3p+9},
        {TMathFunction::Log, Largest, 0x1.62e42fefa39efp+9},
        {TMathFunction::Tanh, 0.0, 0.0},
        {TMathFunction::Tanh, -0.0, -0.0},
        {TMathFunction::Tanh, Least, Least},
        {TMathFunction::Tanh, -Least, -Least},
        {TMathFunction::Tanh, Infinity, 1.0},
        {TMathFunction::Tanh, -Infinity, -1.0},
        {TMathFunction::Tanh, NaN, NaN},
        {TMathFunction::Tanh, 19.1, 1.0},
        {TMathFunction::Tanh, -Largest, -1.0},
        {TMathFunction::Sin, 0.0, 0.0},
        {TMathFunction::Sin, -0.0, -0.0},
        {TMathFunction::Sin, -Least, -Least},
        {TMathFunction::Sin, Infinity, NaN},
        {TMathFunction::Sin, -Infinity, NaN},
        {TMathFunction::Sin, NaN, NaN},
        {TMathFunction::Sin, 0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53}, // the double nearest pi
        {TMathFunction::Sin, 1e22, -0.8522008497671888},
        {TMathFunction::Cos, 0.0, 1.0},
        {TMathFunction::Cos, -0.0, 1.0},
        {TMathFunction::Cos, Least, 1.0},
        {TMathFunction::Cos, Infinity, NaN},
        {TMathFunction::Cos, -Infinity, NaN},
        {TMathFunction::Cos, NaN, NaN},
        {TMathFunction::Cos, 0x1.921fb54442d18p+1, -1.0},
        {TMathFunction::Cos, 0x1.921fb54442d18p+0,
         0x1.1a62633145c07p-54}, // the double nearest pi/2
    };
    TMpfrMath Oracle;
    for (const TCase& C : Cases) {
        const std::string What = std::string(Name(C.Function)) + "(" + std::to_string(C.X) + ")";
        EXPECT_TRUE(SameResult(Call(C.Function, C.X), C.Expected))
            << What << " = " << std::hexfloat << Call(C.Function, C.X);
        // The table's own values are MPFR's.
        EXPECT_TRUE(SameResult(Oracle(C.Function, C.X), C.Expected)) << What << " in MPFR";
        EXPECT_TRUE(SameResult(Call(C.Function, C.X, TMathPath::Exact), C.Expected))
            << What << " by the exact path";
    }
}

TEST(Math, ExpAgreesWithMpfr) {
    const auto F = TMathFunction::Exp;
    ExpectAgreement(F, "near 0", Magnitudes(-60, -5), Million);
    ExpectAgreement(F, "around 2^-54, the last arguments that give 1", Around(0x1p-54, 50000),
                    100001);
    ExpectAgreement(F, "around -2^-54", Around(-0x1p-54, 50000), 100001);
    ExpectAgreement(F, "the whole finite range", Uniform(-746.0, 710.0), Million);
    ExpectAgreement(F, "near overflow", Uniform(709.0, 710.0), Million / 2);
    ExpectAgreement(F, "around the last finite result", Around(0x1.62e42fefa39efp+9, 50000),
                    100001);
    ExpectAgreement(F, "near the least normal result", Uniform(-709.0, -706.0), Million / 2);
    ExpectAgreement(F, "subnormal results and 0", Uniform(-746.0, -708.3), Million / 2);
}

TEST(Math, LogAgreesWithMpfr) {
    const auto F = TMathFunction::Log;
    ExpectAgreement(F, "within 2^-8 of 1", Uniform(1.0 - 0x1p-8, 1.0 + 0x1p-8), Million / 2);
    ExpectAgreement(
        F, "within 2^-52 to 2^-9 of 1",
        [](std::mt19937_64& G) { return 1.0 + Magnitudes(-52, -9)(G); }, Million / 2);
    ExpectAgreement(F, "1's neighbours", Around(1.0, 100000), 200001);
    ExpectAgreement(F, "subnormal arguments", Subnormals(), Million);
    ExpectAgreement(F, "huge arguments", Magnitudes(900, 1023, false), Million / 2);
    ExpectAgreement(F, "around the least normal", Around(0x1p-1022, 50000), 100001);
    ExpectAgreement(F, "any positive exponent", Magnitudes(-1022, 1023, false), Million);
}

TEST(Math, TanhAgreesWithMpfr) {
    const auto F = TMathFunction::Tanh;
    ExpectAgreement(F, "near 0", Magnitudes(-40, -3), Million);
    ExpectAgreement(F, "around 2^-27, the last arguments that give themselves",
                    Around(0x1p-27, 50000), 100001);
    ExpectAgreement(F, "where it rounds to +-1", Uniform(-20.0, -15.0), Million / 2);
    ExpectAgreement(F, "where it rounds to 1", Uniform(15.0, 20.0), Million / 2);
    ExpectAgreement(F, "around 19.1, the start of +-1", Around(19.1, 50000), 100001);
    ExpectAgreement(F, "the range of the quick path", Uniform(-19.1, 19.1), Million);
}

// The doubles nearest k pi / 2 for k up to Count, with their neighbours, where sin or cos is
// nearest 0 and the reduction loses the most bits.
std::vector<double> NearMultiplesOfHalfPi(int Count) {
    std::vector<double> Arguments;
    mpfr_t Multiple;
    mpfr_init2(Multiple, 256);
    for (int K = 1; K <= Count; ++K) {
        mpfr_const_pi(Multiple, MPFR_RNDN);
        mpfr_mul_ui(Multiple, Multiple, static_cast<unsigned long>(K), MPFR_RNDN);
        mpfr_div_2ui(Multiple, Multiple, 1, MPFR_RNDN);
        const double X = mpfr_get_d(Multiple, MPFR_RNDN);
        for (const double Y : {std::nextafter(X, 0.0), X, std::nextafter(X, Infinity)})
            Arguments.push_back(Y);
    }
    mpfr_clear(Multiple);
    return Arguments;
}

// For every binary exponent E a double can carry, the doubles q 2^E (q < 2^53) nearest a
// multiple of pi / 2: q runs over the last denominators of the continued fraction of
// 2^E * 2 / pi modulo 1, the best approximations there are (6381956970095103 * 2^797, the nearest
// of all doubles, among them).
std::vector<double> HardestReductions() {
    std::vector<double> Arguments;
    mpfr_t Alpha, Whole, TwoOverPi;
    mpfr_inits2(2400, Alpha, Whole, TwoOverPi, static_cast<mpfr_ptr>(nullptr));
    mpfr_const_pi(TwoOverPi, MPFR_RNDN);
    mpfr_ui_div(TwoOverPi, 2, TwoOverPi, MPFR_RNDN);
    for (int E = -1; E <= 971; ++E) {
        mpfr_mul_2si(Alpha, TwoOverPi, E, MPFR_RNDN);
        mpfr_frac(Alpha, Alpha, MPFR_RNDN);
        // Denominators: Q1 = a1 Q0 + Q(-1), ..., from Q(-1) = 0, Q0 = 1.
        unsigned __int128 Before = 0, Now = 1;
        std::vector<std::uint64_t> Denominators;
        for (int Step = 0; Step < 200 && mpfr_sgn(Alpha) != 0; ++Step) {
            mpfr_ui_div(Alpha, 1, Alpha, MPFR_RNDN);
            mpfr_floor(Whole, Alpha);
            mpfr_sub(Alpha, Alpha, Whole, MPFR_RNDN);
            if (mpfr_cmp_ui(Whole, 1ul << 53) >= 0)
                break;
            const unsigned __int128 Next = mpfr_get_ui(Whole, MPFR_RNDN) * Now + Before;
            if (Next >= (static_cast<unsigned __int128>(1) << 53))
                break;
            Before = Now;
            Now = Next;
            Denominators.push_back(static_cast<std::uint64_t>(Now));
        }
        const std::size_t Kept = Denominators.size() < 6 ? Denominators.size() : 6;
        for (std::size_t K = Denominators.size() - Kept; K < Denominators.size(); ++K) {
            const double X = std::ldexp(static_cast<double>(Denominators[K]), E);
            for (const double Y : {std::nextafter(X, 0.0), X, std::nextafter(X, Infinity)})
                Arguments.push_back(Y);
        }
    }
    mpfr_clears(Alpha, Whole, TwoOverPi, static_cast<mpfr_ptr>(nullptr));
    return Arguments;
}

TDraw FromList(std::vector<double> List) {
    auto K = std::make_shared<std::size_t>(0);
    auto Shared = std::make_shared<std::vector<double>>(std::move(List));
    return [=](std::mt19937_64&) { return (*Shared)[(*K)++ % Shared->size()]; };
}

TEST(Math, SinAndCosAgreeWithMpfr) {
    const std::vector<double> Near = NearMultiplesOfHalfPi(150000);
    const std::vector<double> Hardest = HardestReductions();
    // The hardest of all is among them.
    EXPECT_NE(std::find(Hardest.begin(), Hardest.end(), 0x1.6ac5b262ca1ffp+849), Hardest.end());
    for (const auto F : {TMathFunction::Sin, TMathFunction::Cos}) {
        ExpectAgreement(F, "near 0", Magnitudes(-40, -1), Million / 2);
        ExpectAgreement(F, "around 2^-26", Around(0x1p-26, 20000), 40001);
        ExpectAgreement(F, "around 2^-27", Around(0x1p-27, 20000), 40001);
        ExpectAgreement(F, "around pi / 4, where the reduction starts",
                        Around(0x1.921fb54442d18p-1, 20000), 40001);
        ExpectAgreement(F, "[-10, 10]", Uniform(-10.0, 10.0), Million / 2);
        ExpectAgreement(F, "any exponent up to 2^1023", Magnitudes(-1, 1023), Million / 2);
        ExpectAgreement(F, "nearest k pi / 2, k <= 150000", FromList(Near),
                        static_cast<std::int64_t>(Near.size()));
        ExpectAgreement(F, "nearest multiples of pi / 2 at every exponent", FromList(Hardest),
                        static_cast<std::int64_t>(Hardest.size()));
    }
}

TEST(Math, AnyDoubleAgreesWithMpfr) {
    for (const auto F : {TMathFunction::Exp, TMathFunction::Log, TMathFunction::Tanh,
                         TMathFunction::Sin, TMathFunction::Cos})
        ExpectAgreement(F, "any bit pattern", AnyDouble(), Million / 2);
}

// The exact path alone, which the ranges above reach only for what the quick path cannot
// decide: starting at 2 limbs as it does, and at 3 and 5, which the doubling reaches only for
// arguments nearer a midpoint than any found so far.
TEST(Math, ExactPathAgreesWithMpfr) {
    struct TRange {
        TMathFunction Function;
        const char* Range;
        TDraw Draw;
    };
    const TRange Ranges[] = {
        {TMathFunction::Exp, "the whole finite range", Uniform(-746.0, 710.0)},
        {TMathFunction::Exp, "near 0", Magnitudes(-53, -5)},
        {TMathFunction::Log, "any positive exponent", Magnitudes(-1022, 1023, false)},
        {TMathFunction::Log, "subnormal arguments", Subnormals()},
        {TMathFunction::Log, "within 2^-52 to 2^-9 of 1",
         [](std::mt19937_64& G) { return 1.0 + Magnitudes(-52, -9)(G); }},
        {TMathFunction::Tanh, "the range of the quick path", Uniform(-19.1, 19.1)},
        {TMathFunction::Tanh, "near 0", Magnitudes(-27, -3)},
        {TMathFunction::Sin, "[-10, 10]", Uniform(-10.0, 10.0)},
        {TMathFunction::Sin, "any exponent up to 2^1023", Magnitudes(-1, 1023)},
        {TMathFunction::Cos, "[-10, 10]", Uniform(-10.0, 10.0)},
        {TMathFunction::Cos, "any exponent up to 2^1023", Magnitudes(-1, 1023)},
        {TMathFunction::Sin, "the nearest to a multiple of pi / 2",
         FromList({0x1.6ac5b262ca1ffp+849, -0x1.6ac5b262ca1ffp+849})},
        {TMathFunction::Cos, "the nearest to a multiple of pi / 2",
         FromList({0x1.6ac5b262ca1ffp+849})},
    };
    for (const TRange& R : Ranges)
        for (const int Limbs : {2, 3, 5})
            ExpectAgreement(R.Function,
                            std::string(R.Range) + ", exact from " + std::to_string(Limbs) +
                                " limbs",
                            R.Draw, 4000, TMathPath::Exact, Limbs);
    // e^(2^-26) = 1 + 2^-26 + 2^-53 + 2^-79.6...: 2^-79.6 above a midpoint, far too near for the
    // quick path's margin.
    EXPECT_FALSE(Detail::QuickExpDecides(0x1p-26));
    ExpectAgreement(
        TMathFunction::Exp, "2^-26", [](std::mt19937_64&) { return 0x1p-26; }, 1);
}

// The quick paths with Dekker's products where the processor fuses multiply-adds (elsewhere
// they are what the ranges above tested): the same bits.
TEST(Math, UnfusedQuickPathsAgreeWithMpfr) {
    const auto Unfused = TMathPath::QuickUnfused;
    ExpectAgreement(TMathFunction::Exp, "the whole finite range, unfused", Uniform(-746.0, 710.0),
                    Million / 4, Unfused);
    ExpectAgreement(TMathFunction::Exp, "near 0, unfused", Magnitudes(-60, -5), Million / 4,
                    Unfused);
    ExpectAgreement(TMathFunction::Log, "any positive exponent, unfused",
                    Magnitudes(-1022, 1023, false), Million / 4, Unfused);
    ExpectAgreement(TMathFunction::Log, "within 2^-8 of 1, unfused",
                    Uniform(1.0 - 0x1p-8, 1.0 + 0x1p-8), Million / 4, Unfused);
    ExpectAgreement(TMathFunction::Tanh, "the range of the quick path, unfused",
                    Uniform(-19.1, 19.1), Million / 4, Unfused);
    ExpectAgreement(TMathFunction::Tanh, "near 0, unfused", Magnitudes(-40, -3), Million / 4,
                    Unfused);
    const std::vector<double> Hardest = HardestReductions();
    for (const auto F : {TMathFunction::Sin, TMathFunction::Cos}) {
        ExpectAgreement(F, "[-10, 10], unfused", Uniform(-10.0, 10.0), Million / 4, Unfused);
        ExpectAgreement(F, "any exponent up to 2^1023, unfused", Magnitudes(-1, 1023), Million / 4,
                        Unfused);
        ExpectAgreement(F, "nearest multiples of pi / 2 at every exponent, unfused",
                        FromList(Hardest), static_cast<std::int64_t>(Hardest.size()), Unfused);
    }
}

// The quick paths decide nearly everything: the exact path stays the exception it is priced as.
TEST(Math, QuickPathsDecideNearlyAll) {
    std::mt19937_64 G(7);
    const TDraw Wide = Uniform(-700.0, 700.0), Positive = Magnitudes(-1000, 1000, false),
                Narrow = Uniform(-19.0, 19.0), Huge = Magnitudes(-1, 1023);
    int Declined[5] = {};
    constexpr int Count = 200000;
    for (int K = 0; K < Count; ++K) {
        Declined[0] += !Detail::QuickExpDecides(Wide(G));
        Declined[1] += !Detail::QuickLogDecides(Positive(G));
        Declined[2] += !Detail::QuickTanhDecides(Narrow(G));
        Declined[3] += !Detail::QuickSinDecides(Huge(G));
        Declined[4] += !Detail::QuickCosDecides(Huge(G));
    }
    // The margins make about 2^-21, 2^-11, 2^-13, 2^-12 and 2^-12 expected.
    EXPECT_LE(Declined[0], Count / 10000);
    EXPECT_LE(Declined[1], Count / 200);
    EXPECT_LE(Declined[2], Count / 1000);
    EXPECT_LE(Declined[3], Count / 500);
    EXPECT_LE(Declined[4], Count / 500);
}

// The digest that quenlor-tests holds the library to, on every machine, is MPFR's.
TEST(Math, TheCommittedDigestIsMpfrs) {
    TMpfrMath Oracle;
    MathDigest::TDigest Digest;
    for (const auto F : MathDigest::Functions)
        for (const double X : MathDigest::Arguments(F, MathDigest::Count))
            Digest.Add(Oracle(static_cast<TMathFunction>(F), X));
    EXPECT_EQ(Digest.Value(), MathDigest::Expected) << std::hex << Digest.Value();
}

struct TCallerSetting {
    const char* Name;
    std::function<void()> Set;
};

// Under each setting a caller may leave, the same bits (both paths, subnormal and overflowing
// results included), and the caller's rounding mode given back.
TEST(Math, CallerSettingsChangeNoResult) {
    std::vector<TCallerSetting> Settings = {
        {"rounding upward", [] { std::fesetround(FE_UPWARD); }},
        {"rounding toward zero", [] { std::fesetround(FE_TOWARDZERO); }},
        {"rounding downward", [] { std::fesetround(FE_DOWNWARD); }},
    };
#if defined(__x86_64__) || defined(__i386__)
    Settings.push_back(
        {"flush to zero, denormals are zero", [] { _mm_setcsr(_mm_getcsr() | 0x8040); }});
    Settings.push_back({"x87 rounding to singles", [] {
                            fpu_control_t Word;
                            _FPU_GETCW(Word);
                            Word = (Word & ~_FPU_EXTENDED) | _FPU_SINGLE;
                            _FPU_SETCW(Word);
                        }});
#endif
    std::vector<double> Arguments;
    std::mt19937_64 G(11);
    for (int K = 0; K < 3000; ++K)
        Arguments.push_back(Uniform(-746.0, 710.0)(G));
    for (int K = 0; K < 3000; ++K)
        Arguments.push_back(Magnitudes(-1074, 1023)(G));
    for (int K = 0; K < 300; ++K)
        Arguments.push_back(Subnormals()(G));
    Arguments.push_back(0x1p-26); // the exact path
    const auto Computed = [&Arguments] {
        std::vector<std::uint64_t> Bits;
        for (const double X : Arguments)
            for (const auto F : {TMathFunction::Exp, TMathFunction::Log, TMathFunction::Tanh,
                                 TMathFunction::Sin, TMathFunction::Cos})
                for (const auto From :
                     {TMathPath::Quick, TMathPath::QuickUnfused, TMathPath::Exact})
                    Bits.push_back(std::bit_cast<std::uint64_t>(Call(F, X, From)));
        return Bits;
    };
    const std::vector<std::uint64_t> Expected = Computed();
    for (const TCallerSetting& Setting : Settings) {
        std::fenv_t Default;
        std::fegetenv(&Default);
        Setting.Set();
        const int Rounding = std::fegetround();
        const std::vector<std::uint64_t> Got = Computed();
        const bool GivenBack = std::fegetround() == Rounding;
        std::fesetenv(&Default);
        EXPECT_EQ(Got, Expected) << Setting.Name;
        EXPECT_TRUE(GivenBack) << Setting.Name;
    }
}

} // namespace
