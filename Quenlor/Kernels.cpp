#include "Kernels.h"
#include "Logistic.h"

#include <Quenlor/NeuralNet.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace Quenlor::Detail {

namespace {

constexpr TKernel AllKernels[] = {TKernel::Scalar, TKernel::Avx2, TKernel::Avx512};

// Told by the bits: adding one to the exponent of a magnitude carries into the top bit only from
// the exponent of all ones, which the infinities and not-a-number have. Integer steps without a
// branch, which go side by side in vector registers.
bool FiniteScalar(const double* Values, std::int32_t Count) {
    constexpr std::uint64_t Magnitude = 0x7FFFFFFFFFFFFFFF;
    constexpr std::uint64_t ExponentOne = std::uint64_t{1} << 52;
    std::uint64_t Carries = 0;
    for (std::int32_t I = 0; I < Count; ++I)
        Carries |= (std::bit_cast<std::uint64_t>(Values[I]) & Magnitude) + ExponentOne;
    return (Carries >> 63) == 0;
}

// The quick path in extended precision where the x87 computes it, else the double-double one
// (other processors fuse multiply-adds).
double LogisticScalar(double Activation) {
#if defined(__x86_64__)
    return LogisticQuickOrExact<LogisticLongDouble>(Activation);
#else
    return LogisticQuickOrExact<LogisticDoubleDouble>(Activation);
#endif
}

constexpr TKernelEntries ScalarEntries{.Kernel = TKernel::Scalar,
                                       .Sums = nullptr,
                                       .SumsOfOnes = nullptr,
                                       .Logistics = nullptr,
                                       .Finite = FiniteScalar,
                                       .Logistic = LogisticScalar};

// What QUENLOR_KERNEL asks for, read here alone: Name is null when it is unset or empty, and
// Named the kernel it names, if any.
struct TKernelRequest {
    const char* Name = nullptr;
    std::optional<TKernel> Named;
};

TKernelRequest KernelRequest() {
    TKernelRequest Request;
    const char* Name = std::getenv("QUENLOR_KERNEL");
    if (Name == nullptr || *Name == '\0')
        return Request;
    Request.Name = Name;
    for (const TKernel K : AllKernels)
        if (std::strcmp(Name, KernelName(K)) == 0)
            Request.Named = K;
    return Request;
}

std::string RefusalOf(const TKernelRequest& Request) {
    if (Request.Name == nullptr || (Request.Named && KernelRuns(*Request.Named)))
        return "";
    std::string Runs;
    for (const TKernel K : AllKernels)
        if (KernelRuns(K))
            Runs += std::string(Runs.empty() ? "" : ", ") + KernelName(K);
    std::string Shown;
    for (const char* C = Request.Name; *C != '\0' && Shown.size() < 40; ++C)
        Shown += *C >= ' ' && *C <= '~' ? *C : '?';
    return "QUENLOR_KERNEL=" + Shown +
           (Request.Named ? " names a kernel this processor does not run"
                          : " names no kernel (scalar, avx2 or avx512)") +
           "; this processor runs " + Runs;
}

} // namespace

std::atomic<const TKernelEntries*> ActiveKernel{nullptr};

const TKernelEntries* EntriesOf(TKernel Kernel) {
    switch (Kernel) {
    case TKernel::Scalar:
        return &ScalarEntries;
#if defined(__x86_64__)
    case TKernel::Avx2:
        return &Avx2Entries;
    case TKernel::Avx512:
        return &Avx512Entries;
#endif
    default:
        return nullptr;
    }
}

bool KernelRuns(TKernel Kernel) {
    switch (Kernel) {
    case TKernel::Scalar:
        return true;
#if defined(__x86_64__)
    case TKernel::Avx2:
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    case TKernel::Avx512:
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx2") &&
               __builtin_cpu_supports("fma");
#endif
    default:
        return false;
    }
}

const char* KernelName(TKernel Kernel) {
    switch (Kernel) {
    case TKernel::Scalar:
        return "scalar";
    case TKernel::Avx2:
        return "avx2";
    case TKernel::Avx512:
        return "avx512";
    }
    return "?";
}

std::string KernelRequestRefusal() {
    return RefusalOf(KernelRequest());
}

const TKernelEntries& ChooseKernel() {
    // The best the processor runs, unless one is asked for by name, for measuring and testing
    // one path; a kernel the processor lacks is not taken, and that is said once, since a
    // measurement of the wrong path misleads.
    TKernel Chosen = TKernel::Scalar;
    for (const TKernel K : AllKernels)
        if (KernelRuns(K))
            Chosen = K;
    const TKernelRequest Request = KernelRequest();
    if (Request.Named && KernelRuns(*Request.Named))
        Chosen = *Request.Named;
    if (const std::string Refusal = RefusalOf(Request); !Refusal.empty()) {
        static std::atomic<bool> Said{false};
        if (!Said.exchange(true))
            std::fprintf(stderr, "quenlor: %s; using %s\n", Refusal.c_str(), KernelName(Chosen));
    }
    // Several threads may choose at once: they all choose the same.
    const TKernelEntries* Unset = nullptr;
    ActiveKernel.compare_exchange_strong(Unset, EntriesOf(Chosen), std::memory_order_relaxed);
    return *ActiveKernel.load(std::memory_order_relaxed);
}

bool UseKernel(TKernel Kernel) {
    if (!KernelRuns(Kernel))
        return false;
    ActiveKernel.store(EntriesOf(Kernel), std::memory_order_relaxed);
    return true;
}

} // namespace Quenlor::Detail

namespace Quenlor {

TEvaluationKernel EvaluationKernel() {
    return {Detail::KernelName(Detail::Kernel()), Detail::KernelRequestRefusal()};
}

} // namespace Quenlor
