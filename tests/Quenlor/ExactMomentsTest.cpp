// The record's mean and spread against exact arithmetic: each must be the double nearest the
// exact value, whatever the scores' sizes, signs, count and order.
#include "Quenlor/ExactMoments.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace Quenlor {

namespace {

// Wide enough that every sum, square and product below is exact.
constexpr mpfr_prec_t Exact = 9000;

struct TNumber {
    mpfr_t X;
    TNumber() { mpfr_init2(X, Exact), mpfr_set_zero(X, 1); }
    explicit TNumber(double V) : TNumber() { mpfr_set_d(X, V, MPFR_RNDN); }
    ~TNumber() { mpfr_clear(X); }
    TNumber(const TNumber&) = delete;
    TNumber& operator=(const TNumber&) = delete;
};

// The interval of reals that round to Y (non-negative, finite): [Low, High], its ends halfway to
// the neighbouring doubles; an end belongs to it when Y's last bit is 0 (halves to even).
struct TRoundingInterval {
    TNumber Low, High;
    bool EndsIncluded = false;
    explicit TRoundingInterval(double Y) {
        const double Up = std::nextafter(Y, std::numeric_limits<double>::infinity());
        const double Down = std::nextafter(Y, -std::numeric_limits<double>::infinity());
        mpfr_set_d(Low.X, Down, MPFR_RNDN);
        mpfr_add_d(Low.X, Low.X, Y, MPFR_RNDN);
        mpfr_div_2ui(Low.X, Low.X, 1, MPFR_RNDN);
        mpfr_set_d(High.X, Up, MPFR_RNDN);
        mpfr_add_d(High.X, High.X, Y, MPFR_RNDN);
        mpfr_div_2ui(High.X, High.X, 1, MPFR_RNDN);
        EndsIncluded = (std::bit_cast<std::uint64_t>(Y) & 1) == 0;
    }
    // True when V rounds to Y; V and the ends are compared exactly.
    bool Holds(const mpfr_t V) const {
        const int L = mpfr_cmp(V, Low.X), H = mpfr_cmp(V, High.X);
        return EndsIncluded ? L >= 0 && H <= 0 : L > 0 && H < 0;
    }
};

// Checks Mean and Spread of Scores (finite) against the exact mean S / N and the exact variance
// (N * Q - S^2) / N^2, S the sum and Q the sum of squares.
void ExpectCorrectlyRounded(const std::vector<double>& Scores) {
    const Detail::TMoments M = Detail::ExactMoments(Scores);
    TNumber Sum, Squares, Square;
    for (const double X : Scores) {
        ASSERT_EQ(mpfr_add_d(Sum.X, Sum.X, X, MPFR_RNDN), 0);
        mpfr_set_d(Square.X, X, MPFR_RNDN);
        ASSERT_EQ(mpfr_sqr(Square.X, Square.X, MPFR_RNDN), 0);
        ASSERT_EQ(mpfr_add(Squares.X, Squares.X, Square.X, MPFR_RNDN), 0);
    }
    const auto N = static_cast<unsigned long>(Scores.size());
    // The mean: compare S with N times the ends, all exact. A negative mean is the mirror.
    const bool Negative = std::signbit(M.Mean);
    if (Negative)
        mpfr_neg(Sum.X, Sum.X, MPFR_RNDN);
    TRoundingInterval Mean(std::abs(M.Mean));
    ASSERT_EQ(mpfr_mul_ui(Mean.Low.X, Mean.Low.X, N, MPFR_RNDN), 0);
    ASSERT_EQ(mpfr_mul_ui(Mean.High.X, Mean.High.X, N, MPFR_RNDN), 0);
    EXPECT_TRUE(Mean.Holds(Sum.X)) << "mean " << M.Mean << " of " << Scores.size() << " scores";
    if (Negative)
        mpfr_neg(Sum.X, Sum.X, MPFR_RNDN);
    // The spread: N * Q - S^2 against N^2 times the squares of the ends.
    TNumber Variance;
    ASSERT_EQ(mpfr_mul_ui(Variance.X, Squares.X, N, MPFR_RNDN), 0);
    ASSERT_EQ(mpfr_sqr(Square.X, Sum.X, MPFR_RNDN), 0);
    ASSERT_EQ(mpfr_sub(Variance.X, Variance.X, Square.X, MPFR_RNDN), 0);
    ASSERT_GE(M.Spread, 0.0);
    TRoundingInterval Spread(M.Spread);
    if (M.Spread == 0.0)
        mpfr_set_zero(Spread.Low.X, 1); // no spread below 0: 0 is the low end, and even
    else
        ASSERT_EQ(mpfr_sqr(Spread.Low.X, Spread.Low.X, MPFR_RNDN), 0);
    ASSERT_EQ(mpfr_sqr(Spread.High.X, Spread.High.X, MPFR_RNDN), 0);
    for (mpfr_t* End : {&Spread.Low.X, &Spread.High.X}) {
        ASSERT_EQ(mpfr_mul_ui(*End, *End, N, MPFR_RNDN), 0);
        ASSERT_EQ(mpfr_mul_ui(*End, *End, N, MPFR_RNDN), 0);
    }
    EXPECT_TRUE(Spread.Holds(Variance.X))
        << "spread " << M.Spread << " of " << Scores.size() << " scores";
}

double MeanOf(const std::vector<double>& Scores) {
    return Detail::ExactMoments(Scores).Mean;
}

} // namespace

