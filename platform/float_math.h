// The arithmetic behind the distance, with every rounding fixed, so that each
// build gives the same bits whatever its processor does with excess precision
// or with `long double`.
#pragma once

namespace platform {

// a - b rounded once to single precision.
float single_difference(float a, float b);

// pow(d, 2.0) of the widened value: the exact square d·d (at most 48
// significant bits, so a double holds it), +0 for a zero of either sign, +inf
// for an infinity (reported as the library's range error), NaN for a NaN.
double pow_square(float d);

// a + b for two squares of single-precision values, rounded first to a 64-bit
// significand and then to double precision, ties to even both times, as a sum
// formed in the x87 extended format and stored as a double.
double sum_rounded_twice(double a, double b);

// The square root of a non-negative double, rounded once to single precision.
float sqrt_to_single(double value);

} // namespace platform
