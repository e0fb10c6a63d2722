// SPDX-License-Identifier: MIT
#include "platform/number_extraction.h"

#include "platform/decimal_conversion.h"
#include "platform/text_stream.h"

#include <cstdint>

namespace platform {

namespace {

// Counts and exponents saturate far beyond anything that can be read, so that
// inputs of any length are handled in constant memory without overflow.
constexpr std::int64_t saturation = 1'000'000'000'000'000'000;

std::int64_t saturating_add(std::int64_t a, std::int64_t b)
{
    const std::int64_t sum = a + b; // both are within about ±saturation
    if (sum > saturation) {
        return saturation;
    }
    if (sum < -saturation) {
        return -saturation;
    }
    return sum;
}

bool is_digit(int c) { return c >= '0' && c <= '9'; }

bool is_space(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Accumulates the digits of the mantissa: the first 17 significant ones are
// kept, later ones only move the decimal point, as if they were zeros.
class MantissaDigits {
public:
    void integer_digit(int digit)
    {
        seen_ = true;
        if (kept_ < significant_digits_kept) {
            keep(digit);
        } else {
            shift_ = saturating_add(shift_, 1);
        }
    }

    void fraction_digit(int digit)
    {
        seen_ = true;
        if (kept_ < significant_digits_kept) {
            keep(digit);
            shift_ = saturating_add(shift_, -1);
        }
    }

    [[nodiscard]] bool seen() const { return seen_; }
    [[nodiscard]] std::uint64_t significand() const { return significand_; }
    [[nodiscard]] std::int64_t shift() const { return shift_; }

private:
    void keep(int digit)
    {
        if (kept_ == 0 && digit == 0) {
            return; // leading zeros are not significant
        }
        significand_ = significand_ * 10 + static_cast<std::uint64_t>(digit);
        ++kept_;
    }

    bool seen_ = false;
    int kept_ = 0;
    std::uint64_t significand_ = 0;
    std::int64_t shift_ = 0;
};

void skip_white_space(InputStream& in)
{
    while (is_space(in.peek())) {
        in.advance();
    }
}

// An optional sign; true for a minus.
bool read_sign(InputStream& in)
{
    const int c = in.peek();
    if (c == '+' || c == '-') {
        in.advance();
        return c == '-';
    }
    return false;
}

// Digits with an optional full stop before, between or after them.
MantissaDigits read_mantissa(InputStream& in)
{
    MantissaDigits mantissa;
    for (int c = in.peek(); is_digit(c); c = in.peek()) {
        mantissa.integer_digit(c - '0');
        in.advance();
    }
    if (in.peek() == '.') {
        in.advance();
        for (int c = in.peek(); is_digit(c); c = in.peek()) {
            mantissa.fraction_digit(c - '0');
            in.advance();
        }
    }
    return mantissa;
}

// What follows the exponent letter: an optional sign and digits. Returns
// false when there is no digit.
bool read_exponent(InputStream& in, std::int64_t& exponent)
{
    const bool negative = read_sign(in);
    const bool complete = is_digit(in.peek());
    std::int64_t magnitude = 0;
    for (int c = in.peek(); is_digit(c); c = in.peek()) {
        magnitude = magnitude <= saturation / 10 ? magnitude * 10 + (c - '0') : saturation;
        in.advance();
    }
    exponent = negative ? -magnitude : magnitude;
    return complete;
}

void note_end_of_input(InputStream& in)
{
    if (in.peek() == InputStream::end_of_input) {
        in.set_at_end();
    }
}

} // namespace

void extract_float(InputStream& in, float& value)
{
    if (!in.good()) {
        in.set_failed();
        return;
    }
    in.flush_tied();

    skip_white_space(in);
    if (in.peek() == InputStream::end_of_input) {
        in.set_failed();
        in.set_at_end();
        return;
    }

    DecimalNumber number;
    number.negative = read_sign(in);
    const MantissaDigits mantissa = read_mantissa(in);
    if (!mantissa.seen()) {
        value = 0.0F;
        in.set_failed();
        note_end_of_input(in);
        return;
    }

    std::int64_t exponent = 0;
    bool exponent_complete = true;
    if (in.peek() == 'e' || in.peek() == 'E') {
        in.advance();
        exponent_complete = read_exponent(in, exponent);
    }
    number.significand = mantissa.significand();
    number.exponent = saturating_add(mantissa.shift(), exponent);

    value = to_float(to_double(number));
    if (!exponent_complete) {
        in.set_failed();
    }
    note_end_of_input(in);
}

} // namespace platform
