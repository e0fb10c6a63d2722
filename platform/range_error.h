// SPDX-License-Identifier: MIT
// The mathematics library's report of a range error.
#pragma once

namespace platform {

// Writes "\n<function>: OVERFLOW error\n" to standard error and sets errno to ERANGE.
void report_overflow(const char* function);

} // namespace platform
