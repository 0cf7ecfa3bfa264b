#pragma once
// The logistic output of a neuron, 1 / (1 + SigmoidBase ^ -Activation), rounded to a double as
// the defining chain of 64-bit roundings gives it (ExactPower.h), mostly by a quick path in
// extended precision. Private to the library.

#include "ExactPower.h"
#include "Kernels.h"

#include <Quenlor/NeuralNet.h>

#include <bit>
#include <cstdint>

namespace Quenlor::Detail {

// The constants below are worked out for this base and response.
static_assert(SigmoidBase == 0xADF8A0902DE00D1Bp-62L && ActivationResponse == 1.0L,
              "the logistic's fast path holds constants for another base or response");

// log2(SigmoidBase) split in three: the first part has 11 significant bits, so that its product
// with a double is exact in 64 bits; the others carry the rest to 128 bits.
inline constexpr long double Log2BaseHigh = 0xB8A0000000000000p-63L;
inline constexpr long double Log2BaseMiddle = 0xA8C1051D562FF4A7p-75L;
inline constexpr long double Log2BaseLow = 0xE2997337E3F13C45p-142L;
// 128 * log2(SigmoidBase) to double precision: only picks the table entry, any nearby value works.
inline constexpr double Log2Base128 = 184.6661997031964;

// 2^(J / 128) as a high part rounded to 64 bits and the rest of it.
// clang-format off
inline constexpr long double PowerTable[128][2] = {
    {0x8000000000000000p-63L, 0.0L},
    {0x80B1ED4FD999AB6Cp-63L, 0x94CD5C66DB9BF480p-129L},
    {0x8164D1F3BC030773p-63L, 0xF7CACA4F7A29BDE9p-128L},
    {0x8218AF4373FC25ECp-63L, -0xC7065DF25B819130p-128L},
    {0x82CD8698AC2BA1D7p-63L, 0xF8A91D6D19482FFDp-129L},
    {0x8383594EEFB6EE37p-63L, -0xEFF1589E13604BE1p-130L},
    {0x843A28C3ACDE4046p-63L, 0xD7C976509FE8AC10p-130L},
    {0x84F1F656379C1A29p-63L, 0xF03062C26B5BA5D1p-131L},
    {0x85AAC367CC487B15p-63L, -0xE8DA91CF7AACF938p-129L},
    {0x8664915B923FBA04p-63L, -0x91F48ED84742EAA7p-129L},
    {0x871F61969E8D1010p-63L, 0xE85C9F15ED4AA559p-129L},
    {0x87DB357FF698D792p-63L, -0xDF6E2275EBD9AEB2p-128L},
    {0x88980E8092DA8527p-63L, 0xBBF1AED9318CEAC6p-128L},
    {0x8955EE03618E5FDDp-63L, -0xD452CDB2971D08D9p-128L},
    {0x8A14D575496EFD9Ap-63L, 0x80CA1D92C3680C22p-131L},
    {0x8AD4C6452C728924p-63L, 0xD573DD5613BF92A3p-132L},
    {0x8B95C1E3EA8BD6E7p-63L, -0x8373AF14EB586DFDp-132L},
    {0x8C57C9C4646F4DDEp-63L, -0x8F465C3DAFA36840p-132L},
    {0x8D1ADF5B7E5BA9E6p-63L, -0x967096D2E37CA594p-128L},
    {0x8DDF042022E69CD6p-63L, -0xE18D4BBD81CA0653p-128L},
    {0x8EA4398B45CD53C0p-63L, 0xB70051321E0F5317p-129L},
    {0x8F6A8117E6C8E5C4p-63L, 0xCFFB0890E8F2826Ap-131L},
    {0x9031DC431466B1DCp-63L, 0xEEB02950929D0FC5p-128L},
    {0x90FA4C8BEEE4B12Bp-63L, -0xD02D6D6B424B49E1p-128L},
    {0x91C3D373AB11C336p-63L, 0xFD6D8E0AE5AC9D82p-131L},
    {0x928E727D9531F9ACp-63L, 0xAADF7A7A52046A72p-130L},
    {0x935A2B2F13E6E92Cp-63L, -0xB319AFC589B6C463p-129L},
    {0x9426FF0FAB1C04B6p-63L, 0xF15CF03CA0967FDBp-128L},
    {0x94F4EFA8FEF70961p-63L, 0xBA2BEB4495477951p-129L},
    {0x95C3FE86D6CC7FEFp-63L, -0xADCD6381AA3BDDE8p-131L},
    {0x96942D3720185A00p-63L, 0x91D536D07538458Ap-128L},
    {0x97657D49F17AB08Ep-63L, 0xA0F45D523833AF61p-128L},
    {0x9837F0518DB8A96Fp-63L, 0x8D5A46305C85EDEDp-128L},
    {0x990B87E266C189AAp-63L, -0xC61C79FEE0F2443Ap-129L},
    {0x99E0459320B7FA65p-63L, -0xDE7BC9A65A501A8Cp-130L},
    {0x9AB62AFC94FF864Ap-63L, 0xC468EC6E75E71ADBp-129L},
    {0x9B8D39B9D54E5539p-63L, -0xBAAFD0BAB86781C2p-128L},
    {0x9C6573682EC32C2Dp-63L, 0x9CB0D9BED0C853BDp-128L},
    {0x9D3ED9A72CFFB751p-63L, -0x86DACC3EBC5993D4p-129L},
    {0x9E196E189D472420p-63L, 0xF9145AC79BBAF035p-135L},
    {0x9EF5326091A111AEp-63L, -0xBEDDC1EC288C045Dp-128L},
    {0x9FD228256400DD06p-63L, -0x8FE55BE7CD0473E3p-132L},
    {0xA0B0510FB9714FC2p-63L, 0xC96E3CF6D87ECD4Cp-130L},
    {0xA18FAECA8544B6E4p-63L, -0xFBBC6BEF33137E1Ep-128L},
    {0xA27043030C496819p-63L, -0xC90BF620FE6042B1p-128L},
    {0xA3520F68E802BB93p-63L, -0xED0BA6DD626820C0p-128L},
    {0xA43515AE09E6809Ep-63L, 0xD1DB4831781E1EECp-131L},
    {0xA5195786BE9EF339p-63L, 0xD8BCF46F9586461Ep-128L},
    {0xA5FED6A9B15138EAp-63L, 0xE5EBFB10B88380D9p-130L},
    {0xA6E594CFEEE86B1Ep-63L, -0xC910E561F33B7B4Ep-128L},
    {0xA7CD93B4E965356Ap-63L, -0xC2749655F8C11AA2p-128L},
    {0xA8B6D5167B320E09p-63L, -0xD0AD37B27DDE6F19p-128L},
    {0xA9A15AB4EA7C0EF8p-63L, 0xA83C49D86A63F4E6p-128L},
    {0xAA8D2652EC907629p-63L, 0xEC6202434CA67264p-128L},
    {0xAB7A39B5A93ED337p-63L, 0xCB004764EB3C00F3p-128L},
    {0xAC6896A4BE3FE929p-63L, 0xBC2B7343BCF2EC93p-128L},
    {0xAD583EEA42A14AC6p-63L, 0x93015191EB345D89p-128L},
    {0xAE493452CA35B80Ep-63L, 0x963702D30D4407B1p-129L},
    {0xAF3B78AD690A4375p-63L, -0x8367BF8CD132BF35p-129L},
    {0xB02F0DCBB6E04584p-63L, -0x90A6D5B791C4CB15p-128L},
    {0xB123F581D2AC2590p-63L, -0xF05F902D25BD44E3p-128L},
    {0xB21A31A66618FE3Bp-63L, 0xF8714C4ED9A4E410p-128L},
    {0xB311C412A9112489p-63L, 0xFB3C5371E6294670p-129L},
    {0xB40AAEA2654B9841p-63L, -0xEA3761183363E500p-130L},
    {0xB504F333F9DE6484p-63L, 0xB2FB1366EA957D3Ep-128L},
    {0xB60093A85ED5F76Cp-63L, -0x95667FF0B0CC0214p-128L},
    {0xB6FD91E328D17791p-63L, 0xE2CBE1BBAA834B3Fp-132L},
    {0xB7FBEFCA8CA41E7Cp-63L, 0xFC369E7C4277FF37p-129L},
    {0xB8FBAF4762FB9EE9p-63L, 0xDC3CBBC2B35B2D0Dp-130L},
    {0xB9FCD2452C0B9DEBp-63L, -0xD96C65D53B9F5478p-130L},
    {0xBAFF5AB2133E45FBp-63L, 0xE9AA33A48B270718p-128L},
    {0xBC034A7EF2E9FB0Dp-63L, -0xA3FAFEF4E9A89A84p-129L},
    {0xBD08A39F580C36BFp-63L, -0xAEFDC09325E0A10Cp-128L},
    {0xBE0F6809860993E2p-63L, 0x933445937562B2DDp-128L},
    {0xBF1799B67A731083p-63L, -0xBF517AA1A07A3D7Bp-130L},
    {0xC0213AA1F0D08DB0p-63L, 0xDE67649A354EA707p-128L},
    {0xC12C4CCA66709456p-63L, 0xF88AFAB34A010F6Bp-128L},
    {0xC238D2311E3D6673p-63L, -0xD0946839BF6AC8F1p-128L},
    {0xC346CCDA24976407p-63L, 0x83B21584A2E0E90Ap-129L},
    {0xC4563ECC5334CB33p-63L, -0xCF4320D2B1629ED8p-128L},
    {0xC5672A115506DADDp-63L, 0xF8AB432593767CDEp-129L},
    {0xC67990B5AA245F79p-63L, 0xAA1CD161C55D84AAp-128L},
    {0xC78D74C8ABB9B15Dp-63L, -0xFB17471A24FF6207p-129L},
    {0xC8A2D85C8FFE2C45p-63L, 0xC368D3ED6E1C0385p-129L},
    {0xC9B9BD866E2F27A3p-63L, -0xFE3C0DABF5DD2D04p-128L},
    {0xCAD2265E4290774Ep-63L, -0xB7C96A5F03908383p-128L},
    {0xCBEC14FEF2727C5Dp-63L, -0xB6F8370BA1409231p-131L},
    {0xCD078B86503DCDD2p-63L, -0xEF6473B98C8414E6p-128L},
    {0xCE248C151F8480E4p-63L, -0xEE53E3835069C895p-130L},
    {0xCF4318CF191918C1p-63L, 0x994F1CC98DC021F2p-129L},
    {0xD06333DAEF2B2595p-63L, -0xA4AE8E6A996CABF8p-129L},
    {0xD184DF6251699AC6p-63L, 0xB8FBB86D56AA3FD1p-131L},
    {0xD2A81D91F12AE45Ap-63L, 0x912472BE1EF20143p-130L},
    {0xD3CCF099859AC379p-63L, 0xDFB2B158F1A98797p-128L},
    {0xD4F35AABCFEDFA1Fp-63L, 0xB243BDFF4C4C58B5p-128L},
    {0xD61B5DFE9F9BCE07p-63L, -0x8D32B9DB34071837p-129L},
    {0xD744FCCAD69D6AF4p-63L, 0xE69A2EE640B4FF78p-129L},
    {0xD870394C6DB32C84p-63L, 0x8559BF8DED941CBCp-129L},
    {0xD99D15C278AFD7B6p-63L, -0xBC6109AE0F6A2A20p-134L},
    {0xDACB946F2AC9CC72p-63L, -0xEFDDDD36F1871D1Cp-129L},
    {0xDBFBB797DAF23755p-63L, 0xF610356A78A6A991p-129L},
    {0xDD2D818508324C20p-63L, 0xCB3C6AF5B47F2972p-128L},
    {0xDE60F4825E0E9124p-63L, -0x8BE174985EE65E9Cp-129L},
    {0xDF9612DEB8F04420p-63L, 0x8D702518E3449FA0p-128L},
    {0xE0CCDEEC2A94E111p-63L, 0xCB12A091BA667944p-132L},
    {0xE2055AFFFE83D369p-63L, -0xB207DF0E7D75AC99p-128L},
    {0xE33F8972BE8A5A51p-63L, 0x9BFE90795980EECFp-131L},
    {0xE47B6CA0373DA88Dp-63L, 0xCBC48805C442DDB5p-128L},
    {0xE5B906E77C8348A8p-63L, 0xF2F47A5276DD8765p-130L},
    {0xE6F85AAAEE1FCE22p-63L, 0xF8958FAC51BE5160p-128L},
    {0xE8396A503C4BDC68p-63L, 0xF22F21A158E18FBCp-128L},
    {0xE97C38406C4F8C57p-63L, -0xF6E33B0AEFED259Dp-131L},
    {0xEAC0C6E7DD24392Fp-63L, -0xBF4A29323E46AC15p-129L},
    {0xEC0718B64C1CBDDCp-63L, 0x9F3A09100BF097D9p-129L},
    {0xED4F301ED9942B84p-63L, 0xC01A5B6D4C97F624p-128L},
    {0xEE990F980DA3025Bp-63L, 0x95DE3C0630A39321p-128L},
    {0xEFE4B99BDCDAF5CBp-63L, 0x8CAC39ED291B7226p-128L},
    {0xF13230A7AD094509p-63L, 0xEC3F42F5B4C8CFCFp-129L},
    {0xF281773C59FFB13Ap-63L, -0xBB3FAB19B85C2DA7p-130L},
    {0xF3D28FDE3A641A5Bp-63L, -0xB74D7CDC8798A758p-128L},
    {0xF5257D152486CC2Cp-63L, 0xF73A18F5DB301F87p-128L},
    {0xF67A416C733F846Ep-63L, -0xFCED046B6310B9E0p-128L},
    {0xF7D0DF730AD13BB9p-63L, -0xB795B494F8248A8Bp-134L},
    {0xF92959BB5DD4BA74p-63L, 0xD2DF86C721A98D5Bp-129L},
    {0xFA83B2DB722A033Ap-63L, 0xF84B762862BAFF99p-128L},
    {0xFBDFED6CE5F09C49p-63L, -0xC4B4018D426A3A32p-128L},
    {0xFD3E0C0CF486C175p-63L, -0xF5818B4D9C3E23FAp-128L},
    {0xFE9E115C7B8F884Cp-63L, -0xA45B4CD430C5A1EDp-128L},
};
// clang-format on

// (ln 2)^K / K! for K = 1 to 6: 2^R - 1 for |R| <= 1/256 (to some 2^-72 of it).
inline constexpr long double PowerSeries[6] = {0xB17217F7D1CF79ACp-64L, 0xF5FDEFFC162C7543p-66L,
                                               0xE35846B82505FC5Ap-68L, 0x9D955B7DD273B94Ep-70L,
                                               0xAEC3FF3C53398884p-73L, 0xA184897C363C3B7Ap-76L};

// How far, relatively, the extended value below may lie from the quotient r of the defining
// chain, in units of 2^-64: the value below is within 3.6 of the exact logistic (the reduction
// to R within 2^-64.4 absolute, then the last sum of the table step, 1 + P and the quotient one
// unit each). The chain's r is within 3 of it: p is rounded to nearest, at most one unit, which
// 1 + p carries scaled by p / (1 + p) < 1, and the roundings of s and r add one each. That makes
// 6.6; the margin of 16 (2^-60) sends between one and two results in a hundred to the exact
// chain.
inline constexpr long double LogisticMargin = 0x1p-60L;

// The logistic for Activation when no extended value within LogisticMargin of it is a rounding
// boundary between two doubles: then every such value, and so the chain's r, rounds to the same
// double, which goes to Out. False (Out unspecified) otherwise, and for activations beyond +-700,
// where results near 0 lose precision as doubles.
inline bool LogisticLongDouble(double Activation, double& Out) {
    if (!(Activation >= -700.0 && Activation <= 700.0))
        return false;
    const double Exponent = -Activation; // the power is 2^(Exponent * log2(SigmoidBase))
    // M: 128 times that power of two, to the nearest integer or one off; adding and removing
    // 1.5 * 2^52 rounds in double without a library call.
    const double Nearest = (Exponent * Log2Base128 + 0x1.8p52) - 0x1.8p52;
    const auto M = static_cast<std::int32_t>(Nearest);
    // R = Exponent * log2(SigmoidBase) - M / 128, |R| <= 1/256 and a little: the first product
    // is exact, the difference of it and M / 128 rounds once.
    const long double X = Exponent;
    long double R = X * Log2BaseHigh - static_cast<long double>(Nearest) * 0x1p-7L;
    R += X * Log2BaseMiddle + X * Log2BaseLow;
    const long double* C = PowerSeries;
    // The series in three pairs of terms that do not wait on each other (R^2 and R^4 weigh
    // them): a third of the chain of dependent steps of one pair after another.
    const long double R2 = R * R;
    const long double Q =
        R * (((C[0] + R * C[1]) + R2 * (C[2] + R * C[3])) + (R2 * R2) * (C[4] + R * C[5]));
    const long double* T = PowerTable[M & 127];
    // 2^(M >> 7) is a normal double for |M| <= 700 * 185.
    const auto Scale = std::bit_cast<double>(static_cast<std::uint64_t>((M >> 7) + 1023) << 52);
    const long double Power = (T[0] + (T[1] + T[0] * Q)) * Scale;
    const long double Value = 1.0L / (1.0L + Power);
    const auto Low = static_cast<double>(Value - Value * LogisticMargin);
    const auto High = static_cast<double>(Value + Value * LogisticMargin);
    Out = Low;
    return Low == High;
}

// --- The same quick path in double-double arithmetic with fused multiply-adds ---
//
// Where the processor has a fused multiply-add this path replaces the extended one above; it
// decides an activation in [-680, 680] when every value within LogisticDoubleMargin (relatively)
// of its own value V rounds to one double, which is then the chain's answer: the chain's r lies
// within 3 * 2^-64 of the exact logistic L (see LogisticMargin), and V within 2^-66.8 of L.
//
// Error of V, relative, step by step (u = 2^-53 is the rounding of one double operation):
// - Y = -a * log2(SigmoidBase) as Yh + Yl: Yh * high part exact (fma), the rest (|a| < 2^9.5,
//   log2 to 2^-106) under 2^-95 absolute; the power moves by ln 2 times that.
// - M = round(128 Yh), R0 = Yh - M / 128 exact (both multiples of ulp(Yh), |R0| <= 2^-8), and
//   R = R0 + Yl normalised exactly (TwoSum) into Rh + Rl, |Rh| < 2^-7.99, |Rl| <= 2^-61.
// - 2^R - 1 = c1 R + c2 R^2 + ... + c7 R^7 (c_k = ln2^k / k!; the next term is below 2^-83):
//   c1 Rh exact as A1 + its fma residue; c1 to 2^-107 (double-double); Rh^2 (c2 + ...) is
//   below 2^-17.9 and carries five roundings at full weight (Rh^2; in the series, the first
//   pair's fma and the two that join the pairs, each under 2^-53 of a value near c2; the
//   product): 2^-68.6; the cross term 2 c2 Rh Rl and the small sums add under 2^-70. Q = A1 +
//   Qlo within 2^-68.1.
// - The table: 2^(j/128) as a double-double (Th + Tl, to 2^-105). P = Th (1 + Q) + Tl (1 + Q):
//   Th * A1 exact (fma), Th + Mh exact (FastTwoSum, |Th| >= 1 > |Mh|), the low part's sum of
//   terms below 2^-16.9 rounds under 2^-69; Tl Qlo, left out, is under 2^-53 * 2^-17.8; with
//   Q's error times Th < 2: P within 2^-67.3 relatively. Scaling by 2^(M >> 7) is exact:
//   |M >> 7| <= 982 keeps every part normal.
// - S = 1 + P (TwoSum, the low parts added, then FastTwoSum: under 2^-68.9 from adding a low
//   part up to 2^-16 of S), an error of P weighs P / (1 + P) < 1.
// - V = 1 / S: Vh = 1 / Sh, the residue 1 - Vh Sh exact (fma), Vl = Vh (E - Vh Sl): the
//   neglected square and the roundings are under 2^-100.
// So |V - L| < 2^-66.8 L. The chain's r lies within 3 * 2^-64 + 2^-66.8 < 3.3 * 2^-64 of V,
// and the margin of 4 * 2^-64 leaves room for the roundings of the two bounds themselves (2^-104
// each). Between one and two results in a hundred are sent on to the exact chain.
inline constexpr double LogisticDoubleMargin = 0x1p-62;

// log2(SigmoidBase) as a double-double, ln 2 as one, and (ln 2)^k / k! for k = 2 to 7 (checked
// against the extended constants above by LogisticTest).
inline constexpr double Log2BaseDD[2] = {0x1.71551820a3aacp+0, 0x1.7fa538e299733p-54};
inline constexpr double Ln2DD[2] = {0x1.62e42fefa39efp-1, 0x1.abc9e3b39803fp-56};
inline constexpr double Exp2Series[6] = {0x1.ebfbdff82c58fp-3,  0x1.c6b08d704a0c0p-5,
                                         0x1.3b2ab6fba4e77p-7,  0x1.5d87fe78a6731p-10,
                                         0x1.430912f86c787p-13, 0x1.ffcbfc588b0c7p-17};

// 2^(J / 128) as a double-double, made from PowerTable: the high part is its first entry rounded
// to a double; what that leaves (at most 11 bits, exact) and the second entry make the low part.
struct TPowerTableDD {
    double High[128];
    double Low[128];
};
inline constexpr TPowerTableDD PowerTableDD = [] {
    TPowerTableDD T{};
    for (int J = 0; J < 128; ++J) {
        const auto High = static_cast<double>(PowerTable[J][0]);
        T.High[J] = High;
        T.Low[J] =
            static_cast<double>(PowerTable[J][0] - High) + static_cast<double>(PowerTable[J][1]);
    }
    return T;
}();

// The logistic for Activation when every value within LogisticDoubleMargin of its double-double
// value rounds to one double (that double goes to Out); false otherwise and beyond +-680. Exact
// wherever fma is (the library calls it only where the processor fuses it; elsewhere the C
// library's fma gives the same bits, slowly).
inline bool LogisticDoubleDouble(double Activation, double& Out) {
    if (!(Activation >= -680.0 && Activation <= 680.0))
        return false;
    const double NegA = -Activation;
    const double Yh = NegA * Log2BaseDD[0];
    const double Yl = __builtin_fma(NegA, Log2BaseDD[0], -Yh) + NegA * Log2BaseDD[1];
    // 128 Yh to the nearest integer: adding 1.5 * 2^52 leaves it in the low bits.
    const double Shifted = Yh * 128.0 + 0x1.8p52;
    const auto M = static_cast<std::int32_t>(std::bit_cast<std::uint64_t>(Shifted));
    const double R0 = Yh - (Shifted - 0x1.8p52) * 0x1p-7;
    const double Rh = R0 + Yl;
    const double Bv = Rh - R0;
    const double Rl = (R0 - (Rh - Bv)) + (Yl - Bv);
    const double* C = Exp2Series;
    // c2 + c3 R + ... + c7 R^5 in pairs weighed by R^2 and R^4 (Estrin's scheme), which waits on
    // three steps rather than five.
    const double R2 = Rh * Rh;
    const double Series = __builtin_fma(
        R2 * R2, __builtin_fma(Rh, C[5], C[4]),
        __builtin_fma(R2, __builtin_fma(Rh, C[3], C[2]), __builtin_fma(Rh, C[1], C[0])));
    const double A1 = Rh * Ln2DD[0];
    const double A1e = __builtin_fma(Rh, Ln2DD[0], -A1);
    const double Qlo = A1e +
                       __builtin_fma(Rl, __builtin_fma(2.0 * C[0], Rh, Ln2DD[0]), Rh * Ln2DD[1]) +
                       R2 * Series;
    const double Th = PowerTableDD.High[M & 127];
    const double Tl = PowerTableDD.Low[M & 127];
    const double Mh = Th * A1;
    const double Me = __builtin_fma(Th, A1, -Mh);
    const double Ph0 = Th + Mh;
    // The low part: what does not wait on Qlo first, then Th Qlo in one fused step (Tl Qlo is
    // left out: under 2^-70.8 of P).
    const double Pl0 = __builtin_fma(Th, Qlo, ((Th - Ph0) + Mh) + (Me + __builtin_fma(Tl, A1, Tl)));
    const auto Scale = std::bit_cast<double>(static_cast<std::uint64_t>((M >> 7) + 1023) << 52);
    const double Ph = Ph0 * Scale;
    const double Pl = Pl0 * Scale;
    // S = 1 + P; Pl still holds the square terms, up to 2^-16 of P, so the sum is made a
    // double-double of its own (FastTwoSum, S0 >= 1) before the quotient relies on Sl << Sh.
    const double S0 = 1.0 + Ph;
    const double Sb = S0 - 1.0;
    const double S0l = ((1.0 - (S0 - Sb)) + (Ph - Sb)) + Pl;
    const double Sh = S0 + S0l;
    const double Sl = S0l - (Sh - S0);
    // V = 1 / S.
    const double Vh = 1.0 / Sh;
    const double E = __builtin_fma(-Vh, Sh, 1.0);
    const double Vl = Vh * __builtin_fma(-Vh, Sl, E);
    const double Low = Vh + __builtin_fma(Vh, -LogisticDoubleMargin, Vl);
    const double High = Vh + __builtin_fma(Vh, LogisticDoubleMargin, Vl);
    Out = Low;
    return Low == High;
}

// The logistic, bit for bit as the defining chain gives it: the double-double quick path where
// the processor fuses multiply-adds, the extended one otherwise, the exact chain when it declines.
inline double Logistic(double Activation) {
    double Out;
#if defined(__x86_64__)
    if (Kernel() != TKernel::Scalar)
        return LogisticFma(Activation);
    if (LogisticLongDouble(Activation, Out)) [[likely]]
        return Out;
#else
    if (LogisticDoubleDouble(Activation, Out)) [[likely]]
        return Out;
#endif
    return LogisticExact(Activation);
}

} // namespace Quenlor::Detail
