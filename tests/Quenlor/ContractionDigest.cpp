// A digest of the library's draws and breedings of real genes, built once as the library is
// (which prints it) and once with the draws' and operators' sources compiled with fused
// multiply-adds allowed, as a user who adds the sources to their own build may (which runs the
// first, given as its argument, and exits 1 unless both digests are the same; 77, a skip, on a
// processor without fused multiply-adds).
#include <Quenlor/Chromosome.h>
#include <Quenlor/Evolution.h>
#include <Quenlor/Operators.h>
#include <Quenlor/Population.h>
#include <Quenlor/Random.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <span>
#include <stdio.h>
#include <vector>

using namespace Quenlor;

namespace {

std::uint64_t Digest = 14695981039346656037ull;

void Put(double X) {
    const auto Bits = std::bit_cast<std::uint64_t>(X);
    for (int B = 0; B < 8; ++B) {
        Digest ^= (Bits >> (8 * B)) & 0xFF;
        Digest *= 1099511628211ull;
    }
}

} // namespace

std::uint64_t Compute();

int main(int Argc, char** Argv) {
#if defined(QUENLOR_FUSED)
    if (!__builtin_cpu_supports("fma")) {
        std::puts("this processor has no fused multiply-add: nothing to compare");
        return 77;
    }
    if (Argc != 2)
        return 2;
    std::FILE* Plain = ::popen(Argv[1], "r");
    unsigned long long Expected = 0;
    const bool Read = Plain != nullptr && std::fscanf(Plain, "%llx", &Expected) == 1;
    if (Plain == nullptr || ::pclose(Plain) != 0 || !Read) {
        std::printf("cannot run %s\n", Argv[1]);
        return 2;
    }
    const std::uint64_t Got = Compute();
    std::printf("as built %016llx, fused %016llx\n", Expected,
                static_cast<unsigned long long>(Got));
    return Got == Expected ? 0 : 1;
#else
    (void)Argc;
    (void)Argv;
    std::printf("%016llx\n", static_cast<unsigned long long>(Compute()));
    return 0;
#endif
}

std::uint64_t Compute() {
    TRandom Source(20261218);
    for (int K = 0; K < 1000; ++K) {
        Put(UniformDraw(-3.0, 7.0, Source));
        Put(UniformDraw(-1e308, 1e308, Source));
        Put(GaussianDraw(0.3, Source));
    }
    for (const TMutation Mutation :
         {TMutation::AddUniform, TMutation::AddGaussian, TMutation::ReplaceRange}) {
        TOperators Ops = RealValuedOperators();
        Ops.Mutation = Mutation;
        Ops.MutationRate = 0.5;
        Ops.MutationStep = 0.37;
        Ops.MutationLow = -2.5;
        Ops.MutationHigh = 1.3;
        std::vector<TChromosome> Members;
        for (int I = 0; I < 16; ++I) {
            Members.emplace_back(9);
            for (double& G : Members.back().Genes)
                G = UniformDraw(-1.0, 1.0, Source);
        }
        std::vector<double> Scores(Members.size());
        for (int Generation = 0; Generation < 30; ++Generation) {
            for (std::size_t I = 0; I < Scores.size(); ++I)
                Scores[I] = static_cast<double>(Source.Random(100));
            BreedGeneration(Members, Scores, 9, Ops, Source);
            for (const TChromosome& C : Members)
                for (const double G : C.Genes)
                    Put(G);
        }
    }
    const std::int32_t Layers[] = {4, 1};
    TPopulation Population(3, Layers, false, 30, 5, TStart::Uniform(-2, 2));
    TEvolutionSettings Settings;
    Settings.Operators = RealValuedOperators();
    Settings.Operators.Mutation = TMutation::AddUniform;
    Settings.MaxGenerations = 25;
    Evolve(
        Population,
        [](TNeuralNet& Net) {
            const double In[] = {0.25, -0.5, 1.0};
            double Out = 0;
            Net.Evaluate(In, std::span<double>(&Out, 1));
            return Out;
        },
        Settings);
    for (const double G : Population.Genes())
        Put(G);
    return Digest;
}
