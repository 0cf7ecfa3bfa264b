// The double-double logistic's steps (Logistic.h gives their error bounds), written once for
// one activation and for a register of them side by side.
//
// Included once for each kind of lane, in a namespace of the includer's (Logistic.h's for one
// double, KernelsX86.cpp's for each vector width), so it has no guard and includes nothing. That
// namespace defines
//   V, I: a lane's double and its bits as a signed 64-bit integer (or registers of them), with
//     + - * / and the shifts lane by lane, a double or integer on either side;
//   Set(double) -> V; Fma(A, B, C) = A * B + C and Fms(A, B, C) = A * B - C, each rounded once;
//   Bits(V) -> I and Real(I) -> V (the same bits); Gather(Table, I) -> V (Table[I] lane by lane);
// and QUENLOR_LANES, the attributes of the functions below (for registers, their target).

// The double-double value V within LogisticDoubleMargin, relatively, below and above (Low, High):
// every lane whose two bounds are one double is decided, and that double is its logistic.
struct TLogisticBounds {
    V Low, High;
};

// The bounds for the activations -NegA, each within +-680 (LogisticDoubleDouble's steps, lane by
// lane).
[[QUENLOR_LANES, gnu::always_inline]] inline TLogisticBounds LogisticBounds(V NegA) {
    const V Yh = NegA * Log2BaseDD[0];
    const V Yl = Fms(NegA, Set(Log2BaseDD[0]), Yh) + NegA * Log2BaseDD[1];
    // 128 Yh to the nearest integer: adding 1.5 * 2^52 leaves it in the low bits.
    const V Magic = Set(0x1.8p52);
    const V Shifted = Yh * 128.0 + Magic;
    const I M = Bits(Shifted) - Bits(Magic);
    const V R0 = Yh - (Shifted - Magic) * 0x1p-7;
    const V Rh = R0 + Yl;
    const V Bv = Rh - R0;
    const V Rl = (R0 - (Rh - Bv)) + (Yl - Bv);
    const double* C = Exp2Series;
    // c2 + c3 R + ... + c7 R^5 in pairs weighed by R^2 and R^4 (Estrin's scheme), which waits on
    // three steps rather than five.
    const V R2 = Rh * Rh;
    const V Series = Fma(R2 * R2, Fma(Rh, Set(C[5]), Set(C[4])),
                         Fma(R2, Fma(Rh, Set(C[3]), Set(C[2])), Fma(Rh, Set(C[1]), Set(C[0]))));
    const V A1 = Rh * Ln2DD[0];
    const V A1e = Fms(Rh, Set(Ln2DD[0]), A1);
    const V Qlo =
        (A1e + Fma(Rl, Fma(Set(2.0 * C[0]), Rh, Set(Ln2DD[0])), Rh * Ln2DD[1])) + R2 * Series;
    const I Index = M & 127;
    const V Th = Gather(PowerTableDD.High, Index);
    const V Tl = Gather(PowerTableDD.Low, Index);
    const V Mh = Th * A1;
    const V Me = Fms(Th, A1, Mh);
    const V Ph0 = Th + Mh;
    // The low part: what does not wait on Qlo first, then Th Qlo in one fused step (Tl Qlo is
    // left out: under 2^-70.8 of P).
    const V Pl0 = Fma(Th, Qlo, ((Th - Ph0) + Mh) + (Me + Fma(Tl, A1, Tl)));
    // 2^(M >> 7), the shift made on M + 1023 * 128 > 0.
    const V Scale = Real((M + 1023 * 128) >> 7 << 52);
    const V Ph = Ph0 * Scale;
    const V Pl = Pl0 * Scale;
    // S = 1 + P; Pl still holds the square terms, up to 2^-16 of P, so the sum is made a
    // double-double of its own (FastTwoSum, S0 >= 1) before the quotient relies on Sl << Sh.
    const V S0 = 1.0 + Ph;
    const V Sb = S0 - 1.0;
    const V S0l = ((1.0 - (S0 - Sb)) + (Ph - Sb)) + Pl;
    const V Sh = S0 + S0l;
    const V Sl = S0l - (Sh - S0);
    // V = 1 / S.
    const V Vh = 1.0 / Sh;
    const V E = Fma(-Vh, Sh, Set(1.0));
    const V Vl = Vh * Fma(-Vh, Sl, E);
    return {Vh + Fma(Vh, Set(-LogisticDoubleMargin), Vl),
            Vh + Fma(Vh, Set(LogisticDoubleMargin), Vl)};
}
