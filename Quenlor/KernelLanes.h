// The vector kernels' bodies (KernelsX86.cpp gives the method and its bounds), written once for
// registers of any width.
//
// Included once for each width, in a namespace of KernelsX86.cpp's, so it has no guard and
// includes LogisticLanes.h alone. Besides what that asks for, the namespace defines
//   Lanes, the doubles to a register, and MaxChains, the registers of sums side by side;
//   TMask, what a comparison gives (Differ: not equal or unordered, NotAbove: <=, Equal: the
//     same 64 bits), LaneBits(TMask) -> its lanes as the low bits of an unsigned,
//     AndNot(Drop, Keep) -> the lanes of Keep not in Drop, Select(M, IfSet, Else) and Keep(M, X)
//     (X where set, else 0);
//   TLoad, FirstLanes(N) -> the first N lanes, for LoadFirst(Where, TLoad) (0 in the others) and
//     StoreFirst(Where, TLoad, V);
//   Load and Store of a whole register (aligned), Abs, SetI(std::int64_t) -> I, Fnma(A, B, C) =
//     C - A * B rounded once, and StoreColumns(R, Columns), which turns the Lanes registers R
//     (a row each) into the columns Columns[0 .. Lanes - 1].
// Slack, Floor, Redo, LogisticsByTheChain and LogisticFma stand outside, one for all widths.

#include "LogisticLanes.h"

// A step of X = 1 (Ones) whose exact sum S1 + T lies exactly halfway between doubles (|T| half
// the unit in the last place of a finite S1) has no bits below T's: it fits a 64-bit significand,
// so its extended rounding is exact and the step gives the double sum S1, ties to even, as the
// double addition does. Such ties are common in sums of doubles of like size (half of them carry
// a bit out), so they are decided here rather than redone. Elsewhere the unit is not a normal
// double, the bits never match and the bound decides.
constexpr std::int64_t HalfUnitBelow = std::int64_t{53} << 52;
constexpr std::int64_t ExponentBits = 0x7FF0000000000000;

// One step of each lane's sum S, the lanes whose step is left undecided (to be redone by the
// scalar step) set in Undecided.
template <bool Ones = false>
[[QUENLOR_LANES, gnu::always_inline]] inline V Step(V S, V X, V W, unsigned& Undecided) {
    const V K = Set(Slack);
    // With X = 1 the product is W itself, exactly.
    const V Ph = Ones ? W : X * W;
    const V One = Set(1.0);
    const V S1 = S + Ph;
    const V Bv = S1 - S;
    // T = E1 + Pl with E1 = (S - (S1 - Bv)) + (Ph - Bv): the part that does not wait on S1
    // first. Some sums go to the multiply-adders as X * 1 + Y (the same rounding), so that both
    // kinds of unit share the work.
    V Late = Fnma(Bv, One, Ph);
    if constexpr (!Ones)
        Late = Late + Fms(X, W, Ph);
    const V T = (S - (S1 - Bv)) + Late;
    const V A = Fma(Abs(S1), One, Abs(Ph));
    const V D = Fma(A, K, Set(Floor));
    const V Low = S1 + (T - D);
    const V High = Fma(S1, One, T + D);
    Undecided = LaneBits(Differ(Low, High));
    if constexpr (Ones) {
        const I Exponent = Bits(S1) & ExponentBits;
        const TMask Decided = AndNot(Equal(Exponent, SetI(ExponentBits)),
                                     Equal(Bits(Abs(T)), Exponent - HalfUnitBelow));
        Undecided &= ~LaneBits(Decided);
        // Low lies off the midpoint, on either side: the tie's answer is S1.
        return Select(Decided, S1, Low);
    }
    return Low;
}

