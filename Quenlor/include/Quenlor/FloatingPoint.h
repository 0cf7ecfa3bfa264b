#pragma once

#include <functional>

namespace Quenlor {

/// Runs Work on this thread in the floating-point settings every computation of the library runs
/// in: rounding to the nearest (halves to even), subnormal numbers kept (no flush to zero, no
/// denormals taken as zero), every exception masked, and on the x87 64-bit significands. The
/// caller's settings (and their pending exception flags) come back afterwards, also when Work
/// throws. For code beside the library whose results must be the same whatever settings its
/// caller left, such as reports drawn from a record and checks of a machine.
void InLibraryFloatSettings(const std::function<void()>& Work);

} // namespace Quenlor
