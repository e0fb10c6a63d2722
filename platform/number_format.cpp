// SPDX-License-Identifier: MIT
#include "platform/number_format.h"

#include <cmath>
#include <cstdio>

namespace platform {

void format_general(double value, FormattedNumber& text)
{
    if (std::isnan(value)) {
        // The sign of a NaN depends on the processor that made it; never show it.
        text = {'n', 'a', 'n'};
        return;
    }
    // The program never sets a locale, so this is the classic one.
    (void)std::snprintf(text.data(), text.size(), "%.6g", value);
}

} // namespace platform