// The sums of NumNeurons (1 to Chains * Lanes) neurons, Chains registers side by side. With
// Ones, every input is 0.0 or 1.0 and only the inputs of 1 are taken, each a step of X = 1; a
// block of inputs of 0 is not even loaded.
template <int Chains, bool Ones>
[[QUENLOR_LANES]] void Group(const double* const* W, std::int32_t NumNeurons, std::int32_t Count,
                             const double* Inputs, double* Sums) {
    // Lanes past the last neuron repeat it; their sums are dropped.
    const double* P[Chains * Lanes];
    for (int K = 0; K < Chains * Lanes; ++K)
        P[K] = W[std::min(K, NumNeurons - 1)] + 1;
    V S[Chains];
    for (int C = 0; C < Chains; ++C)
        S[C] = Set(0.0);
    alignas(sizeof(V)) double Columns[Chains][Lanes][Lanes];
    for (std::int32_t I0 = 0; I0 < Count; I0 += Lanes) {
        const int N = std::min<std::int32_t>(Lanes, Count - I0);
        const TLoad Loaded = FirstLanes(N);
        unsigned Taken = (1u << N) - 1;
        if constexpr (Ones) {
            Taken &= LaneBits(Differ(LoadFirst(Inputs + I0, Loaded), Set(0.0)));
            if (Taken == 0)
                continue;
        }
        // A block of inputs' weights of a register's neurons, turned so that each register
        // holds one input's weights across the neurons.
        for (int C = 0; C < Chains; ++C) {
            V R[Lanes];
            for (int L = 0; L < Lanes; ++L)
                R[L] = LoadFirst(P[C * Lanes + L] + I0, Loaded);
            StoreColumns(R, Columns[C]);
        }
        for (; Taken != 0; Taken &= Taken - 1) {
            const int J = std::countr_zero(Taken);
            const double XValue = Ones ? 1.0 : Inputs[I0 + J];
            const V X = Set(XValue);
            V New[Chains];
            unsigned Undecided[Chains];
            unsigned Any = 0;
            for (int C = 0; C < Chains; ++C) {
                New[C] = Step<Ones>(S[C], X, Load(Columns[C][J]), Undecided[C]);
                Any |= Undecided[C];
            }
            if (Any) [[unlikely]] {
                for (int C = 0; C < Chains; ++C) {
                    if (!Undecided[C])
                        continue;
                    alignas(sizeof(V)) double Old[Lanes], Result[Lanes];
                    Store(Old, S[C]);
                    Store(Result, New[C]);
                    Redo<Lanes>(Old, XValue, Columns[C][J], Result, Undecided[C]);
                    New[C] = Load(Result);
                }
            }
            for (int C = 0; C < Chains; ++C)
                S[C] = New[C];
        }
    }
    alignas(sizeof(V)) double Out[Chains * Lanes];
    for (int C = 0; C < Chains; ++C)
        Store(Out + C * Lanes, S[C]);
    std::copy_n(Out, NumNeurons, Sums);
}

using TGroup = void (*)(const double* const* W, std::int32_t NumNeurons, std::int32_t Count,
                        const double* Inputs, double* Sums);
// Group<C, Ones> at C - 1, for C from 1 to MaxChains.
template <bool Ones> constexpr auto Groups = []<int... C>(std::integer_sequence<int, C...>) {
    return std::array<TGroup, MaxChains>{&Group<C + 1, Ones>...};
}
(std::make_integer_sequence<int, MaxChains>{});

// The sums of NumNeurons neurons (TKernelEntries::Sums, with Ones its SumsOfOnes), as many
// registers side by side as they fill, up to MaxChains at a time.
template <bool Ones>
[[QUENLOR_LANES]] void SumsOf(const double* const* W, std::int32_t NumNeurons, std::int32_t Count,
                              const double* Inputs, double* Sums) {
    constexpr std::int32_t Most = MaxChains * Lanes;
    for (std::int32_t J = 0; J < NumNeurons; J += Most) {
        const std::int32_t Here = std::min(Most, NumNeurons - J);
        Groups<Ones>[static_cast<std::size_t>((Here - 1) / Lanes)](W + J, Here, Count, Inputs,
                                                                   Sums + J);
    }
}

// Values[K] = Detail::Logistic(Values[K]) for K < Count (TKernelEntries::Logistics), the quick
// path side by side, the exact chain for the lanes it leaves undecided.
[[QUENLOR_LANES]] void Logistics(double* Values, std::int32_t Count) {
    // One value waits less on the scalar steps, which need no gather.
    if (Count == 1) {
        Values[0] = LogisticFma(Values[0]);
        return;
    }
    for (std::int32_t J = 0; J < Count; J += Lanes) {
        const int N = std::min<std::int32_t>(Lanes, Count - J);
        const TLoad Loaded = FirstLanes(N);
        alignas(sizeof(V)) double Activations[Lanes];
        const V A = LoadFirst(Values + J, Loaded);
        Store(Activations, A);
        // Lanes beyond +-680 (not-a-number too) are worked out on 0 and then declined.
        const TMask InRange = NotAbove(Abs(A), Set(680.0));
        const TLogisticBounds Bounds = LogisticBounds(-Keep(InRange, A));
        StoreFirst(Values + J, Loaded, Bounds.Low);
        const unsigned Undecided =
            (LaneBits(Differ(Bounds.Low, Bounds.High)) | ~LaneBits(InRange)) & ((1u << N) - 1);
        if (Undecided) [[unlikely]]
            LogisticsByTheChain(Activations, Values + J, Undecided, Lanes);
    }
}
