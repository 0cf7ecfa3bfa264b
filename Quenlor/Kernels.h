#pragma once
// The evaluation's kernels: the scalar ones, whose extended steps set the bits, and on x86-64
// faster ones in vector registers with fused multiply-adds, chosen once at run time by what the
// processor offers (never by the flags the library was built with). Every kernel gives the same
// bits. Private to the library.

#include <atomic>
#include <cstdint>
#include <string>

namespace Quenlor::Detail {

enum class TKernel : std::int32_t { Scalar, Avx2, Avx512 };

// What a kernel does, one entry point each: the evaluation asks the kernel in use for these
// rather than asking which kernel it is.
struct TKernelEntries {
    TKernel Kernel;
    // The sums of NumNeurons (1 to 64) neurons of Count inputs each, W[K] pointing at neuron
    // K's threshold, with the steps of TExtended::AddProduct from +0, for any inputs and weights.
    // Null for the scalar kernel, whose callers take those steps themselves, interleaving
    // neurons as suits the layer.
    void (*Sums)(const double* const* W, std::int32_t NumNeurons, std::int32_t Count,
                 const double* Inputs, double* Sums);
    // The same sums for Inputs each exactly 0.0 or 1.0, taking only the inputs of 1 (a step of
    // X = 1 each): the full sums wherever the weights of the inputs of 0 are finite. Null for
    // the scalar kernel.
    void (*SumsOfOnes)(const double* const* W, std::int32_t NumNeurons, std::int32_t Count,
                       const double* Inputs, double* Sums);
    // Values[K] = Logistic(Values[K]) for K < Count, side by side. Null for the scalar kernel,
    // which takes one neuron's logistic at a time.
    void (*Logistics)(double* Values, std::int32_t Count);
    // True when Values[0 .. Count - 1] are all finite.
    bool (*Finite)(const double* Values, std::int32_t Count);
    // Detail::Logistic's answer for one activation.
    double (*Logistic)(double Activation);
};

// The entries of Kernel, or null where this build has none of it (the vector kernels off x86-64).
const TKernelEntries* EntriesOf(TKernel Kernel);
#if defined(__x86_64__)
// The vector kernels' entries (KernelsX86.cpp), each for the processors KernelRuns names.
extern const TKernelEntries Avx2Entries;
extern const TKernelEntries Avx512Entries;
#endif

// The kernel in use, chosen on first use: QUENLOR_KERNEL=scalar|avx2|avx512 when set and the
// processor runs it, else the best that it runs.
const TKernelEntries& ChooseKernel();
extern std::atomic<const TKernelEntries*> ActiveKernel;
inline const TKernelEntries& Kernels() {
    const TKernelEntries* K = ActiveKernel.load(std::memory_order_relaxed);
    return K == nullptr ? ChooseKernel() : *K;
}
inline TKernel Kernel() {
    return Kernels().Kernel;
}
// Whether this processor runs Kernel.
bool KernelRuns(TKernel Kernel);
// Makes Kernel the one in use (for the tests, which run each in turn); false, changing nothing,
// when the processor does not run it.
bool UseKernel(TKernel Kernel);
const char* KernelName(TKernel Kernel);
// Why QUENLOR_KERNEL, when set, was not taken; empty when it was or is unset.
std::string KernelRequestRefusal();

} // namespace Quenlor::Detail
