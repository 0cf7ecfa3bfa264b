#include "Kernels.h"

#include <cstdlib>
#include <cstring>

namespace Quenlor::Detail {

std::atomic<std::int32_t> ActiveKernel{-1};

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

TKernel ChooseKernel() {
    TKernel Chosen = TKernel::Scalar;
    for (const TKernel K : {TKernel::Avx2, TKernel::Avx512})
        if (KernelRuns(K))
            Chosen = K;
    // Asked for by name, for measuring and testing one path; a kernel the processor lacks is
    // not taken.
    if (const char* Name = std::getenv("QUENLOR_KERNEL"))
        for (const TKernel K : {TKernel::Scalar, TKernel::Avx2, TKernel::Avx512})
            if (std::strcmp(Name, KernelName(K)) == 0 && KernelRuns(K))
                Chosen = K;
    // Several threads may choose at once: they all choose the same.
    std::int32_t Unset = -1;
    ActiveKernel.compare_exchange_strong(Unset, static_cast<std::int32_t>(Chosen),
                                         std::memory_order_relaxed);
    return static_cast<TKernel>(ActiveKernel.load(std::memory_order_relaxed));
}

bool UseKernel(TKernel Kernel) {
    if (!KernelRuns(Kernel))
        return false;
    ActiveKernel.store(static_cast<std::int32_t>(Kernel), std::memory_order_relaxed);
    return true;
}

} // namespace Quenlor::Detail
