// SPDX-License-Identifier: MIT
#include "platform/float_math.h"

#include "platform/binary_rounding.h"
#include "platform/range_error.h"
#include "platform/stored.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

namespace platform {

namespace {

// A positive finite value as significand · 2^exponent.
struct Unpacked {
    std::uint64_t significand;
    int exponent;
};

Unpacked unpack(double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const auto biased = static_cast<int>((bits >> 52) & 0x7ff);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased == 0) {
        return {fraction, -1074};
    }
    return {fraction | (std::uint64_t{1} << 52), biased - 1075};
}

// Shifts the significand up until its top bit is bit 63.
Unpacked normalized(Unpacked value)
{
    const int shift = 64 - bit_length(value.significand);
    return {value.significand << shift, value.exponent - shift};
}

// floor(sqrt(value)) for value < 2^63, and whether the root is inexact.
std::uint64_t integer_sqrt(std::uint64_t value, bool& inexact)
{
    // The double estimate is off by at most a few units; exact integer
    // comparisons settle it on every processor. It is made from the value's
    // two 32-bit halves and taken back through 32 bits (the root of a value
    // below 2^63 is below 2^32): a conversion between a double and a 64-bit
    // integer is a call into the compiler's runtime library on a 32-bit Arm.
    const double high = static_cast<std::uint32_t>(value >> 32);
    const double low = static_cast<std::uint32_t>(value);
    std::uint64_t root = static_cast<std::uint32_t>(square_root(high * 0x1p32 + low));
    while (root * root > value) {
        --root;
    }
    while ((root + 1) * (root + 1) <= value) {
        ++root;
    }
    inexact = root * root != value;
    return root;
}

} // namespace

double pow_square(float d)
{
    if (std::isinf(d)) {
        report_overflow("pow");
        return std::numeric_limits<double>::infinity();
    }
    const double wide = d;
    return stored(wide * wide);
}

double sum_rounded_twice(double a, double b)
{
    if (std::isnan(a) || std::isnan(b)) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (std::isinf(a) || std::isinf(b)) {
        return std::numeric_limits<double>::infinity();
    }
    if (a == 0.0 || b == 0.0) {
        return stored(a + b); // exact
    }

    // Squares of floats lie in [2^-298, 2^256): the sum is never subnormal and
    // never overflows. Exact sum as a 128-bit fixed-point value hi:lo, in
    // units of 2^larger.exponent, plus a sticky bit for what falls below lo.
    Unpacked larger = normalized(unpack(a));
    Unpacked smaller = normalized(unpack(b));
    if (smaller.exponent > larger.exponent) {
        std::swap(larger, smaller);
    }
    const int distance = larger.exponent - smaller.exponent;
    std::uint64_t hi = larger.significand;
    std::uint64_t lo = 0;
    bool sticky = false;
    if (distance == 0) {
        hi += smaller.significand; // may carry, see below
    } else if (distance < 64) {
        hi += smaller.significand >> distance;
        lo = smaller.significand << (64 - distance);
    } else if (distance < 128) {
        lo = smaller.significand >> (distance - 64);
        sticky = distance > 64 && (smaller.significand << (128 - distance)) != 0;
    } else {
        sticky = true;
    }
    int exponent = larger.exponent;
    const bool carried = hi < larger.significand;
    if (carried) {
        sticky = sticky || (lo & 1) != 0;
        lo = (lo >> 1) | (hi << 63);
        hi = (hi >> 1) | (std::uint64_t{1} << 63);
        ++exponent;
    }

    // First rounding: to the 64 bits of hi.
    const std::uint64_t half = std::uint64_t{1} << 63;
    const bool up = lo > half || (lo == half && (sticky || (hi & 1) != 0));
    if (up) {
        ++hi;
        if (hi == 0) {
            hi = half;
            ++exponent;
        }
    }
    // Second rounding: from 64 to 53 bits, the extended sum stored as a double.
    return round_to_double(hi, exponent, false);
}

float sqrt_to_single(double value)
{
    if (std::isnan(value)) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    if (std::isinf(value) || value == 0.0) {
        return stored(static_cast<float>(value));
    }

    // value = significand · 2^exponent. Widen the significand to 61 or 62 bits
    // with an even exponent: its integer root then has 31 or 32 bits, enough
    // for the 24 bits of a float, a rounding bit and more.
    Unpacked unpacked = unpack(value);
    const int shift = 61 - (bit_length(unpacked.significand) - 1);
    int exponent = unpacked.exponent - shift;
    std::uint64_t widened = unpacked.significand << shift;
    if ((exponent & 1) != 0) {
        widened <<= 1;
        --exponent;
    }
    bool inexact = false;
    const std::uint64_t root = integer_sqrt(widened, inexact);
    const int root_exponent = exponent / 2; // sqrt(value) = (root + fraction) · 2^root_exponent

    return round_to_float(root, root_exponent, inexact);
}

} // namespace platform
