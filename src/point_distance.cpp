// SPDX-License-Identifier: MIT
#include "point_distance.h"

#include "platform/float_math.h"

namespace {

// The squares exact, the sum rounded to a 64-bit significand and then to
// double, the root rounded once to single precision. Kept out of line, so
// that the double path needs no stack frame of its own.
[[gnu::noinline]] float distance_by_exact_steps(float dx, float dy)
{
    const double dx_squared = platform::pow_square(dx);
    const double dy_squared = platform::pow_square(dy);
    // Added with a 64-bit significand and then stored as a double: the two
    // roundings differ from one rounding to double in rare cases.
    const double sum_of_squares = platform::sum_rounded_twice(dx_squared, dy_squared);
    // One rounding from the exact root; rounding to double first would land
    // on a point halfway between two floats for some sums.
    return platform::sqrt_to_single(sum_of_squares);
}

} // namespace

float point_distance(float x1, float y1, float x2, float y2)
{
    const float dx = platform::single_difference(x1, x2);
    const float dy = platform::single_difference(y1, y2);
    // Double precision gives the same bits for all but a few inputs, and
    // knows which.
    float distance = 0.0F;
    if (platform::double_precision_distance(dx, dy, distance)) {
        return distance;
    }
    return distance_by_exact_steps(dx, dy);
}
