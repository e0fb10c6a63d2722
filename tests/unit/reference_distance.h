// SPDX-License-Identifier: MIT
// An independent reference, built on MPFR, for the distance between two
// points: each rounding done by MPFR itself. It shares no code with the
// program.
#pragma once

namespace distance_reference {

// The intermediate values of one distance computation.
struct Steps {
    float dx = 0.0F; // x1 - x2 rounded to single precision
    float dy = 0.0F; // y1 - y2 likewise
    // The exact dx² + dy² rounded to a 64-bit significand, then to double.
    double sum = 0.0;
    // The exact sum rounded to 64 bits lies halfway between two doubles.
    bool extended_sum_halfway = false;
    // For contrast: the exact sum rounded once, straight to double.
    double sum_rounded_once = 0.0;
    // sqrt(sum) rounded once to single precision: the distance.
    float distance = 0.0F;
    // sqrt(sum_rounded_once) rounded once to single precision.
    float distance_from_sum_rounded_once = 0.0F;
    // For contrast: (float)sqrt(dx² + dy²) in double arithmetic, the sum and
    // its root each rounded once to double, that root then to single.
    float distance_in_double = 0.0F;
};

// Differences in single precision (gradual underflow, overflow to ±inf,
// inf - inf of the same sign is NaN), squares exact (+inf for an infinity),
// sum as above, root rounded to single precision (subnormals, overflow to
// +inf). MPFR's exponent range is restored before returning. Not thread-safe.
Steps reference_steps(float x1, float y1, float x2, float y2);

// reference_steps(x1, y1, x2, y2).distance
float reference_point_distance(float x1, float y1, float x2, float y2);

} // namespace distance_reference
