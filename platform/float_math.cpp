#include "platform/float_math.h"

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

// value != 0
int leading_zeros(std::uint64_t value) { return __builtin_clzll(value); }

int bit_length(std::uint64_t value) { return 64 - leading_zeros(value); }

// Shifts the significand up until its top bit is bit 63.
Unpacked normalized(Unpacked value)
{
    const int shift = leading_zeros(value.significand);
    return {value.significand << shift, value.exponent - shift};
}

// Rounds `significand` (with `sticky` standing for any nonzero bits below it)
// to drop its low `dropped` bits, to nearest, ties to even. 0 < dropped < 64.
std::uint64_t round_off(std::uint64_t significand, int dropped, bool sticky)
{
    const std::uint64_t kept = significand >> dropped;
    const std::uint64_t rest = significand & ((std::uint64_t{1} << dropped) - 1);
    const std::uint64_t half = std::uint64_t{1} << (dropped - 1);
    const bool up = rest > half || (rest == half && (sticky || (kept & 1) != 0));
    return kept + (up ? 1 : 0);
}

double make_double(std::uint64_t significand, int exponent)
{
    // significand in [2^52, 2^53]; the caller's range keeps the result normal.
    if (significand == std::uint64_t{1} << 53) {
        significand >>= 1;
        ++exponent;
    }
    const std::uint64_t biased = static_cast<std::uint64_t>(exponent) + 52 + 1023;
    const std::uint64_t bits = (biased << 52) | (significand & ((std::uint64_t{1} << 52) - 1));
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

float make_float(std::uint64_t significand, int exponent)
{
    // significand · 2^exponent with significand <= 2^24, already rounded;
    // below 2^23 only where exponent is -149 (a subnormal value).
    if (significand == std::uint64_t{1} << 24) {
        significand >>= 1;
        ++exponent;
    }
    std::uint32_t bits = 0;
    if (significand < (std::uint64_t{1} << 23)) {
        bits = static_cast<std::uint32_t>(significand);
    } else if (exponent + 23 + 127 >= 255) {
        bits = 0x7f800000U; // rounds beyond the largest float
    } else {
        const auto biased = static_cast<std::uint32_t>(exponent + 23 + 127);
        bits = (biased << 23) | static_cast<std::uint32_t>(significand & 0x7fffff);
    }
    float value = 0.0F;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// floor(sqrt(value)) for value < 2^63, and whether the root is inexact.
std::uint64_t integer_sqrt(std::uint64_t value, bool& inexact)
{
    // The double estimate is off by at most a few units; exact integer
    // comparisons settle it on every processor.
    auto root = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(value)));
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

float single_difference(float a, float b) { return stored(a - b); }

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
    return make_double(round_off(hi, 11, false), exponent + 11);
}

float sqrt_to_single(double value)
{
    if (std::isnan(value)) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    if (std::isinf(value) || value == 0.0) {
        return stored(static_cast<float>(value));
    }
    if (value <= 0x1p-300) {
        return 0.0F; // the root is at most 2^-150, half the smallest float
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

    // Keep 24 bits, or fewer where the result is subnormal (lsb 2^-149).
    const int top = bit_length(root) - 1;
    int dropped = top - 23;
    if (root_exponent + dropped < -149) {
        dropped = -149 - root_exponent;
    }
    return make_float(round_off(root, dropped, inexact), root_exponent + dropped);
}

} // namespace platform
