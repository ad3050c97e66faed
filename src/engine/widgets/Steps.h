#pragma once
// Stepped values shared by the slider and the drag button: a grid of steps that starts at
// the range's minimum, snapped and clamped so that sums of a step such as 0.1 come out as
// the decimal the user sees (8.0, not 7.999999).

#include <string>

namespace pacelink::widgets {

// The number of decimals that a step needs, at most six (0.1 gives 1, 5 gives 0).
int decimalsOf(double step);
// The nearest grid value to `value`, clamped to [min, max] and rounded to `decimals`. A
// step that is not positive leaves the value unsnapped; a max below min is taken as min.
double snapToStep(double value, double min, double max, double step, int decimals);
// The value in fixed notation with that many decimals.
std::string formatDecimals(double value, int decimals);

}  // namespace pacelink::widgets
