// SPDX-License-Identifier: MIT
// The default output of a floating value, "%.6g": a table of cases, and
// random floats of every magnitude against MPFR's own formatted output.
#include "platform/number_format.h"
#include "platform/text_stream.h"

#include "format_cases.h"
#include "reference_format.h"
#include "stream_fixtures.h"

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

using format_cases::FormatCase;
using format_cases::from_bits;
using format_cases::widened;

TEST(NumberFormat, Table)
{
    for (const FormatCase& c : format_cases::format_cases()) {
        EXPECT_EQ(formatted(c.value), c.text) << "value " << c.value;
        EXPECT_EQ(streamed(c.value), c.text) << "value " << c.value;
    }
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
        const std::string expected = format_reference::formatted_general(widened(value));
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
        const std::string expected = format_reference::formatted_general(value);
        const std::string actual = formatted(value);
        if (actual != expected && ++mismatches <= 20) {
            ADD_FAILURE() << "value " << value << ": \"" << actual << "\", MPFR \"" << expected
                          << "\"";
        }
    }
    EXPECT_EQ(mismatches, 0);
}

} // namespace
