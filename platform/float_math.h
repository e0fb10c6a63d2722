// SPDX-License-Identifier: MIT
// The arithmetic behind the distance, with every rounding fixed, so that each
// build gives the same bits whatever its processor does with excess precision
// or with `long double`.
#pragma once

#include "platform/stored.h"

#include <cstdint>
#include <cstring>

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

// The square root rounded to double, as IEEE 754 has it and the processor's
// instruction gives it. The builtin, compiled with -fno-math-errno
// (CMakeLists.txt), is that instruction at every optimisation level: the
// mathematics library's sqrt would be called only to set errno for a negative
// value, which the program never has.
inline double square_root(double value) { return __builtin_sqrt(value); }

// ---- The distance in double precision --------------------------------------
//
// For finite dx and dy the squares are exact doubles, and the distance could
// be (float)q, q = sqrt(s) rounded to double, s = dx² + dy² rounded once to
// double. This gives the exact steps' float unless q lies within one ulp of
// a point halfway between two floats: s and the exact steps' twice-rounded
// sum t are equal or neighbours, so q is within 1.21 ulps of sqrt t (0.71
// from the sums, half an ulp from q's own rounding). A halfway point has 25
// bits, so it is a double; if none lies within one ulp of q, none is nearer
// than 2 ulps, and sqrt t rounds to the same float as q. This holds too
// with x87 arithmetic, where the root is rounded to 64 bits before it is
// stored (2^-12 ulp more) or the sum is rounded twice (then s = t).
//
// proofs/double_path.g proves this with Gappa (scripts/prove runs it) for
// every finite dx and dy whose q the test below accepts; proofs/README.md
// walks through the proof.
//
// The exact steps take everything else: a root below 2^-126, which rounds to
// fewer bits than 24 (a zero sum too), and infinite or NaN differences, whose
// squares write the range-error reports. A root that rounds beyond the
// largest float gives +inf either way.

namespace detail {

inline std::uint64_t bits_of(double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The sign and biased exponent, the top 12 bits, of 2^-126 and of +inf.
// Positive doubles order as their bits, and both bounds are powers of two, so
// those fields alone place a double between them.
constexpr std::uint32_t smallest_normal_float_exponent = 0x381;
constexpr std::uint32_t infinity_exponent = 0x7ff;

// True for a double at least 2^-126 and finite; false for zero and NaN. A
// shift and 32-bit constants, no 64-bit one to load.
inline bool at_least_normal_float(std::uint64_t bits)
{
    const auto sign_and_exponent = static_cast<std::uint32_t>(bits >> 52);
    return sign_and_exponent - smallest_normal_float_exponent <
           infinity_exponent - smallest_normal_float_exponent;
}

// True where a double of at least 2^-126 lies within one ulp of a point
// halfway between two floats: its 29 bits below those of a float are
// 1 followed by 28 zeros, give or take one.
inline bool near_float_midpoint(std::uint64_t bits)
{
    constexpr std::uint64_t dropped = (std::uint64_t{1} << 29) - 1;
    constexpr std::uint64_t halfway = std::uint64_t{1} << 28;
    return (bits & dropped) - (halfway - 1) <= 2;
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
    const double root = stored(square_root(sum));
    const std::uint64_t root_bits = detail::bits_of(root);
    if (!detail::at_least_normal_float(root_bits) || detail::near_float_midpoint(root_bits)) {
        return false;
    }
    distance = stored(static_cast<float>(root));
    return true;
}

} // namespace platform
