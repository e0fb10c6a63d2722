// SPDX-License-Identifier: MIT
// Rounding an exact binary value to single or double precision, in integer
// arithmetic, so that the result does not depend on the processor's
// floating-point unit.
#pragma once

#include <cstdint>

namespace platform {

// The number of significant bits of `value`, 0 for 0, found by halving. A
// count of leading zeros would be one instruction on most processors, but a
// call into the compiler's runtime library on riscv64 without the Zbb
// extension, which a dynamically linked program would then need.
inline int bit_length(std::uint64_t value)
{
    int length = 0;
    for (int half = 32; half > 0; half /= 2) {
        if ((value >> half) != 0) {
            value >>= half;
            length += half;
        }
    }
    return length + static_cast<int>(value);
}

// significand · 2^exponent, plus a nonzero fraction of its last unit where
// `sticky`, rounded to nearest, ties to even, with gradual underflow and
// overflow to infinity. A zero significand gives +0.
double round_to_double(std::uint64_t significand, int exponent, bool sticky);
float round_to_float(std::uint64_t significand, int exponent, bool sticky);

} // namespace platform
