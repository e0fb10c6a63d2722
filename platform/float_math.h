// The arithmetic behind the distance, with every rounding fixed, so that each
// build gives the same bits whatever its processor does with excess precision
// or with `long double`.
#pragma once

#include "platform/stored.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace platform {

// a - b rounded once to single precision.
inline float single_difference(float a, float b) { return stored(a - b); }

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

// ---- The distance in double precision --------------------------------------
//
// For finite dx and dy the squares are exact doubles, and the distance could be
// (float)sqrt(dx² + dy²) with the sum and the root rounded to double. Two of
// those roundings can give other bits than the exact steps above:
//
// The sum. Rounding the exact sum S to 64 bits and then to 53 differs from
// rounding it once to 53 only where the first rounding lands on a point M
// halfway between two doubles while S != M: M has 54 bits, so rounding to 64
// bits cannot carry S across it, and everywhere else both give the double
// nearest S. From M the second rounding goes to the even one of the two
// doubles, so the results differ only where the once-rounded sum s is odd.
// Let u be the spacing of those two doubles; s odd is no power of two, so u
// is s's own ulp. The first rounding lands on M when |S - M| <= u·2^-12 (half
// a 64-bit ulp), and then u/2·(1 - 2^-11) <= |S - s| < u/2. Fast2Sum gives
// S - s exactly, so that band is a comparison of bits. (With x87 arithmetic
// at a 64-bit precision the stored sum is the twice-rounded one already, and
// either answer of the test is right.)
//
// The root. A point halfway between two floats has 25 bits and is a double,
// and rounding to double is monotone: the double root q never lies on the
// other side of such a point than the exact root. So (float)q differs from
// the exact root rounded once only when q is itself halfway between two
// floats, its low 29 significand bits 1 followed by 28 zeros; any other q,
// even one ulp away, rounds the right way. This needs only a monotone root
// that leaves doubles alone: the correctly rounded one, or an x87 root
// rounded to 64 bits and then stored.
//
// The exact steps take everything else: a zero or tiny sum (a root below
// 2^-126 rounds to fewer bits than 24), and infinite or NaN differences,
// whose squares write the range-error reports. A root that rounds beyond the
// largest float gives +inf either way.

namespace detail {

inline std::uint64_t bits_of(double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

constexpr std::uint64_t fraction_mask = (std::uint64_t{1} << 52) - 1;
constexpr std::uint64_t sign_mask = std::uint64_t{1} << 63;

// `sum` is a positive normal double and `error` the exact S - sum. True where
// the sum is odd and |error| lies within u/2·2^-11 of u/2, u the sum's ulp.
inline bool near_double_midpoint(double sum, double error)
{
    const std::uint64_t sum_bits = bits_of(sum);
    if ((sum_bits & 1) == 0) {
        return false;
    }
    // u/2 is 2^-53 of the sum's power of two: its exponent less 53, no fraction.
    const std::uint64_t half_ulp = (sum_bits & ~fraction_mask) - (std::uint64_t{53} << 52);
    // Positive doubles order as their bits, and 2^42 steps below 2^k (steps
    // of 2^(k-53)) is 2^k·(1 - 2^-11).
    const std::uint64_t magnitude = bits_of(error) & ~sign_mask;
    return half_ulp - magnitude <= std::uint64_t{1} << 42;
}

// True where a double lies exactly halfway between two normal floats.
inline bool on_float_midpoint(double value)
{
    constexpr std::uint64_t dropped = (std::uint64_t{1} << 29) - 1;
    return (bits_of(value) & dropped) == std::uint64_t{1} << 28;
}

} // namespace detail

// The distance for the differences dx and dy through double precision, where
// that gives the bits of the exact steps: true, with `distance` set. False
// where only the exact steps can tell.
inline bool double_precision_distance(float dx, float dy, float& distance)
{
    const double dx_squared = stored(static_cast<double>(dx) * dx); // exact
    const double dy_squared = stored(static_cast<double>(dy) * dy);
    const double sum = stored(dx_squared + dy_squared);
    // A root of at least 2^-126, a finite sum; false for NaN too.
    if (!(sum >= 0x1p-252 && sum <= std::numeric_limits<double>::max())) {
        return false;
    }
    // Fast2Sum: larger + smaller = sum + error exactly, as larger >= smaller.
    const double larger = std::max(dx_squared, dy_squared);
    const double smaller = std::min(dx_squared, dy_squared);
    const double error = stored(smaller - stored(sum - larger));
    if (detail::near_double_midpoint(sum, error)) {
        return false;
    }
    const double root = stored(std::sqrt(sum));
    if (detail::on_float_midpoint(root)) {
        return false;
    }
    distance = stored(static_cast<float>(root));
    return true;
}

} // namespace platform
