// SPDX-License-Identifier: MIT
// Four arbitrary floats from the input's bytes: point_distance against the
// independent MPFR reference, bit for bit (any NaN for a NaN), and the
// range-error report on standard error with errno ERANGE exactly when a
// square is infinite.
//
// Besides libFuzzer's byte mutations, mutations that know the four floats:
// scaling all of them by a power of two keeps a hard case hard (the sum
// scales by a power of four) and carries it through the whole exponent range;
// steps of a few units in the last place, exchanges of the points or the axes
// and sign changes explore its neighbourhood.
#include "point_distance.h"

#include "bits.h"
#include "reference_distance.h"

#include <sanitizer/common_interface_defs.h>

#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr const char* overflow_report = "\r\npow: OVERFLOW error\r\n";

// Standard error goes to a pipe for the length of one call; a sanitizer's
// report goes to a copy of the real standard error, so that it is never lost
// in the pipe.
int g_real_stderr = -1;
int g_pipe_read = -1;
int g_pipe_write = -1;

std::string captured_call(float (&v)[4], float& distance, int& error_number)
{
    (void)std::fflush(stderr);
    (void)::dup2(g_pipe_write, STDERR_FILENO);
    errno = 0;
    distance = point_distance(v[0], v[1], v[2], v[3]);
    error_number = errno;
    (void)::dup2(g_real_stderr, STDERR_FILENO);

    std::string text;
    char buffer[256];
    ssize_t count = 0;
    while ((count = ::read(g_pipe_read, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(count));
    }
    return text;
}

bool same_result(float a, float b)
{
    return std::isnan(a) ? std::isnan(b) : bits::bits_of(a) == bits::bits_of(b);
}

void mutate_floats(float (&v)[4], unsigned seed)
{
    const unsigned which = (seed >> 4) % 4;
    switch ((seed >> 2) % 4) {
    case 0: { // all four scaled by 2^k, k in [-64, 64]
        const int k = static_cast<int>((seed >> 6) % 129) - 64;
        for (float& value : v) {
            value = std::ldexp(value, k);
        }
        break;
    }
    case 1: { // one value a few units in the last place up or down
        const std::uint32_t step = ((seed >> 6) % 16) + 1;
        const std::uint32_t raw = bits::bits_of(v[which]);
        v[which] = bits::float_from_bits((seed >> 10) % 2 == 0 ? raw + step : raw - step);
        break;
    }
    case 2: // the points or the axes exchanged
        if ((seed >> 6) % 2 == 0) {
            std::swap(v[0], v[2]);
            std::swap(v[1], v[3]);
        } else {
            std::swap(v[0], v[1]);
            std::swap(v[2], v[3]);
        }
        break;
    default: // one sign changed, or one value copied onto another
        if ((seed >> 6) % 2 == 0) {
            v[which] = -v[which];
        } else {
            v[(which + 1 + (seed >> 7) % 3) % 4] = v[which];
        }
        break;
    }
}

} // namespace

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t max_size, unsigned int seed)
{
    float v[4] = {};
    if (size < sizeof v || max_size < sizeof v || seed % 4 < 2) {
        return LLVMFuzzerMutate(data, size, max_size);
    }
    std::memcpy(v, data, sizeof v);
    mutate_floats(v, seed);
    std::memcpy(data, v, sizeof v);
    return sizeof v;
}

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    int ends[2];
    if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0 || (g_real_stderr = ::dup(STDERR_FILENO)) < 0) {
        std::perror("distance fuzzer set-up");
        std::abort();
    }
    g_pipe_read = ends[0];
    g_pipe_write = ends[1];
    __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(g_real_stderr)));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    float v[4] = {};
    if (size < sizeof v) {
        return 0;
    }
    std::memcpy(v, data, sizeof v);

    float distance = 0.0F;
    int error_number = 0;
    const std::string report = captured_call(v, distance, error_number);

    const auto steps = distance_reference::reference_steps(v[0], v[1], v[2], v[3]);
    const int reports = (std::isinf(steps.dx) ? 1 : 0) + (std::isinf(steps.dy) ? 1 : 0);
    std::string expected_report;
    for (int i = 0; i < reports; ++i) {
        expected_report += overflow_report;
    }

    if (!same_result(distance, steps.distance) || report != expected_report ||
        error_number != (reports > 0 ? ERANGE : 0)) {
        (void)std::fprintf(stderr,
                           "(%a, %a) - (%a, %a): distance %a, reference %a; "
                           "%zu bytes of report, %d expected; errno %d\n",
                           static_cast<double>(v[0]), static_cast<double>(v[1]),
                           static_cast<double>(v[2]), static_cast<double>(v[3]),
                           static_cast<double>(distance), static_cast<double>(steps.distance),
                           report.size(), reports, error_number);
        std::abort();
    }
    return 0;
}
