// The functions of Math.h give the committed digest (which quenlor-math-tests shows to be MPFR's)
// on this machine, by both paths: where MPFR is missing, as on the machines the tests run under
// an emulator, this is what shows their bits to be the correctly rounded ones.
#include "MathDigest.h"
#include "Quenlor/MathPaths.h"

#include <Quenlor/Math.h>

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

namespace {

using namespace Quenlor;
using Detail::TMathPath;

double Call(MathDigest::TFunction Function, double X, TMathPath From) {
    switch (Function) {
    case MathDigest::TFunction::Exp:
        return Detail::Exp(X, From);
    case MathDigest::TFunction::Log:
        return Detail::Log(X, From);
    case MathDigest::TFunction::Tanh:
        return Detail::Tanh(X, From);
    case MathDigest::TFunction::Sin:
        return Detail::Sin(X, From);
    case MathDigest::TFunction::Cos:
        return Detail::Cos(X, From);
    }
    return 0.0;
}

// The quick paths as the functions take them, and with Dekker's products where the processor
// fuses multiply-adds.
TEST(MathDigest, TheFunctionsGiveTheCommittedDigest) {
    for (const auto From : {TMathPath::Quick, TMathPath::QuickUnfused}) {
        MathDigest::TDigest Digest;
        for (const auto F : MathDigest::Functions)
            for (const double X : MathDigest::Arguments(F, MathDigest::Count))
                Digest.Add(Call(F, X, From));
        EXPECT_EQ(Digest.Value(), MathDigest::Expected)
            << (From == TMathPath::Quick ? "fused" : "unfused");
    }
}

// The exact path alone, on fewer arguments (it is slow under an emulator): the same bits.
TEST(MathDigest, TheExactPathGivesTheSameBits) {
    for (const auto F : MathDigest::Functions)
        for (const double X : MathDigest::Arguments(F, 300)) {
            const double Quick = Call(F, X, TMathPath::Quick);
            const double Exact = Call(F, X, TMathPath::Exact);
            EXPECT_TRUE(std::bit_cast<std::uint64_t>(Quick) ==
                            std::bit_cast<std::uint64_t>(Exact) ||
                        (Quick != Quick && Exact != Exact))
                << std::hexfloat << X << ": " << Quick << " and " << Exact;
        }
}

} // namespace
