// SPDX-License-Identifier: MIT
#include "reference_decimal.h"

#include "mpfr_scope.h"

#include <mpfr.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

namespace decimal_reference {

namespace {

using mpfr_scope::ExponentRange;
using mpfr_scope::Number;

// A decimal in the form ±0.<digits> · 10^exponent, with no leading zero in
// `digits`; no digits at all means a zero.
struct Decimal {
    bool negative = false;
    std::string digits;
    std::int64_t exponent = 0;
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

[[noreturn]] void reject(std::string_view text)
{
    throw std::invalid_argument("not a number text: \"" + std::string(text) + "\"");
}

// Reads `text`, keeping at most `max_digits` significant digits; the digits
// dropped still count for the position of the decimal point.
Decimal parse(std::string_view text, std::size_t max_digits)
{
    Decimal number;
    std::size_t i = 0;
    const std::size_t n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        number.negative = text[i] == '-';
        ++i;
    }
    bool any_digit = false;
    for (; i < n && is_digit(text[i]); ++i) {
        any_digit = true;
        if (text[i] != '0' || !number.digits.empty() || number.exponent > 0) {
            ++number.exponent; // one more integer digit from the first significant one on
            if (number.digits.size() < max_digits) {
                number.digits += text[i];
            }
        }
    }
    if (i < n && text[i] == '.') {
        for (++i; i < n && is_digit(text[i]); ++i) {
            any_digit = true;
            if (text[i] == '0' && number.digits.empty() && number.exponent <= 0) {
                --number.exponent; // a leading zero behind the full stop
            } else if (number.digits.size() < max_digits) {
                number.digits += text[i];
            }
        }
    }
    if (!any_digit) {
        reject(text);
    }

    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool exponent_negative = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) {
            exponent_negative = text[i] == '-';
            ++i;
        }
        if (i == n || !is_digit(text[i])) {
            reject(text);
        }
        // The magnitude saturates at 10^12: the position of the point is
        // bounded by the length of the text, far less than that, so the sign
        // of the total exponent stays right and the clamp below applies.
        constexpr std::int64_t saturation = 1'000'000'000'000;
        std::int64_t exponent = 0;
        for (; i < n && is_digit(text[i]); ++i) {
            exponent = exponent >= saturation ? saturation : exponent * 10 + (text[i] - '0');
        }
        number.exponent += exponent_negative ? -exponent : exponent;
    }
    if (i != n) {
        reject(text);
    }

    // Beyond 10^999 every such value overflows both double and single
    // precision; below 10^-1000 every one is far under half the smallest
    // double subnormal (about 2.5e-324) and rounds to zero. Clamping there
    // changes no result and keeps the text for MPFR short.
    if (number.exponent > 1000) {
        number.exponent = 1000;
    } else if (number.exponent < -1000) {
        number.exponent = -1000;
    }
    return number;
}

std::string to_text(const Decimal& number)
{
    std::string text = number.negative ? "-" : "";
    if (number.digits.empty()) {
        return text + "0";
    }
    return text + "0." + number.digits + "e" + std::to_string(number.exponent);
}

// MPFR's exponents count a significand in [1/2, 1): binary64 spans
// 2^-1074 = 0.5 · 2^-1073 up to below 2^1024, binary32 2^-149 up to below 2^128.
constexpr mpfr_exp_t double_emin = -1073;
constexpr mpfr_exp_t double_emax = 1024;
constexpr mpfr_exp_t float_emin = -148;
constexpr mpfr_exp_t float_emax = 128;

void set_from_text(mpfr_ptr value, const std::string& text)
{
    char* end = nullptr;
    const int ternary = mpfr_strtofr(value, text.c_str(), &end, 10, MPFR_RNDN);
    if (end == nullptr || *end != '\0') {
        throw std::logic_error("MPFR did not read \"" + text + "\"");
    }
    mpfr_subnormalize(value, ternary, MPFR_RNDN);
}

double text_to_double(const std::string& text)
{
    const ExponentRange range(double_emin, double_emax);
    Number value(std::numeric_limits<double>::digits);
    set_from_text(value.get(), text);
    return mpfr_get_d(value.get(), MPFR_RNDN);
}

float text_to_float(const std::string& text)
{
    const ExponentRange range(float_emin, float_emax);
    Number value(std::numeric_limits<float>::digits);
    set_from_text(value.get(), text);
    return mpfr_get_flt(value.get(), MPFR_RNDN);
}

float double_to_float(double source)
{
    const ExponentRange range(float_emin, float_emax);
    Number value(std::numeric_limits<float>::digits);
    const int ternary = mpfr_set_d(value.get(), source, MPFR_RNDN);
    mpfr_subnormalize(value.get(), ternary, MPFR_RNDN);
    return mpfr_get_flt(value.get(), MPFR_RNDN);
}

constexpr std::size_t digits_kept = 17;
constexpr std::size_t all_digits = std::numeric_limits<std::size_t>::max();

} // namespace

double truncated_to_double(std::string_view text)
{
    return text_to_double(to_text(parse(text, digits_kept)));
}

float extracted_float(std::string_view text) { return double_to_float(truncated_to_double(text)); }

double exact_to_double(std::string_view text)
{
    return text_to_double(to_text(parse(text, all_digits)));
}

float exact_to_float(std::string_view text)
{
    return text_to_float(to_text(parse(text, all_digits)));
}

std::vector<Extraction> extractions(std::string_view input, int count, float before)
{
    std::string text;
    for (const char c : input.substr(0, input.find('\x1a'))) {
        if (c != '\r') {
            text += c;
        }
    }
    const std::string_view rest_of_input(text);
    const std::size_t n = rest_of_input.size();
    const auto is_sign = [&](std::size_t i) {
        return i < n && (rest_of_input[i] == '+' || rest_of_input[i] == '-');
    };
    const auto digits_from = [&](std::size_t i) {
        while (i < n && is_digit(rest_of_input[i])) {
            ++i;
        }
        return i;
    };

    std::vector<Extraction> steps;
    std::size_t position = 0;
    bool failed = false;
    bool at_end = false;
    for (int step = 0; step < count; ++step) {
        if (failed || at_end) {
            failed = true;
            steps.push_back({before, failed, at_end});
            continue;
        }
        while (position < n && std::string_view(" \t\n\v\f").find(rest_of_input[position]) !=
                                   std::string_view::npos) {
            ++position;
        }
        if (position == n) {
            failed = at_end = true;
            steps.push_back({before, failed, at_end});
            continue;
        }

        const std::size_t start = position;
        std::size_t i = is_sign(start) ? start + 1 : start;
        const std::size_t integer_end = digits_from(i);
        bool any_digit = integer_end > i;
        i = integer_end;
        if (i < n && rest_of_input[i] == '.') {
            const std::size_t fraction_end = digits_from(i + 1);
            any_digit = any_digit || fraction_end > i + 1;
            i = fraction_end;
        }
        float stored = 0.0F;
        if (any_digit) {
            const std::size_t mantissa_end = i;
            std::size_t number_end = mantissa_end;
            if (i < n && (rest_of_input[i] == 'e' || rest_of_input[i] == 'E')) {
                i = is_sign(i + 1) ? i + 2 : i + 1;
                const std::size_t exponent_end = digits_from(i);
                failed = exponent_end == i;
                i = exponent_end;
                number_end = failed ? mantissa_end : exponent_end;
            }
            stored = extracted_float(rest_of_input.substr(start, number_end - start));
        } else {
            failed = true;
        }
        position = i;
        at_end = position == n;
        steps.push_back({stored, failed, at_end});
    }
    return steps;
}

} // namespace decimal_reference
