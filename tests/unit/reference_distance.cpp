// SPDX-License-Identifier: MIT
#include "reference_distance.h"

#include "mpfr_scope.h"

#include <mpfr.h>

namespace distance_reference {

namespace {

using mpfr_scope::ExponentRange;
using mpfr_scope::Number;

// In MPFR's convention a value is m·2^e with 1/2 <= m < 1: the smallest
// single-precision subnormal, 2^-149, has e = -148, and every finite float
// lies below 2^128, so e <= 128.
constexpr mpfr_exp_t single_emin = -148;
constexpr mpfr_exp_t single_emax = 128;

// `value` is a result rounded to 24 bits with an unbounded exponent, `ternary`
// the sign of its rounding error. Rounds it again as single precision does:
// beyond the largest float to infinity, below 2^-126 to fewer bits, without
// a second rounding error (MPFR takes the ternary value into account).
float to_single(mpfr_ptr value, int ternary)
{
    const ExponentRange single_range(single_emin, single_emax);
    ternary = mpfr_check_range(value, ternary, MPFR_RNDN);
    (void)mpfr_subnormalize(value, ternary, MPFR_RNDN);
    return mpfr_get_flt(value, MPFR_RNDN);
}

float single_difference(float a, float b)
{
    Number wide_a(24);
    Number wide_b(24);
    Number difference(24);
    (void)mpfr_set_flt(wide_a.get(), a, MPFR_RNDN);
    (void)mpfr_set_flt(wide_b.get(), b, MPFR_RNDN);
    const int ternary = mpfr_sub(difference.get(), wide_a.get(), wide_b.get(), MPFR_RNDN);
    return to_single(difference.get(), ternary);
}

float single_root(mpfr_ptr sum)
{
    Number root(24);
    const int ternary = mpfr_sqrt(root.get(), sum, MPFR_RNDN);
    return to_single(root.get(), ternary);
}

// d·d exactly: a 24-bit significand squared needs 48 bits. +inf for ±inf.
void square(mpfr_ptr result, float d)
{
    Number wide(24);
    (void)mpfr_set_flt(wide.get(), d, MPFR_RNDN);
    (void)mpfr_sqr(result, wide.get(), MPFR_RNDN);
}

} // namespace

Steps reference_steps(float x1, float y1, float x2, float y2)
{
    // Everything but the single-precision roundings runs in the widest range:
    // squares and sums of floats neither overflow nor underflow there.
    const ExponentRange wide_range(mpfr_get_emin_min(), mpfr_get_emax_max());

    Steps steps;
    steps.dx = single_difference(x1, x2);
    steps.dy = single_difference(y1, y2);

    Number dx_squared(48);
    Number dy_squared(48);
    square(dx_squared.get(), steps.dx);
    square(dy_squared.get(), steps.dy);

    Number extended_sum(64);
    Number sum(53);
    Number sum_rounded_once(53);
    (void)mpfr_add(extended_sum.get(), dx_squared.get(), dy_squared.get(), MPFR_RNDN);
    (void)mpfr_set(sum.get(), extended_sum.get(), MPFR_RNDN);
    (void)mpfr_add(sum_rounded_once.get(), dx_squared.get(), dy_squared.get(), MPFR_RNDN);
    // A value with exactly 54 significant bits lies halfway between two doubles.
    steps.extended_sum_halfway =
        mpfr_regular_p(extended_sum.get()) != 0 && mpfr_min_prec(extended_sum.get()) == 54;
    // Sums of squares of floats lie in the normal double range: exact.
    steps.sum = mpfr_get_d(sum.get(), MPFR_RNDN);
    steps.sum_rounded_once = mpfr_get_d(sum_rounded_once.get(), MPFR_RNDN);

    steps.distance = single_root(sum.get());
    steps.distance_from_sum_rounded_once = single_root(sum_rounded_once.get());

    Number double_root(53);
    Number single(24);
    (void)mpfr_sqrt(double_root.get(), sum_rounded_once.get(), MPFR_RNDN);
    const int ternary = mpfr_set(single.get(), double_root.get(), MPFR_RNDN);
    steps.distance_in_double = to_single(single.get(), ternary);
    return steps;
}

float reference_point_distance(float x1, float y1, float x2, float y2)
{
    return reference_steps(x1, y1, x2, y2).distance;
}

} // namespace distance_reference
