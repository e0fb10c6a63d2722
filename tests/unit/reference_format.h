// SPDX-License-Identifier: MIT
// MPFR's own formatted output, as a reference for "%.6g".
#pragma once

#include <string>

namespace format_reference {

// `value` written by MPFR's "%.6Rg"; not for a NaN.
std::string formatted_general(double value);

} // namespace format_reference
