// SPDX-License-Identifier: MIT
#include "point_distance.h"

#include "distance_cases.h"
#include "platform/float_math.h"
#include "platform/stored.h"
#include "reference_distance.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>

#include <unistd.h>

namespace {

using distance_reference::reference_point_distance;
using distance_reference::reference_steps;

using distance_cases::bits_of;
using distance_cases::from_bits;
using distance_cases::HardCase;
using distance_cases::inf;
using distance_cases::InputGenerator;
using distance_cases::Inputs;
using distance_cases::KnownCase;
using distance_cases::smallest_subnormal;
using distance_cases::sweep_seed;

constexpr const char* overflow_report = "\r\npow: OVERFLOW error\r\n";

std::string hex(float value)
{
    char text[48];
    (void)std::snprintf(text, sizeof text, "%a [%08" PRIx32 "]", static_cast<double>(value),
                        bits_of(value));
    return text;
}

std::string describe(float x1, float y1, float x2, float y2)
{
    char text[160];
    (void)std::snprintf(text, sizeof text, "(%a, %a) - (%a, %a)", static_cast<double>(x1),
                        static_cast<double>(y1), static_cast<double>(x2), static_cast<double>(y2));
    return text;
}

// The same bits, or NaN both (a NaN's sign and payload carry no meaning).
bool same_result(float a, float b)
{
    return std::isnan(a) ? std::isnan(b) : bits_of(a) == bits_of(b);
}

testing::AssertionResult matches_reference(float x1, float y1, float x2, float y2)
{
    const float actual = point_distance(x1, y1, x2, y2);
    const float expected = reference_point_distance(x1, y1, x2, y2);
    if (same_result(actual, expected)) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << describe(x1, y1, x2, y2) << ": point_distance gives "
                                       << hex(actual) << ", the reference " << hex(expected);
}

// (float)sqrt((double)dx² + (double)dy²) without the checks that send
// inputs to the exact steps: each rounding forced, as on any processor.
struct DoublePath {
    double sum;
    double root;
    float distance;
};

DoublePath unchecked_double_path(float dx, float dy)
{
    const double sum =
        platform::stored(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
    const double root = platform::stored(std::sqrt(sum));
    return {sum, root, platform::stored(static_cast<float>(root))};
}

// Whether point_distance leaves these differences to the exact steps.
bool left_to_exact_steps(float dx, float dy)
{
    float distance = 0.0F;
    return !platform::double_precision_distance(dx, dy, distance);
}

// Points file descriptor 2 at a temporary file, or at /dev/null, until
// finish(): the range-error report is written straight to the descriptor.
class StderrRedirect {
public:
    enum class Mode { capture, discard };

    explicit StderrRedirect(Mode mode)
        : file_(mode == Mode::capture ? std::tmpfile() : std::fopen("/dev/null", "w")),
          saved_(::dup(STDERR_FILENO))
    {
        if (file_ == nullptr || saved_ < 0 || ::dup2(fileno(file_), STDERR_FILENO) < 0) {
            ADD_FAILURE() << "cannot redirect standard error";
        }
    }
    StderrRedirect(const StderrRedirect&) = delete;
    StderrRedirect& operator=(const StderrRedirect&) = delete;
    ~StderrRedirect() { (void)finish(); }

    // Restores standard error; returns what was written to it (capture mode).
    std::string finish()
    {
        std::string text;
        if (saved_ >= 0) {
            (void)::dup2(saved_, STDERR_FILENO);
            (void)::close(saved_);
            saved_ = -1;
        }
        if (file_ != nullptr) {
            const int descriptor = fileno(file_);
            if (::lseek(descriptor, 0, SEEK_SET) == 0) {
                char buffer[256];
                ssize_t count = 0;
                while ((count = ::read(descriptor, buffer, sizeof buffer)) > 0) {
                    text.append(buffer, static_cast<std::size_t>(count));
                }
            }
            (void)std::fclose(file_);
            file_ = nullptr;
        }
        return text;
    }

private:
    std::FILE* file_;
    int saved_;
};

std::string repeated(const char* text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i) {
        result += text;
    }
    return result;
}

void check_known_case(const KnownCase& row)
{
    SCOPED_TRACE(std::string(row.what) + ": " + describe(row.x1, row.y1, row.x2, row.y2));
    StderrRedirect stderr_redirect(StderrRedirect::Mode::capture);
    errno = 0;
    const float actual = point_distance(row.x1, row.y1, row.x2, row.y2);
    const int error_number = errno;
    const std::string report = stderr_redirect.finish();

    EXPECT_TRUE(same_result(actual, row.expected))
        << "gives " << hex(actual) << ", expected " << hex(row.expected);
    EXPECT_EQ(report, repeated(overflow_report, row.reports));
    EXPECT_EQ(error_number, row.reports > 0 ? ERANGE : 0);
    StderrRedirect quiet(StderrRedirect::Mode::discard);
    EXPECT_TRUE(matches_reference(row.x1, row.y1, row.x2, row.y2));
}

TEST(PointDistance, EdgeCases)
{
    for (const KnownCase& row : distance_cases::edge_cases) {
        check_known_case(row);
    }
}

TEST(PointDistance, ResultBoundaries)
{
    for (const KnownCase& row : distance_cases::result_boundaries) {
        check_known_case(row);
    }
}

// The reference shares MPFR's global exponent range with the other references
// in this program: it neither depends on the range it finds nor changes it.
TEST(DistanceReference, LeavesExponentRangeAsFound)
{
    const mpfr_exp_t emin = mpfr_get_emin();
    const mpfr_exp_t emax = mpfr_get_emax();
    ASSERT_EQ(mpfr_set_emin(-100), 0);
    ASSERT_EQ(mpfr_set_emax(100), 0);
    // A subnormal difference, a 2^-298 square, a root overflowing binary32.
    EXPECT_EQ(bits_of(reference_point_distance(smallest_subnormal, 0.0F, 0.0F, 0.0F)), 1U);
    EXPECT_EQ(bits_of(reference_point_distance(0.0F, 0.0F, 3e38F, 3e38F)), bits_of(inf));
    EXPECT_EQ(mpfr_get_emin(), -100);
    EXPECT_EQ(mpfr_get_emax(), 100);
    (void)mpfr_set_emin(emin);
    (void)mpfr_set_emax(emax);
}

// POINT_DISTANCE_LONG_SWEEP=N runs N inputs instead of the default count.
std::uint64_t sweep_length(std::uint64_t default_length)
{
    const char* setting = std::getenv("POINT_DISTANCE_LONG_SWEEP");
    if (setting == nullptr || *setting == '\0') {
        return default_length;
    }
    const std::uint64_t length = std::strtoull(setting, nullptr, 10);
    return length > 0 ? length : default_length;
}

TEST(PointDistance, MatchesReferenceOnSweep)
{
    const std::uint64_t length = sweep_length(1'000'000);
    StderrRedirect quiet(StderrRedirect::Mode::discard);
    InputGenerator inputs(sweep_seed);
    int mismatches = 0;
    for (std::uint64_t i = 0; i < length && mismatches < 20; ++i) {
        const Inputs in = inputs.next();
        const testing::AssertionResult match = matches_reference(in.x1, in.y1, in.x2, in.y2);
        if (!match) {
            ++mismatches;
            ADD_FAILURE() << "input " << i << ": " << match.message();
        }
    }
}

// Each dx of a few binades, with dy of related and of much smaller sizes, as
// point_distance computes it (mostly in double precision) against the exact
// steps alone. By default every 128th dx; POINT_DISTANCE_WHOLE_BINADES=1 takes
// them all (some 10^8 inputs, not for CI).
TEST(PointDistance, DoublePathOnWholeBinades)
{
    const char* setting = std::getenv("POINT_DISTANCE_WHOLE_BINADES");
    const std::uint32_t stride = setting != nullptr && *setting == '1' ? 1 : 128;
    // Biased exponents: 2^-126, 2^-60, 1, 2^23 (integers), 2^100, 2^127.
    const std::uint32_t binades[] = {1, 67, 127, 150, 227, 254};
    std::mt19937_64 random(sweep_seed + 2);
    std::uint64_t inputs = 0;
    std::uint64_t exact_steps = 0;
    std::uint64_t sums_differ = 0; // the double sum is not the twice-rounded one
    int mismatches = 0;
    for (const std::uint32_t binade : binades) {
        for (std::uint32_t fraction = 0; fraction < (1U << 23) && mismatches < 20;
             fraction += stride) {
            const float dx = from_bits(binade << 23 | fraction);
            for (int i = 0; i < 4; ++i) {
                // 0 to 40 binades below dx: both squares count, or the
                // smaller one only in the bits below the double sum.
                const auto gap = static_cast<std::uint32_t>(random() % 41);
                const std::uint32_t dy_binade = binade > gap ? binade - gap : 0;
                const float dy = from_bits((dy_binade << 23) |
                                           static_cast<std::uint32_t>(random() % (1U << 23)));
                const float expected = platform::sqrt_to_single(platform::sum_rounded_twice(
                    platform::pow_square(dx), platform::pow_square(dy)));
                const float actual = point_distance(dx, dy, 0.0F, 0.0F);
                ++inputs;
                exact_steps += left_to_exact_steps(dx, dy) ? 1 : 0;
                const double dx_squared = static_cast<double>(dx) * dx; // exact
                const double dy_squared = static_cast<double>(dy) * dy;
                sums_differ += bits_of(platform::sum_rounded_twice(dx_squared, dy_squared)) !=
                                       bits_of(unchecked_double_path(dx, dy).sum)
                                   ? 1
                                   : 0;
                if (!same_result(actual, expected)) {
                    ++mismatches;
                    ADD_FAILURE() << describe(dx, dy, 0.0F, 0.0F) << ": point_distance gives "
                                  << hex(actual) << ", the exact steps " << hex(expected);
                }
            }
        }
    }
    std::printf("%" PRIu64 " inputs, %" PRIu64 " with another double sum, %" PRIu64
                " left to the exact steps\n",
                inputs, sums_differ, exact_steps);
}

TEST(PointDistance, SymmetricInPointsAndAxes)
{
    StderrRedirect quiet(StderrRedirect::Mode::discard);
    InputGenerator inputs(sweep_seed + 1);
    int mismatches = 0;
    for (int i = 0; i < 200'000 && mismatches < 20; ++i) {
        const Inputs in = inputs.next();
        const float distance = point_distance(in.x1, in.y1, in.x2, in.y2);
        const float variants[] = {
            point_distance(in.x2, in.y2, in.x1, in.y1), // points exchanged
            point_distance(in.y1, in.x1, in.y2, in.x2), // axes exchanged
            point_distance(in.y2, in.x2, in.y1, in.x1), // both
        };
        for (const float variant : variants) {
            if (!same_result(variant, distance)) {
                ++mismatches;
                ADD_FAILURE() << describe(in.x1, in.y1, in.x2, in.y2) << " gives " << hex(distance)
                              << ", a variant " << hex(variant);
            }
        }
    }
}

// Inputs whose sum of squares, rounded to 64 bits, is halfway between two
// doubles: the sum rounded once to double is another double.
TEST(PointDistance, SumRoundedTwiceHardCases)
{
    const auto check = [](const HardCase& row, bool distance_differs) {
        SCOPED_TRACE(describe(row.x1, row.y1, row.x2, row.y2));
        const auto steps = reference_steps(row.x1, row.y1, row.x2, row.y2);
        EXPECT_TRUE(steps.extended_sum_halfway);
        EXPECT_NE(bits_of(steps.sum), bits_of(steps.sum_rounded_once));
        EXPECT_EQ(bits_of(steps.distance) != bits_of(steps.distance_from_sum_rounded_once),
                  distance_differs)
            << hex(steps.distance) << " from the sum, " << hex(steps.distance_from_sum_rounded_once)
            << " from the sum rounded once";
        const double dx_squared = static_cast<double>(steps.dx) * steps.dx; // exact
        const double dy_squared = static_cast<double>(steps.dy) * steps.dy;
        EXPECT_EQ(bits_of(platform::sum_rounded_twice(dx_squared, dy_squared)), bits_of(steps.sum));
        // The roots of the two sums lie on either side of a point halfway
        // between two floats, or both far from any.
        EXPECT_EQ(left_to_exact_steps(steps.dx, steps.dy), distance_differs);
        EXPECT_TRUE(matches_reference(row.x1, row.y1, row.x2, row.y2));
    };
    for (const HardCase& row : distance_cases::sum_rounded_twice_changes_distance) {
        check(row, true);
    }
    for (const HardCase& row : distance_cases::sum_rounded_twice_changes_sum_only) {
        check(row, false);
    }
}

// sqrt(value) rounded once to double precision.
double root_rounded_to_double(double value)
{
    mpfr_t number;
    mpfr_init2(number, std::numeric_limits<double>::digits);
    (void)mpfr_set_d(number, value, MPFR_RNDN);
    (void)mpfr_sqrt(number, number, MPFR_RNDN);
    const double root = mpfr_get_d(number, MPFR_RNDN);
    mpfr_clear(number);
    return root;
}

// Inputs whose root rounded to double lands halfway between two floats and
// ties the wrong way.
TEST(PointDistance, RootRoundedOnceHardCases)
{
    for (const HardCase& row : distance_cases::root_rounded_once_cases) {
        SCOPED_TRACE(describe(row.x1, row.y1, row.x2, row.y2));
        const float dx = platform::stored(row.x1 - row.x2);
        const float dy = platform::stored(row.y1 - row.y2);
        // The shortcut is taken by MPFR: with x87 arithmetic the processor's
        // own double sum and root round twice.
        const double sum = reference_steps(row.x1, row.y1, row.x2, row.y2).sum;
        const double double_root = root_rounded_to_double(sum);
        const float shortcut = platform::stored(static_cast<float>(double_root));
        const float distance = point_distance(row.x1, row.y1, row.x2, row.y2);

        EXPECT_NE(bits_of(shortcut), bits_of(distance))
            << "both give " << hex(distance) << "; the double root is " << double_root;
        // Neighbours, with the double root exactly halfway between them.
        EXPECT_EQ(std::nextafter(shortcut, distance), distance);
        EXPECT_EQ(double_root, (static_cast<double>(shortcut) + static_cast<double>(distance)) / 2);
        EXPECT_TRUE(left_to_exact_steps(dx, dy));
        EXPECT_TRUE(matches_reference(row.x1, row.y1, row.x2, row.y2));
    }
}

// Where point_distance takes the double path and where it leaves the input to
// the exact steps: on the double root's distance from a point halfway between
// two floats, and on the range of the root. In every row the double path
// gives the right distance; the hard cases above are where it would not.
// tests/tools/distance_hard_cases.py limits finds the first rows.
TEST(PointDistance, DoublePathLimits)
{
    struct Row {
        const char* what;
        float x1, y1, x2, y2;
        bool sum_differs; // rounded once to double, the sum is another double
        bool exact_steps; // left to the exact steps
    };
    const Row rows[] = {
        {"the sum rounded once is an ulp off (the 64-bit sum ties to a point halfway between "
         "two doubles), its root far from halfway points",
         80.0F, 0x1.004p-16F, 0.0F, 0.0F, true, false},
        {"root exactly halfway between two floats (19415785): it ties to even either way", 0.0F,
         0.0F, 0x1.2d64d2p+23F, 0x1.fe246p+23F, false, true},
        {"double root 2 ulp below a point halfway between two floats", 0x1.d7c3bap+23F,
         0x1.0f9cf4p+17F, 0.0F, 0.0F, false, false},
        {"double root 1 ulp below a point halfway between two floats", 0x1.34e656p+23F,
         0x1.2a4454p+13F, 0.0F, 0.0F, false, true},
        {"double root 1 ulp above a point halfway between two floats", 0x1.f3cf2cp+23F,
         -0x1.abff72p+16F, 0.0F, 0.0F, false, true},
        {"double root 2 ulp above a point halfway between two floats", -0x1.8c0ab2p+23F,
         0x1.2b2cc8p+15F, 0.0F, 0.0F, false, false},
        {"sum 2^-252: the smallest whose root is a normal float", 0x1p-126F, 0.0F, 0.0F, 0.0F,
         false, false},
        {"sum 2^-254: the root, 2^-127, is subnormal", 0x1p-127F, 0.0F, 0.0F, 0.0F, false, true},
        {"zero sum", 1.0F, 2.0F, 1.0F, 2.0F, false, true},
        {"the root rounds beyond the largest float: +inf", 0.0F, 0.0F,
         distance_cases::largest_float, 0x1p+116F, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.what) + ": " + describe(row.x1, row.y1, row.x2, row.y2));
        const auto steps = reference_steps(row.x1, row.y1, row.x2, row.y2);
        EXPECT_EQ(bits_of(steps.sum_rounded_once) != bits_of(steps.sum), row.sum_differs);
        EXPECT_EQ(bits_of(steps.distance_in_double), bits_of(steps.distance));
        EXPECT_EQ(left_to_exact_steps(steps.dx, steps.dy), row.exact_steps);
        EXPECT_TRUE(matches_reference(row.x1, row.y1, row.x2, row.y2));
    }
}

} // namespace