// The figures a user met: equal scores whose mean came out past them, and extreme finite scores
// whose spread came out infinite.
TEST(ExactMoments, EqualScoresHaveThatMeanAndExtremesAFiniteSpread) {
    for (const double X : {0.1, 0.7, -1.0 / 3, 1e308, 0x1p-1074, -0.0}) {
        for (const std::size_t N : {1u, 3u, 100000u, 1000000u}) {
            const std::vector<double> Same(N, X);
            const Detail::TMoments M = Detail::ExactMoments(Same);
            EXPECT_EQ(M.Mean, X) << X << " x " << N;
            EXPECT_EQ(M.Spread, 0.0) << X << " x " << N;
        }
    }
    const Detail::TMoments Wide = Detail::ExactMoments(std::vector<double>{1e308, -1e308});
    EXPECT_EQ(Wide.Mean, 0.0);
    EXPECT_EQ(Wide.Spread, 1e308);
    const Detail::TMoments Top = Detail::ExactMoments(
        std::vector<double>{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                            -std::numeric_limits<double>::max()});
    EXPECT_TRUE(std::isfinite(Top.Mean) && std::isfinite(Top.Spread));
    ExpectCorrectlyRounded({std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                            -std::numeric_limits<double>::max()});
    const Detail::TMoments Book = Detail::ExactMoments(std::vector<double>{2, 4, 4, 4, 5, 5, 7, 9});
    EXPECT_EQ(Book.Mean, 5);
    EXPECT_EQ(Book.Spread, 2);
}

TEST(ExactMoments, InfiniteScoresGiveAnInfiniteOrUndefinedMean) {
    constexpr double Inf = std::numeric_limits<double>::infinity();
    const Detail::TMoments Up = Detail::ExactMoments(std::vector<double>{1, Inf, 2});
    EXPECT_EQ(Up.Mean, Inf);
    EXPECT_TRUE(std::isnan(Up.Spread));
    EXPECT_EQ(MeanOf(std::vector<double>{-Inf, 3}), -Inf);
    EXPECT_TRUE(std::isnan(MeanOf(std::vector<double>{-Inf, Inf})));
}

