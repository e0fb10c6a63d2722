// SPDX-License-Identifier: MIT
// Distance cases shared by the unit tests and the reference vectors: tables
// of edge and hard cases, and a generator of inputs over all magnitudes.
#pragma once

#include "bits.h"

#include <cstdint>
#include <limits>
#include <random>
#include <utility>

namespace distance_cases {

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan_result = std::numeric_limits<float>::quiet_NaN();
constexpr float smallest_subnormal = std::numeric_limits<float>::denorm_min();
constexpr float largest_float = std::numeric_limits<float>::max();

using bits::bits_of;

inline float from_bits(std::uint32_t value) { return bits::float_from_bits(value); }

struct KnownCase {
    const char* what;
    float x1, y1, x2, y2;
    float expected; // compared bit for bit; NaN: any NaN
    int reports;    // range-error reports on standard error, each with errno ERANGE
};

// Zeros, subnormals, infinities, overflowing differences and distances.
inline const KnownCase edge_cases[] = {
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
    {"3e38 and -3e38: the difference overflows, its square is infinite", 3e38F, 0.0F, -3e38F, 0.0F,
     inf, 1},
    {"-3e38 and 3e38 on the ordinates", 1.0F, -3e38F, 1.0F, 3e38F, inf, 1},
    {"largest float minus -2^103 ties up to 2^128: infinite", largest_float, 0.0F, -0x1p+103F, 0.0F,
     inf, 1},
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

// Results at the edges of the subnormal range, of a binade and of the float range.
inline const KnownCase result_boundaries[] = {
    {"the largest subnormal", 0x1.fffffcp-127F, 0.0F, 0.0F, 0.0F, 0x1.fffffcp-127F, 0},
    // 8388607^2 + 2896^2 < 8388607.5^2 <= 8388607^2 + 2897^2 (units of 2^-149)
    {"just below the midpoint: stays the largest subnormal", 0x1.fffffcp-127F, 0x1.6ap-138F, 0.0F,
     0.0F, 0x1.fffffcp-127F, 0},
    {"just above the midpoint: rounds up to 2^-126", 0x1.fffffcp-127F, 0x1.6a2p-138F, 0.0F, 0.0F,
     0x1p-126F, 0},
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

struct HardCase {
    float x1, y1, x2, y2;
};

// The exact sum of squares, rounded to 64 bits, is halfway between two
// doubles: the twice-rounded sum ties to even, the sum rounded once goes by
// the bits beyond, one double ulp away. In the rows that follow m names the
// point halfway between two floats; both sums lie within an ulp of m², one
// of them exactly m², so the two roots round to different floats.
inline const HardCase sum_rounded_twice_changes_distance[] = {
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
inline const HardCase sum_rounded_twice_changes_sum_only[] = {
    {1.5F, 0x1.000002p-26F, 0.0F, 0.0F},
    {0.0F, 0.0F, 0x1.8p+90F, -0x1.00001p+64F},
};

// The sum is one ulp below or above m², m halfway between two floats: its
// root rounded to double is m itself, which then ties to the even float,
// whereas the exact root lies on the other side of m.
inline const HardCase root_rounded_once_cases[] = {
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

} // namespace distance_cases
