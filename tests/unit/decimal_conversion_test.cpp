// SPDX-License-Identifier: MIT
// Decimal to double conversion of extracted numbers, checked at the double
// itself (the extraction tests see it only through the float it rounds to).
#include "platform/decimal_conversion.h"

#include "reference_decimal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

namespace {

// Checks platform::to_double against a reference conversion by writing each number out as decimal
// text, converting it both ways and comparing the two doubles bit for bit. The comparison goes
// through integers because == on doubles would accept -0 for +0. A table of hard cases and a
// seeded random sweep both feed the same matcher, so expected values come from the reference and
// are not written here.
std::uint64_t bits(double value)
{
    std::uint64_t result = 0;
    std::memcpy(&result, &value, sizeof result);
    return result;
}

// Joins the fields without a decimal point, so {true, 1, -1} becomes "-1e-1", which stands for
// -0.1. The significand stays an integer, so nothing is rounded before the reference reads it.
std::string text_of(const platform::DecimalNumber& number)
{
    return (number.negative ? "-" : "") + std::to_string(number.significand) + "e" +
           std::to_string(number.exponent);
}

testing::AssertionResult matches_reference(const platform::DecimalNumber& number)
{
    const std::string text = text_of(number);
    const double actual = platform::to_double(number);
    const double expected = decimal_reference::truncated_to_double(text);
    if (bits(actual) == bits(expected)) {
        return testing::AssertionSuccess();
    }
    // The text takes at most 42 characters, leaving room for both values. %a prints the doubles in
    // hexadecimal, so a difference of one ulp shows.
    char message[160];
    (void)std::snprintf(message, sizeof message, "%s: %a, the reference %a", text.c_str(), actual,
                        expected);
    return testing::AssertionFailure() << message;
}

// A magnitude of significand times 10^exponent; the sign is left out because the test runs each
// row with both.
struct Case {
    const char* what;
    std::uint64_t significand;
    std::int64_t exponent;
};

TEST(DecimalConversion, HardCases)
{
    const Case cases[] = {
        // Both factors are exact doubles: a floating-point fast path multiplies
        // them, and with x87 arithmetic rounds the product twice, an ulp off.
        {"x87 fast path, one ulp low", 168573447014693, 14},
        {"x87 fast path, one ulp high", 620447905358589, 17},
        {"x87 fast path, one ulp high (2)", 562757509551, 21},
        {"2^53 + 1: a tie, to even", 9007199254740993, 0},
        {"2^53 + 3: a tie, to even upwards", 9007199254740995, 0},
        {"the largest double", 17976931348623157, 292},
        {"below the midpoint above the largest double", 17976931348623158, 292},
        {"beyond that midpoint: infinity", 17976931348623159, 292},
        {"the smallest normal double, long known to hang converters", 22250738585072011, -324},
        {"the smallest subnormal", 49406564584124654, -340},
        {"just below half the smallest subnormal: zero", 24703282292062327, -340},
        {"just above half the smallest subnormal: the smallest subnormal", 24703282292062328, -340},
        {"an exact power of ten beyond 2^64", 1, 22},
        {"one tenth", 1, -1},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        EXPECT_TRUE(matches_reference({false, row.significand, row.exponent}));
        EXPECT_TRUE(matches_reference({true, row.significand, row.exponent}));
    }
}

TEST(DecimalConversion, RandomNumbersMatchReference)
{
    // A fixed seed, with plain remainders instead of library distributions, gives the same numbers
    // on every run and standard library.
    std::mt19937_64 random(0x00dec1ba1);
    int mismatches = 0;
    // Stops after 20 mismatches, so a broken conversion does not flood the log.
    for (int i = 0; i < 200'000 && mismatches < 20; ++i) {
        const auto digits = static_cast<int>(1 + random() % 17);
        std::uint64_t limit = 1;
        for (int d = 0; d < digits; ++d) {
            limit *= 10;
        }
        platform::DecimalNumber number;
        number.negative = (random() & 1) != 0;
        // Ranges from 1 to limit - 1, never zero. With 17 digits limit is 10^17, which still fits
        // in 64 bits.
        number.significand = 1 + random() % (limit - 1);
        // Leading-digit exponents from below the subnormals to beyond the
        // largest double, weighted towards both ends of the range.
        const auto leading =
            static_cast<std::int64_t>(i % 4 == 0   ? -330 + static_cast<int>(random() % 30)
                                      : i % 4 == 1 ? 300 + static_cast<int>(random() % 12)
                                                   : -330 + static_cast<int>(random() % 642));
        // Moves the exponent from the leading digit to the last: 17 digits with leading 300 give
        // 284. A significand that drew fewer digits starts correspondingly lower.
        number.exponent = leading - (digits - 1);
        const testing::AssertionResult match = matches_reference(number);
        if (!match) {
            ++mismatches;
            ADD_FAILURE() << match.message();
        }
    }
}

} // namespace