// Random scores of every scale, subnormal to the largest, each set also shuffled and under
// another rounding mode: the bits never change and always round the exact values.
TEST(ExactMoments, AreTheExactValuesCorrectlyRoundedInAnyOrderAndSettings) {
    std::mt19937_64 Draw(20261218);
    const auto Any = [&](int LowExponent, int HighExponent) {
        const double Unit = std::ldexp(static_cast<double>(Draw() >> 11), -53);
        const int E = std::uniform_int_distribution<int>(LowExponent, HighExponent)(Draw);
        return (Draw() & 1 ? -1 : 1) * std::ldexp(Unit, E);
    };
    struct TCase {
        int Low, High;
        std::size_t Count;
        bool Positive;
    };
    const TCase Cases[] = {
        {-3, 3, 10, false},     {-1074, -1020, 7, false}, {-1074, -1074, 5, true},
        {1000, 1024, 9, false}, {-1074, 1024, 25, false}, {-60, 60, 1000, false},
        {-30, -20, 3001, true}, {0, 1, 2, true},          {1023, 1024, 4, true},
    };
    for (const TCase& C : Cases)
        for (int Round = 0; Round < 40; ++Round) {
            std::vector<double> Scores(C.Count);
            for (double& X : Scores)
                X = C.Positive ? std::abs(Any(C.Low, C.High)) : Any(C.Low, C.High);
            SCOPED_TRACE(testing::Message() << "exponents " << C.Low << " to " << C.High << ", "
                                            << C.Count << " scores, round " << Round);
            ExpectCorrectlyRounded(Scores);
            const Detail::TMoments M = Detail::ExactMoments(Scores);
            std::shuffle(Scores.begin(), Scores.end(), Draw);
            std::fesetround(FE_UPWARD);
            const Detail::TMoments Shuffled = Detail::ExactMoments(Scores);
            std::fesetround(FE_TONEAREST);
            EXPECT_EQ(std::bit_cast<std::uint64_t>(Shuffled.Mean),
                      std::bit_cast<std::uint64_t>(M.Mean));
            EXPECT_EQ(std::bit_cast<std::uint64_t>(Shuffled.Spread),
                      std::bit_cast<std::uint64_t>(M.Spread));
        }
}

// Whole scores, as most fitness functions give (counts of right answers, games won), up to the
// largest magnitude below 2^31 and with the sign changing, and then one fraction among them.
TEST(ExactMoments, WholeScoresAreTheExactValuesCorrectlyRoundedToo) {
    std::mt19937_64 Draw(31);
    for (const std::int64_t Largest :
         {std::int64_t{1}, std::int64_t{4}, std::int64_t{1000}, (std::int64_t{1} << 31) - 1}) {
        for (const std::size_t Count : {1u, 2u, 3u, 20u, 999u, 5000u}) {
            std::vector<double> Scores(Count);
            for (double& X : Scores)
                X = static_cast<double>(
                    std::uniform_int_distribution<std::int64_t>(-Largest, Largest)(Draw));
            SCOPED_TRACE(testing::Message() << Count << " scores to " << Largest);
            ExpectCorrectlyRounded(Scores);
            std::vector<double> Plus = Scores;
            Plus.push_back(0.5);
            ExpectCorrectlyRounded(Plus);
        }
    }
    ExpectCorrectlyRounded(std::vector<double>(7, 2147483647.0));
    ExpectCorrectlyRounded({2147483647.0, -2147483647.0, 2147483648.0});
}

// Means and spreads that land halfway between two doubles, or below the smallest subnormal.
TEST(ExactMoments, HalfwayCasesGoToEven) {
    const double One = 1.0, Ulp = 0x1p-52;
    // (1 + (1 + 2 ulp)) / 2 = 1 + ulp exactly; (1 + (1 + ulp)) / 2 is halfway: to 1 (even).
    EXPECT_EQ(MeanOf(std::vector<double>{One, One + 2 * Ulp}), One + Ulp);
    EXPECT_EQ(MeanOf(std::vector<double>{One, One + Ulp}), One);
    EXPECT_EQ(MeanOf(std::vector<double>{One + Ulp, One + 2 * Ulp}), One + 2 * Ulp);
    // Half the smallest subnormal rounds to 0 (even); three quarters of it to it.
    EXPECT_EQ(MeanOf(std::vector<double>{0x1p-1074, 0}), 0.0);
    EXPECT_EQ(MeanOf(std::vector<double>{0x1p-1074, 0x1p-1074, 0x1p-1074, 0}), 0x1p-1074);
    for (const std::vector<double>& Scores :
         {std::vector<double>{0x1p-1074, 0}, std::vector<double>{One, One + Ulp},
          std::vector<double>{0x1p-1074, 0x1p-1073, 0}, std::vector<double>{3, 3, 3, 4}})
        ExpectCorrectlyRounded(Scores);
}

} // namespace Quenlor
