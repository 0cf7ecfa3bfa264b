#pragma once
// The floating-point settings the library computes in, whatever its caller set: rounding to the
// nearest (halves to even), subnormal numbers kept (no flush to zero, no denormals taken as
// zero), exceptions masked, and on the x87 64-bit significands. Private to the library.

#include <atomic>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#elif !defined(__aarch64__)
#include <cfenv>
#endif

#if defined(__clang__)
// Arithmetic depends on the settings the guard writes: without this, clang may move it past the
// guard's restore, into the caller's settings.
#pragma STDC FENV_ACCESS ON
#endif

namespace Quenlor::Detail {

// X as the double it was rounded to: a product passed through here cannot be fused with a
// following addition, whatever contraction the compiler was told to allow.
inline double Rounded(double X) noexcept {
#if defined(__x86_64__)
    __asm__("" : "+x"(X));
#elif defined(__aarch64__)
    __asm__("" : "+w"(X));
#else
    volatile double Stored = X;
    X = Stored;
#endif
    return X;
}

// Off only in tests that show what a caller's settings would do without the guard.
inline std::atomic<bool> GuardFloatSettings{true};

// Put at the start of each entry point that computes: reads the settings (a couple of register
// reads), and only when the caller's differ from the library's sets these and gives the
// caller's back on the way out, so a caller that changed nothing pays no write.
//
// On x86-64 reading the SSE control register costs several times what a short evaluation does
// on some processors, so an entry point whose common path computes on the x87 alone may take
// the guard with SseLater: the x87's settings are read at once, the SSE register only when
// UseSse() is called, which must come before any SSE arithmetic or comparison whose result is
// kept (or that could trap on a caller's unmasked exception). Elsewhere SseLater reads
// everything at once, as the plain guard does.
class TFloatSettingsGuard {
  public:
    enum TSseLater { SseLater };

    TFloatSettingsGuard() noexcept {
        if (!GuardFloatSettings.load(std::memory_order_relaxed))
            return;
        Begin(true);
    }
    explicit TFloatSettingsGuard(TSseLater) noexcept {
        if (!GuardFloatSettings.load(std::memory_order_relaxed)) {
            SseRead = true;
            return;
        }
        Begin(!SplitReads);
    }
    // Before SSE arithmetic, under a guard taken with SseLater.
    void UseSse() noexcept {
        if (!SseRead) [[unlikely]]
            BeginSse();
    }
    ~TFloatSettingsGuard() {
        if (Changed)
            Leave();
    }
    TFloatSettingsGuard(const TFloatSettingsGuard&) = delete;
    TFloatSettingsGuard& operator=(const TFloatSettingsGuard&) = delete;

  private:
#if defined(__x86_64__) || defined(__i386__)
    static constexpr bool SplitReads = true;
    // SSE: rounding (bits 13-14) to nearest, flush to zero (15) and denormals are zero (6)
    // off, every exception masked (7-12). The status flags stay as they are.
    static std::uint32_t LibraryCsr(std::uint32_t Csr) noexcept {
        return (Csr & ~std::uint32_t{0xE040}) | 0x1F80u;
    }
    // x87: precision (bits 8-9) 64 bits, rounding (10-11) to nearest, exceptions masked (0-5).
    static std::uint16_t LibraryControl(std::uint16_t Control) noexcept {
        return static_cast<std::uint16_t>((Control & ~0x0F3Fu) | 0x033Fu);
    }
    void Begin(bool WithSse) noexcept {
        __asm__ volatile("fnstcw %0" : "=m"(SavedControl));
        const std::uint16_t Wanted = LibraryControl(SavedControl);
        if (Wanted != SavedControl) {
            // The x87's whole environment is kept, its exception flags too: an exception the
            // caller left pending and unmasked would otherwise go off at the first x87
            // instruction here, and one of the library's steps at the caller's next. fnstenv
            // neither waits for a pending exception nor leaves one armed (it masks them all).
            __asm__ volatile("fnstenv %0" : "=m"(X87Environment));
            __asm__ volatile("fldcw %0" : : "m"(Wanted));
            X87Changed = true;
            Changed = true;
        }
        if (WithSse)
            BeginSse();
    }
    void BeginSse() noexcept {
        SseRead = true;
        SavedCsr = _mm_getcsr();
        const std::uint32_t Wanted = LibraryCsr(SavedCsr);
        if (Wanted != SavedCsr) {
            _mm_setcsr(Wanted);
            SseChanged = true;
            Changed = true;
        }
    }
    void Leave() noexcept {
        if (SseChanged)
            _mm_setcsr(SavedCsr);
        if (X87Changed)
            __asm__ volatile("fldenv %0" : : "m"(X87Environment));
    }
    // The layout of fnstenv in 64-bit and 32-bit protected mode: 28 bytes.
    struct TX87Environment {
        unsigned char Bytes[28];
    } X87Environment;
    std::uint32_t SavedCsr = 0;
    std::uint16_t SavedControl = 0;
    bool X87Changed = false;
    bool SseChanged = false;
    bool SseRead = false;
    bool Changed = false;
#elif defined(__aarch64__)
    struct TState {
        std::uint64_t Control = 0; // FPCR
        bool operator==(const TState&) const = default;
    };
    static TState Read() noexcept {
        TState S;
        __asm__ volatile("mrs %0, fpcr" : "=r"(S.Control));
        return S;
    }
    static void Write(const TState& S) noexcept {
        __asm__ volatile("msr fpcr, %0" : : "r"(S.Control));
    }
    void Leave() noexcept {
        Write(Saved);
    }
    static TState LibraryState(const TState& S) noexcept {
        // Rounding (bits 22-23) to nearest, flush to zero (24, and 19 for halves) off, no
        // exception traps (8-12, 15), and the alternate behaviours (0-2) off.
        constexpr std::uint64_t Cleared = (std::uint64_t{3} << 22) | (std::uint64_t{1} << 24) |
                                          (std::uint64_t{1} << 19) | 0x9F00u | 0x7u;
        return {S.Control & ~Cleared};
    }
#else
    struct TState {
        int Rounding = FE_TONEAREST;
        bool operator==(const TState&) const = default;
    };
    static TState Read() noexcept {
        return {std::fegetround()};
    }
    static void Write(const TState& S) noexcept {
        std::fesetround(S.Rounding);
    }
    void Leave() noexcept {
        Write(Saved);
    }
    static TState LibraryState(const TState&) noexcept {
        return {FE_TONEAREST};
    }
#endif
#if !(defined(__x86_64__) || defined(__i386__))
    // One register holds every setting: read at once.
    static constexpr bool SplitReads = false;
    void Begin(bool) noexcept {
        SseRead = true;
        Saved = Read();
        const TState Wanted = LibraryState(Saved);
        if (!(Wanted == Saved)) {
            Write(Wanted);
            Changed = true;
        }
    }
    void BeginSse() noexcept {}
    TState Saved;
    bool SseRead = false;
    bool Changed = false;
#endif
};

} // namespace Quenlor::Detail
