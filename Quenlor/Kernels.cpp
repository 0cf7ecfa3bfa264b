#include "Kernels.h"

#include <Quenlor/NeuralNet.h>

#include <cstdio>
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

std::string KernelRequestRefusal() {
    const char* Name = std::getenv("QUENLOR_KERNEL");
    if (Name == nullptr || *Name == '\0')
        return "";
    std::string Runs;
    bool Known = false;
    for (const TKernel K : {TKernel::Scalar, TKernel::Avx2, TKernel::Avx512}) {
        if (std::strcmp(Name, KernelName(K)) == 0) {
            if (KernelRuns(K))
                return "";
            Known = true;
        }
        if (KernelRuns(K))
            Runs += std::string(Runs.empty() ? "" : ", ") + KernelName(K);
    }
    std::string Shown;
    for (const char* C = Name; *C != '\0' && Shown.size() < 40; ++C)
        Shown += *C >= ' ' && *C <= '~' ? *C : '?';
    return "QUENLOR_KERNEL=" + Shown +
           (Known ? " names a kernel this processor does not run"
                  : " names no kernel (scalar, avx2 or avx512)") +
           "; this processor runs " + Runs;
}

TKernel ChooseKernel() {
    TKernel Chosen = TKernel::Scalar;
    for (const TKernel K : {TKernel::Avx2, TKernel::Avx512})
        if (KernelRuns(K))
            Chosen = K;
    // Asked for by name, for measuring and testing one path; a kernel the processor lacks is
    // not taken, and that is said once, since a measurement of the wrong path misleads.
    if (const char* Name = std::getenv("QUENLOR_KERNEL"))
        for (const TKernel K : {TKernel::Scalar, TKernel::Avx2, TKernel::Avx512})
            if (std::strcmp(Name, KernelName(K)) == 0 && KernelRuns(K))
                Chosen = K;
    if (const std::string Refusal = KernelRequestRefusal(); !Refusal.empty()) {
        static std::atomic<bool> Said{false};
        if (!Said.exchange(true))
            std::fprintf(stderr, "quenlor: %s; using %s\n", Refusal.c_str(), KernelName(Chosen));
    }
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

namespace Quenlor {

TEvaluationKernel EvaluationKernel() {
    return {Detail::KernelName(Detail::Kernel()), Detail::KernelRequestRefusal()};
}

} // namespace Quenlor
