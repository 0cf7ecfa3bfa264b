#pragma once
// The paths of the functions of Math.h, apart, for the tests and the benchmarks. Private to the
// library.

namespace Quenlor::Detail {

// Where a function starts: at its quick path in double-double arithmetic (what the public
// functions do; its exact products by fused multiply-adds where the processor has them), at the
// same quick path with Dekker's products even there, or straight at its exact path in integer
// fixed point, which otherwise only takes the arguments the quick path cannot decide. All give
// the same results.
enum class TMathPath { Quick, QuickUnfused, Exact };

// The exact path starts with FirstLimbs limbs of fraction (at least 2) and doubles them until it
// decides: the tests start it wider to show that its later levels agree.
double Exp(double X, TMathPath From, int FirstLimbs = 2);
double Log(double X, TMathPath From, int FirstLimbs = 2);
double Tanh(double X, TMathPath From, int FirstLimbs = 2);
double Sin(double X, TMathPath From, int FirstLimbs = 2);
double Cos(double X, TMathPath From, int FirstLimbs = 2);

// Whether the quick path decides X by itself (false too where it does not apply): for counting
// how often the exact path is taken.
bool QuickExpDecides(double X);
bool QuickLogDecides(double X);
bool QuickTanhDecides(double X);
bool QuickSinDecides(double X);
bool QuickCosDecides(double X);

} // namespace Quenlor::Detail
