// SPDX-License-Identifier: MIT
// Scoped MPFR state for the references: an exponent range and a number.
#pragma once

#include <mpfr.h>

namespace mpfr_scope {

// Sets MPFR's global exponent range for a scope, and puts the previous one back.
class ExponentRange {
public:
    ExponentRange(mpfr_exp_t emin, mpfr_exp_t emax)
        : saved_emin_(mpfr_get_emin()), saved_emax_(mpfr_get_emax())
    {
        (void)mpfr_set_emin(emin);
        (void)mpfr_set_emax(emax);
    }
    ExponentRange(const ExponentRange&) = delete;
    ExponentRange& operator=(const ExponentRange&) = delete;
    ~ExponentRange()
    {
        (void)mpfr_set_emin(saved_emin_);
        (void)mpfr_set_emax(saved_emax_);
    }

private:
    mpfr_exp_t saved_emin_;
    mpfr_exp_t saved_emax_;
};

class Number {
public:
    explicit Number(mpfr_prec_t precision) { mpfr_init2(value_, precision); }
    Number(const Number&) = delete;
    Number& operator=(const Number&) = delete;
    ~Number() { mpfr_clear(value_); }

    mpfr_ptr get() { return value_; }

private:
    mpfr_t value_;
};

} // namespace mpfr_scope
