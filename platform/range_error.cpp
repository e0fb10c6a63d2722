// SPDX-License-Identifier: MIT
#include "platform/range_error.h"

#include "platform/standard_streams.h"

#include <array>
#include <cerrno>
#include <cstdio>

namespace platform {

void report_overflow(const char* function)
{
    // One insertion, so the report reaches standard error in one write.
    std::array<char, 64> line{};
    (void)std::snprintf(line.data(), line.size(), "\n%s: %s error\n", function, "OVERFLOW");
    standard_error() << line.data();
    errno = ERANGE;
}

} // namespace platform
