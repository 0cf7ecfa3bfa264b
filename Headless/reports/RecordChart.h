#pragma once

#include <Quenlor/Record.h>

#include <span>
#include <string>

// The picture of an evolution's record, beside the study's histogram.
namespace Headless::Reports {

// An SVG line chart of the best, mean and worst score against the generation. A value that is
// not finite breaks its line; a record of more than 1000 generations is drawn from every k-th
// line (the last one always), so that the picture stays small. The y axis holds best and mean
// and as much of the worst as leaves them half its height; a worst score beyond it is drawn on
// its edge, and the legend says "worst clipped". The same record gives the same bytes whatever
// floating-point settings the caller has.
std::string RecordChartSvg(std::span<const Quenlor::TGenerationRecord> Record);

} // namespace Headless::Reports
