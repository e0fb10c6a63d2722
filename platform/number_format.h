// SPDX-License-Identifier: MIT
// The stream library's default output of a floating value.
#pragma once

#include <array>

namespace platform {

using FormattedNumber = std::array<char, 32>;

// Writes `value` as printf's "%.6g" does in the classic locale: six significant
// digits, trailing zeros dropped, exponent form with at least two exponent
// digits below 1e-4 and from 1e6 up; "inf" and "-inf"; a NaN of either sign as "nan".
void format_general(double value, FormattedNumber& text);

} // namespace platform
