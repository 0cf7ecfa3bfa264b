// A long run of the logistic's quick paths against its exact chain, far beyond what the tests
// take: quenlor-logistic-sweep [MILLIONS] [SEED] [double-double] compares MILLIONS million random
// activations (default 10) and prints the counts; it exits with status 1 on any difference. With
// the third argument it sweeps the double-double path (with fma) instead of the extended one. (The
// exact chain itself is swept against MPFR by quenlor-exact-power-sweep.)
#include "Quenlor/ExactPower.h"
#include "Quenlor/Logistic.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

int main(int argc, char** argv) {
    const long long Millions = argc > 1 ? std::atoll(argv[1]) : 10;
    const unsigned long long Seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
    const bool DoubleDouble = argc > 3 && std::string(argv[3]) == "double-double";
    std::mt19937_64 G(Seed);
    // Mostly where networks put their sums, some of the whole fast range and beyond it.
    std::uniform_real_distribution<double> Narrow(-8.0, 8.0), Middle(-60.0, 60.0),
        Whole(-760.0, 760.0);
    long long Cases = 0, Decided = 0, Different = 0;
    for (long long K = 0; K < Millions * 1000000; ++K) {
        const int Pick = static_cast<int>(K % 8);
        const double A = Pick < 5 ? Narrow(G) : Pick < 7 ? Middle(G) : Whole(G);
        const auto Expected = std::bit_cast<std::uint64_t>(Quenlor::Detail::LogisticExact(A));
        double Fast;
        ++Cases;
        if (DoubleDouble ? Quenlor::Detail::LogisticDoubleDouble(A, Fast)
                         : Quenlor::Detail::LogisticLongDouble(A, Fast)) {
            ++Decided;
            if (std::bit_cast<std::uint64_t>(Fast) != Expected) {
                ++Different;
                if (Different <= 10)
                    std::printf("different: activation %a gives %a, the chain %a\n", A, Fast,
                                std::bit_cast<double>(Expected));
            }
        }
    }
    std::printf("{\"cases\":%lld,\"decided\":%lld,\"declined\":%lld,\"different\":%lld}\n", Cases,
                Decided, Cases - Decided, Different);
    return Different == 0 ? 0 : 1;
}
