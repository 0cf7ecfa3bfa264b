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

// The kernel in use, chosen on first use: QUENLOR_KERNEL=scalar|avx2|avx512 when set and the
// processor runs it, else the best that it runs.
TKernel ChooseKernel();
extern std::atomic<std::int32_t> ActiveKernel;
inline TKernel Kernel() {
    const std::int32_t K = ActiveKernel.load(std::memory_order_relaxed);
    return K < 0 ? ChooseKernel() : static_cast<TKernel>(K);
}
// Whether this processor runs Kernel.
bool KernelRuns(TKernel Kernel);
// Makes Kernel the one in use (for the tests, which run each in turn); false, changing nothing,
// when the processor does not run it.
bool UseKernel(TKernel Kernel);
const char* KernelName(TKernel Kernel);
// Why QUENLOR_KERNEL, when set, was not taken; empty when it was or is unset.
std::string KernelRequestRefusal();

#if defined(__x86_64__)
// The sums of NumNeurons (1 to 64) neurons of Count inputs each, W[K] pointing at neuron K's
// threshold, with the steps of TExtended::AddProduct from +0, for any inputs and weights.
void SumsAvx2(const double* const* W, std::int32_t NumNeurons, std::int32_t Count,
              const double* Inputs, double* Sums);
void SumsAvx512(const double* const* W, std::int32_t NumNeurons, std::int32_t Count,
                const double* Inputs, double* Sums);
// The same sums for Inputs each exactly 0.0 or 1.0, taking only the inputs of 1 (a step of
// X = 1 each): the full sums wherever the weights of the inputs of 0 are finite.
void SumsOfOnesAvx2(const double* const* W, std::int32_t NumNeurons, std::int32_t Count,
                    const double* Inputs, double* Sums);
void SumsOfOnesAvx512(const double* const* W, std::int32_t NumNeurons, std::int32_t Count,
                      const double* Inputs, double* Sums);
// True when Values[0 .. Count - 1] are all finite.
bool FiniteAvx2(const double* Values, std::int32_t Count);
// Detail::Logistic's answer by the double-double quick path, compiled for fused multiply-adds.
double LogisticFma(double Activation);
// Values[K] = Detail::Logistic(Values[K]) for K < Count, the quick path side by side.
void LogisticsAvx2(double* Values, std::int32_t Count);
void LogisticsAvx512(double* Values, std::int32_t Count);
#endif

} // namespace Quenlor::Detail
