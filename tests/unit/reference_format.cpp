// SPDX-License-Identifier: MIT
#include "reference_format.h"

#include "mpfr_scope.h"

#include <mpfr.h>

#include <limits>

namespace format_reference {

// Holds `value` in a 53-bit MPFR number, which takes every finite double exactly, so the six-digit
// rounding happens once, inside MPFR's formatter.
std::string formatted_general(double value)
{
    mpfr_scope::Number number(std::numeric_limits<double>::digits);
    (void)mpfr_set_d(number.get(), value, MPFR_RNDN); // exact
    char text[64];
    (void)mpfr_snprintf(text, sizeof text, "%.6Rg", number.get());
    return text;
}

} // namespace format_reference
