#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {
std::atomic<std::size_t> Count{0};
std::atomic<std::int64_t> Live{0};
std::atomic<std::int64_t> Peak{0};
} // namespace

std::size_t AllocationCount() {
    return Count.load();
}

std::int64_t LiveBytes() {
    return Live.load();
}

std::int64_t PeakLiveBytes() {
    return Peak.load();
}

void ResetPeakLiveBytes() {
    Peak = Live.load();
}

void* operator new(std::size_t Size) {
    ++Count;
    if (void* P = std::malloc(Size == 0 ? 1 : Size)) {
        const std::int64_t Now = Live += static_cast<std::int64_t>(::malloc_usable_size(P));
        for (std::int64_t Was = Peak.load(); Now > Was && !Peak.compare_exchange_weak(Was, Now);)
            ;
        return P;
    }
    throw std::bad_alloc();
}
void operator delete(void* P) noexcept {
    if (P != nullptr)
        Live -= static_cast<std::int64_t>(::malloc_usable_size(P));
    std::free(P);
}
void operator delete(void* P, std::size_t) noexcept {
    operator delete(P);
}
// The library's temporary buffers (std::stable_sort) take memory through the nothrow form and give
// it back through the plain delete above, so that form must come from the same heap.
void* operator new(std::size_t Size, const std::nothrow_t&) noexcept {
    try {
        return operator new(Size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* P, const std::nothrow_t&) noexcept {
    operator delete(P);
}
