#pragma once

/// \file
/// Elementary functions that give the same bits on every machine: each result is the
/// mathematical value rounded to the nearest double (halves to even, subnormal results rounded
/// as well), whatever rounding mode, x87 precision or flushing of subnormals the caller set, so
/// a simulation built on them is as exact as the networks that drive it.

namespace Quenlor {

/// e^X correctly rounded. Exp(+-0) = 1; Exp(-inf) = +0 and results below half the least
/// subnormal are +0; Exp(+inf) = +inf and results from DBL_MAX's rounding boundary on are
/// +inf; NaN gives NaN.
double Exp(double X);

/// The natural logarithm of X correctly rounded. Log(1) = +0; Log(+0) = Log(-0) = -inf;
/// Log(X) is NaN for every X below 0, -inf included; Log(+inf) = +inf; NaN gives NaN.
double Log(double X);

/// The hyperbolic tangent of X correctly rounded. Tanh(-0) = -0 (odd: Tanh(-X) = -Tanh(X) for
/// every X); Tanh(+-inf) = +-1; NaN gives NaN.
double Tanh(double X);

/// The sine of X correctly rounded, X in radians, for every finite X: the argument is reduced
/// modulo pi / 2 exactly, however large. Sin(-0) = -0 (odd: Sin(-X) = -Sin(X) for every X);
/// Sin(+-inf) is NaN; NaN gives NaN.
double Sin(double X);

/// The cosine of X correctly rounded, X in radians, for every finite X (reduced as for Sin).
/// Cos(+-0) = 1 (even: Cos(-X) = Cos(X) for every X); Cos(+-inf) is NaN; NaN gives NaN.
double Cos(double X);

} // namespace Quenlor
