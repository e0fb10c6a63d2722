// SPDX-License-Identifier: MIT
// Rounding an exact binary value to single or double precision, in integer
// arithmetic, so that the result does not depend on the processor's
// floating-point unit.
#pragma once

#include <cstdint>

namespace platform {

// value != 0
inline int bit_length(std::uint64_t value) { return 64 - __builtin_clzll(value); }

// significand · 2^exponent, plus a nonzero fraction of its last unit where
// `sticky`, rounded to nearest, ties to even, with gradual underflow and
// overflow to infinity. A zero significand gives +0.
double round_to_double(std::uint64_t significand, int exponent, bool sticky);
float round_to_float(std::uint64_t significand, int exponent, bool sticky);

} // namespace platform
