#include "point_distance.h"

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

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan_result = std::numeric_limits<float>::quiet_NaN();
constexpr float smallest_subnormal = std::numeric_limits<float>::denorm_min();
constexpr float largest_float = std::numeric_limits<float>::max();
constexpr const char* overflow_report = "\r\npow: OVERFLOW error\r\n";

std::uint32_t bits_of(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

std::uint64_t bits_of(double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float from_bits(std::uint32_t bits)
{
    float value = 0.0F;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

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

struct KnownCase {
    const char* what;
    float x1, y1, x2, y2;
    float expected; // compared bit for bit; NaN: any NaN
    int reports;    // range-error reports on standard error, each with errno ERANGE
};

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
    const KnownCase cases[] = {
        {"3-4-5 triangle", 0.0F, 0.0F, 3.0F, 4.0F, 5.0F, 0},
        {"unit diagonal: the float nearest sqrt 2", 0.0F, 0.0F, 1.0F, 1.0F, 1.41421354F, 0},
        {"equal points", 2.5F, -7.0F, 2.5F, -7.0F, 0.0F, 0},
        {"+0 against -0", 0.0F, 0.0F, -0.0F, -0.0F, 0.0F, 0},
        {"-0 against +0", -0.0F, -0.0F, 0.0F, 0.0F, 0.0F, 0},
        {"-0 against -0", -0.0F, -0.0F, -0.0F, -0.0F, 0.0F, 0},
        {"smallest subnormal apart on the abscissae", smallest_subnormal, 0.0F, 0.0F, 0.0F,
         smallest_subnormal, 0},
        {"smallest subnormal apart, negative difference", 0.0F, -0.0F, 0.0F, smallest_subnormal,
         smallest_subnormal, 0},
        {"two normal ordinates a subnormal apart", 0.0F, 0x1.000002p-126F, 0.0F, 0x1p-126F,
         smallest_subnormal, 0},
        {"3e38 and -3e38: the difference overflows, its square is infinite", 3e38F, 0.0F, -3e38F,
         0.0F, inf, 1},
        {"-3e38 and 3e38 on the ordinates", 1.0F, -3e38F, 1.0F, 3e38F, inf, 1},
        {"largest float minus -2^103 ties up to 2^128: infinite", largest_float, 0.0F, -0x1p+103F,
         0.0F, inf, 1},
        {"largest float minus -2^102 stays finite", largest_float, 0.0F, -0x1p+102F, 0.0F,
         largest_float, 0},
        {"the distance overflows, the squares do not", 0.0F, 0.0F, 3e38F, 3e38F, inf, 0},
        {"infinite abscissa against a finite one", inf, 1.0F, 5.0F, 2.0F, inf, 1},
        {"-inf ordinate against a finite one", 0.0F, -inf, 0.0F, 7.0F, inf, 1},
        {"opposite infinities", -inf, 2.0F, inf, 2.0F, inf, 1},
        {"an infinite difference on each axis: two reports", inf, inf, 0.0F, -inf, inf, 2},
        {"same-sign infinite abscissae: NaN, no report", inf, 1.0F, inf, 2.0F, nan_result, 0},
        {"same-sign infinite ordinates: NaN, no report", 0.0F, -inf, 3.0F, -inf, nan_result, 0},
        {"NaN square beside an infinite one: NaN, one report", inf, inf, inf, 0.0F, nan_result, 1},
        {"same-sign infinities on both axes", -inf, inf, -inf, inf, nan_result, 0},
    };
    for (const KnownCase& row : cases) {
        check_known_case(row);
    }
}

TEST(PointDistance, ResultBoundaries)
{
    const KnownCase cases[] = {
        {"the largest subnormal", 0x1.fffffcp-127F, 0.0F, 0.0F, 0.0F, 0x1.fffffcp-127F, 0},
        // 8388607^2 + 2896^2 < 8388607.5^2 <= 8388607^2 + 2897^2 (units of 2^-149)
        {"just below the midpoint: stays the largest subnormal", 0x1.fffffcp-127F, 0x1.6ap-138F,
         0.0F, 0.0F, 0x1.fffffcp-127F, 0},
        {"just above the midpoint: rounds up to 2^-126", 0x1.fffffcp-127F, 0x1.6a2p-138F, 0.0F,
         0.0F, 0x1p-126F, 0},
        {"subnormal 3-4-5", 0.0F, 0.0F, 0x1.8p-148F, -0x1p-147F, 0x1.4p-147F, 0},
        {"sqrt 2 times the smallest subnormal rounds down to it", smallest_subnormal,
         smallest_subnormal, 0.0F, 0.0F, smallest_subnormal, 0},
        {"sqrt 8 times the smallest subnormal rounds up to 3 of them", -0x1p-148F, 0x1p-148F, 0.0F,
         0.0F, 0x1.8p-148F, 0},
        {"rounds up to the next binade: 1", 0x1.fffffep-1F, 0x1p-12F, 0.0F, 0.0F, 1.0F, 0},
        {"stays below the next binade", 0x1.fffffep-1F, 0x1p-13F, 0.0F, 0.0F, 0x1.fffffep-1F, 0},
        {"rounds up to 2^100", 0.0F, 0.0F, 0x1p+88F, 0x1.fffffep+99F, 0x1p+100F, 0},
        {"the largest float", largest_float, 0x1p+115F, 0.0F, 0.0F, largest_float, 0},
        {"rounds beyond the largest float: +inf", largest_float, 0x1p+116F, 0.0F, 0.0F, inf, 0},
    };
    for (const KnownCase& row : cases) {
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

struct Inputs {
    float x1, y1, x2, y2;
};

// Inputs over all magnitudes, from a fixed seed so that a failure repeats.
class InputGenerator {
public:
    explicit InputGenerator(std::uint64_t seed) : random_(seed) {}

    Inputs next()
    {
        if (below(4) == 0) {
            // Abscissae and ordinates of related sizes: both squares count
            // in the sum, which then takes more than 64 bits to hold.
            const int biased = static_cast<int>(below(255));
            const int gap = static_cast<int>(below(48));
            const auto [x1, x2] = pair_at(biased);
            const auto [y1, y2] = pair_at(biased - gap < 1 ? 1 : biased - gap);
            return swap_axes(x1, y1, x2, y2);
        }
        const auto [x1, x2] = axis();
        const auto [y1, y2] = axis();
        return {x1, y1, x2, y2};
    }

private:
    std::uint32_t below(std::uint32_t bound)
    {
        return static_cast<std::uint32_t>(random_() % bound);
    }

    std::uint32_t sign() { return below(2) == 0 ? 0 : 0x80000000U; }

    // A random significand with biased exponent 0 (subnormal or zero) to 254.
    float with_exponent(int biased)
    {
        return from_bits(sign() | (static_cast<std::uint32_t>(biased) << 23) | below(1U << 23));
    }

    float any_bits() { return from_bits(static_cast<std::uint32_t>(random_() >> 32)); }

    float any_magnitude() { return with_exponent(static_cast<int>(below(255))); }

    float near_top() { return with_exponent(static_cast<int>(244 + below(11))); }

    // A value a few units in the last place away, or with its low bits
    // changed, or of opposite sign: the difference is tiny, or exact.
    float near(float value)
    {
        const std::uint32_t bits = bits_of(value);
        const std::uint32_t magnitude = bits & 0x7fffffffU;
        switch (below(4)) {
        case 0:
            return from_bits(bits ^ 0x80000000U);
        case 1:
            return from_bits(bits ^ below(1U << below(24)));
        default: {
            const std::uint32_t step = below(1U << below(20)) + 1;
            const std::uint32_t moved = magnitude + step < 0x7f800000U && below(2) == 0
                                            ? magnitude + step
                                        : magnitude >= step ? magnitude - step
                                                            : step - magnitude;
            return from_bits((bits & 0x80000000U) | moved);
        }
        }
    }

    float special()
    {
        static constexpr float values[] = {0.0F,
                                           -0.0F,
                                           inf,
                                           -inf,
                                           largest_float,
                                           -largest_float,
                                           smallest_subnormal,
                                           -smallest_subnormal,
                                           std::numeric_limits<float>::min(),
                                           1.0F};
        return values[below(sizeof values / sizeof values[0])];
    }

    std::pair<float, float> ordered(float a, float b)
    {
        return below(2) == 0 ? std::pair{a, b} : std::pair{b, a};
    }

    std::pair<float, float> pair_at(int biased)
    {
        const float a = with_exponent(biased);
        return ordered(a, below(2) == 0 ? near(a) : with_exponent(biased));
    }

    std::pair<float, float> axis()
    {
        switch (below(8)) {
        case 0:
            return {any_bits(), any_bits()};
        case 1:
        case 2:
            return {any_magnitude(), any_magnitude()};
        case 3:
        case 4: {
            const float a = any_magnitude();
            return ordered(a, near(a));
        }
        case 5:
            return {near_top(), near_top()};
        case 6:
            return ordered(special(), any_magnitude());
        default:
            return {special(), special()};
        }
    }

    Inputs swap_axes(float x1, float y1, float x2, float y2)
    {
        return below(2) == 0 ? Inputs{x1, y1, x2, y2} : Inputs{y1, x1, y2, x2};
    }

    std::mt19937_64 random_;
};

constexpr std::uint64_t sweep_seed = 0x5eed'd157'a9ce'0001U;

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

struct HardCase {
    float x1, y1, x2, y2;
};

// The exact sum of squares, rounded to 64 bits, is halfway between two
// doubles: the twice-rounded sum ties to even, the sum rounded once goes by
// the bits beyond, one double ulp away. In the rows that follow m names the
// point halfway between two floats; both sums lie within an ulp of m², one
// of them exactly m², so the two roots round to different floats.
TEST(PointDistance, SumRoundedTwiceHardCases)
{
    const HardCase distance_changes[] = {
        // ~2^-111 off the origin: ties down to even; rounded once: an ulp up, the float above
        {-0x1.8d6fa8p-112F, -0x1.bdffep-125F, -0x1p-110F, -0x1p-122F},
        // ~2^-51 from the origin: ties up to even; rounded once: an ulp down, the float below
        {0x1.0e416ap-61F, 0x1.c87cdep-51F, 0.0F, 0.0F},
        // ~2^-6 off the origin: ties down to even; rounded once: an ulp up, the float above
        {-0x1.fbe01p-8F, -0x1.100008p-20F, -0x1p-5F, -0x1p-17F},
        // ~2^24 from the origin: ties up to even; rounded once: an ulp down, the float below
        {-0x1.dc846cp+24F, 0x1.de416ap+14F, 0.0F, 0.0F},
        // ~2^44 off the origin: ties down to even; rounded once: an ulp up, the float above
        {-0x1.508008p+32F, -0x1.988ffcp+43F, -0x1p+34F, -0x1p+45F},
        // ~2^74 from the origin: ties up to even; rounded once: an ulp down, the float below
        {0x1.870274p+74F, 0x1.837d2cp+63F, 0.0F, 0.0F},
        // ~2^114 off the origin: ties down to even; rounded once: an ulp up, the float above
        {-0x1.4e641cp+113F, -0x1.28401p+102F, -0x1p+115F, -0x1p+104F},
        // ~2^124 from the origin: ties up to even; rounded once: an ulp down, the float below
        {-0x1.71be96p+114F, 0x1.dab0dap+124F, 0.0F, 0.0F},
    };
    // Only the sums differ: a tiny second square takes 1.5² (scaled in the
    // second row) to a tie, and both roots are far from any midpoint.
    const HardCase sum_only_changes[] = {
        {1.5F, 0x1.000002p-26F, 0.0F, 0.0F},
        {0.0F, 0.0F, 0x1.8p+90F, -0x1.00001p+64F},
    };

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
    for (const HardCase& row : distance_changes) {
        check(row, true);
    }
    for (const HardCase& row : sum_only_changes) {
        check(row, false);
    }
}

// The sum is one ulp below or above m², m halfway between two floats: its
// root rounded to double is m itself, which then ties to the even float,
// whereas the exact root lies on the other side of m.
TEST(PointDistance, RootRoundedOnceHardCases)
{
    const HardCase cases[] = {
        // (0, 0) - (66447676, 10747905): sum exactly m² + 1, the double path
        // gives 67311296, the exact root rounds up to 67311304
        {0.0F, 0.0F, 66447676.0F, 10747905.0F},
        // ~2^-109 from the origin: m² - ulp: double root m ties up, exact root rounds down
        {0x1.1a3d16p-109F, 0x1.7c23c2p-121F, 0.0F, 0.0F},
        // ~2^-49 off the origin: m² + ulp: double root m ties down, exact root rounds up
        {-0x1.0b28ap-62F, -0x1.d09ddp-50F, -0x1p-60F, -0x1p-48F},
        // ~2^-5 from the origin: exactly m² + ulp: double root m ties down, exact root rounds up
        {-0x1.fe0ccap-5F, 0x1.991004p-8F, 0.0F, 0.0F},
        // ~2^26 from the origin: m² - ulp: double root m ties up, exact root rounds down
        {0x1.50e046p+15F, 0x1.2788fcp+26F, 0.0F, 0.0F},
        // ~2^46 off the origin: m² + ulp: double root m ties down, exact root rounds up
        {-0x1.a32fap+45F, -0x1.da0cd8p+32F, -0x1p+47F, -0x1p+35F},
        // ~2^75 from the origin: exactly m² + ulp: double root m ties down, exact root rounds up
        {0x1.544582p+73F, 0x1.fadce2p+75F, 0.0F, 0.0F},
        // ~2^116 from the origin: m² - ulp: double root m ties up, exact root rounds down
        {-0x1.67ab68p+116F, 0x1.1bd76cp+106F, 0.0F, 0.0F},
        // ~2^126 off the origin: m² + ulp: double root m ties down, exact root rounds up
        {-0x1.82fc2cp+114F, -0x1.efa154p+125F, -0x1p+116F, -0x1p+127F},
    };
    for (const HardCase& row : cases) {
        SCOPED_TRACE(describe(row.x1, row.y1, row.x2, row.y2));
        const float dx = platform::stored(row.x1 - row.x2);
        const float dy = platform::stored(row.y1 - row.y2);
        const DoublePath double_path = unchecked_double_path(dx, dy);
        const double double_root = double_path.root;
        const float shortcut = double_path.distance;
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
        {"the root rounds beyond the largest float: +inf", 0.0F, 0.0F, largest_float, 0x1p+116F,
         false, false},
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
