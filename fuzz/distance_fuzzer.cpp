// Four arbitrary floats from the input's bytes: point_distance against the
// independent MPFR reference, bit for bit (any NaN for a NaN), and the
// range-error report on standard error with errno ERANGE exactly when a
// square is infinite.
#include "point_distance.h"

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
    std::uint32_t a_bits = 0;
    std::uint32_t b_bits = 0;
    std::memcpy(&a_bits, &a, sizeof a_bits);
    std::memcpy(&b_bits, &b, sizeof b_bits);
    return std::isnan(a) ? std::isnan(b) : a_bits == b_bits;
}

} // namespace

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
