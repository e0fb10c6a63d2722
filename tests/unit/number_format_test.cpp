// The default output of a floating value, "%.6g": a table of cases, and
// random floats of every magnitude against MPFR's own formatted output.
#include "platform/number_format.h"
#include "platform/text_stream.h"

#include "stream_fixtures.h"

#include <mpfr.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

std::string formatted(double value)
{
    platform::FormattedNumber text{};
    platform::format_general(value, text);
    return text.data();
}

std::string streamed(double value)
{
    stream_fixtures::StringSink sink;
    {
        platform::OutputStream out(sink, platform::OutputStream::Buffering::gathered);
        out << value;
    }
    return sink.text;
}

float from_bits(std::uint32_t bits)
{
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

double widened(float value) { return static_cast<double>(value); }

TEST(NumberFormat, Table)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {5, "5"},
        {widened(1.41421354F), "1.41421"},
        {0, "0"},
        {-0.0, "-0"},
        {0.1, "0.1"},
        {-2.5, "-2.5"},
        {1e6, "1e+06"},
        {0.000025, "2.5e-05"},
        {0.0001, "0.0001"},
        {1e-5, "1e-05"},
        {100000, "100000"},
        {123456, "123456"},
        {1234567, "1.23457e+06"},
        {1e100, "1e+100"},
        {1e-300, "1e-300"},
        // Exact ties at the sixth digit go to the even digit.
        {widened(999999.5F), "1e+06"},
        {123456.5, "123456"},
        {1234565, "1.23456e+06"},
        {1234575, "1.23458e+06"},
        {1234555, "1.23456e+06"},
        {9999995, "1e+07"},
        {inf, "inf"},
        {-inf, "-inf"},
        {nan, "nan"},
        {-nan, "nan"},
        {std::copysign(nan, -1.0), "nan"},
        {widened(from_bits(0x7fc00001U)), "nan"}, // a NaN with a payload
        {widened(from_bits(0xffc00000U)), "nan"}, // the default NaN of x86, sign set
        {widened(std::numeric_limits<float>::max()), "3.40282e+38"},
        {widened(-std::numeric_limits<float>::max()), "-3.40282e+38"},
        {widened(std::numeric_limits<float>::denorm_min()), "1.4013e-45"},
        {widened(std::numeric_limits<float>::min()), "1.17549e-38"},
        // The form follows the exponent of the value after rounding.
        {999999.4, "999999"},
        {999999.6, "1e+06"},
        {widened(999999.375F), "999999"},
        {widened(999999.625F), "1e+06"},
        {0.0000999999, "9.99999e-05"},
        // The double nearest to 0.00009999995 lies just above that decimal.
        {0.00009999995, "0.0001"},
        {widened(1e-4F), "0.0001"}, // 9.99999974737875e-05
        {widened(9.99999e-5F), "9.99999e-05"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatted(c.value), c.text) << "value " << c.value;
        EXPECT_EQ(streamed(c.value), c.text) << "value " << c.value;
    }
}

std::string mpfr_formatted(double value)
{
    mpfr_t number;
    mpfr_init2(number, std::numeric_limits<double>::digits);
    mpfr_set_d(number, value, MPFR_RNDN); // exact
    char text[64];
    mpfr_snprintf(text, sizeof text, "%.6Rg", number);
    mpfr_clear(number);
    return text;
}

// Random bit patterns cover every magnitude, the subnormals and both signs.
TEST(NumberFormat, RandomFloatsMatchMpfr)
{
    std::mt19937 random(20240611);
    int mismatches = 0;
    for (int i = 0; i < 100'000; ++i) {
        const float value = from_bits(static_cast<std::uint32_t>(random()));
        if (std::isnan(value)) {
            continue;
        }
        const std::string expected = mpfr_formatted(widened(value));
        const std::string actual = formatted(widened(value));
        if (actual != expected && ++mismatches <= 20) {
            ADD_FAILURE() << "value " << std::hexfloat << value << ": \"" << actual << "\", MPFR \""
                          << expected << "\"";
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// Integers and halves with 7 or 8 digits make exact ties at the sixth digit.
TEST(NumberFormat, RandomTiesMatchMpfr)
{
    std::mt19937 random(5);
    int mismatches = 0;
    for (int i = 0; i < 20'000; ++i) {
        const double scale = i % 2 == 0 ? 1.0 : 0.5;
        const double value =
            static_cast<double>(1'000'000 + random() % 99'000'000) * scale * (i % 3 == 0 ? -1 : 1);
        const std::string expected = mpfr_formatted(value);
        const std::string actual = formatted(value);
        if (actual != expected && ++mismatches <= 20) {
            ADD_FAILURE() << "value " << value << ": \"" << actual << "\", MPFR \"" << expected
                          << "\"";
        }
    }
    EXPECT_EQ(mismatches, 0);
}

} // namespace
