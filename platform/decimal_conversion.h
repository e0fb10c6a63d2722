// SPDX-License-Identifier: MIT
// Decimal to binary conversion of an extracted number.
#pragma once

#include <cstdint>

namespace platform {

// The number's value is ±significand · 10^exponent, where `significand` holds
// at most the first 17 significant digits of what was typed.
struct DecimalNumber {
    bool negative = false;
    std::uint64_t significand = 0;
    std::int64_t exponent = 0;
};

constexpr int significant_digits_kept = 17;

// Rounded to nearest, ties to even. Beyond the double range: an infinity of the
// number's sign; below it: a zero of the number's sign.
double to_double(const DecimalNumber& number);

// Rounded to nearest, ties to even, with gradual underflow and overflow to
// infinity. The result is a true single-precision value even where the
// compiler would keep excess precision.
float to_float(double value);

} // namespace platform
