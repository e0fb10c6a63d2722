#include "platform/decimal_conversion.h"

#include "platform/stored.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <limits>
#include <system_error>

namespace platform {

namespace {

int digit_count(std::uint64_t value)
{
    int count = 1;
    for (; value >= 10; value /= 10) {
        ++count;
    }
    return count;
}

double signed_value(bool negative, double magnitude) { return negative ? -magnitude : magnitude; }

} // namespace

double to_double(const DecimalNumber& number)
{
    constexpr double infinity = std::numeric_limits<double>::infinity();
    if (number.significand == 0) {
        return signed_value(number.negative, 0.0);
    }
    // Decimal exponent of the leading digit. Above 308 the value exceeds the
    // largest double; below -324 it is under half the smallest subnormal.
    const std::int64_t leading = number.exponent + digit_count(number.significand) - 1;
    if (leading > 308) {
        return signed_value(number.negative, infinity);
    }
    if (leading < -324) {
        return signed_value(number.negative, 0.0);
    }

    // The canonical form "<digits>e<exponent>": at most 17 + 1 + 5 characters.
    std::array<char, 32> text{};
    const int length = std::snprintf(text.data(), text.size(), "%llue%lld",
                                     static_cast<unsigned long long>(number.significand),
                                     static_cast<long long>(number.exponent));
    double magnitude = 0.0;
    const std::errc error = std::from_chars(text.data(), text.data() + length, magnitude).ec;
    if (error == std::errc::result_out_of_range) {
        // from_chars stores nothing on overflow or underflow.
        magnitude = leading > 0 ? infinity : 0.0;
    }
    return signed_value(number.negative, stored(magnitude));
}

float to_float(double value) { return stored(static_cast<float>(value)); }

} // namespace platform
