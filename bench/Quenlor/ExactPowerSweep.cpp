// A long run of the exact logistic chain against MPFR's, far beyond what the tests take:
// quenlor-exact-power-sweep [MILLIONS] [SEED] compares MILLIONS million random activations
// (default 100) and prints the counts and the time taken; it exits with status 1 on any
// difference. Every 64th activation also goes through the precise levels alone.
#include "MpfrLogistic.h"
#include "Quenlor/ExactPower.h"
#include "Quenlor/Logistic.h"

#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>

int main(int argc, char** argv) {
    using namespace Quenlor::Detail;
    const long long Millions = argc > 1 ? std::atoll(argv[1]) : 100;
    const unsigned long long Seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
    std::mt19937_64 G(Seed);
    // As the fast path's sweep: mostly where networks put their sums, some of the fast range and
    // beyond it into subnormal results and 0.
    std::uniform_real_distribution<double> Narrow(-8.0, 8.0), Middle(-60.0, 60.0),
        Whole(-760.0, 760.0);
    TMpfrLogistic Oracle;
    const auto Start = std::chrono::steady_clock::now();
    long long Cases = 0, Declined = 0, Different = 0;
    for (long long K = 0; K < Millions * 1000000; ++K) {
        const int Pick = static_cast<int>(K % 8);
        const double A = Pick < 5 ? Narrow(G) : Pick < 7 ? Middle(G) : Whole(G);
        const auto Expected = std::bit_cast<std::uint64_t>(Oracle.Logistic(A));
        ++Cases;
        double Fast;
        Declined += !LogisticLongDouble(A, Fast);
        bool Same = std::bit_cast<std::uint64_t>(LogisticExact(A)) == Expected &&
                    std::bit_cast<std::uint64_t>(Logistic(A)) == Expected;
        if (K % 64 == 0)
            Same = Same &&
                   std::bit_cast<std::uint64_t>(LogisticExact(A, TPrecision::Precise)) == Expected;
        if (!Same && ++Different <= 10)
            std::printf("different: activation %a, MPFR %a\n", A, std::bit_cast<double>(Expected));
    }
    const double Seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    std::printf("{\"cases\":%lld,\"declined_by_fast_path\":%lld,\"different\":%lld,"
                "\"seconds\":%.1f}\n",
                Cases, Declined, Different, Seconds);
    return Different == 0 ? 0 : 1;
}
