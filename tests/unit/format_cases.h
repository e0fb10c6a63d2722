// SPDX-License-Identifier: MIT
// Values and their "%.6g" text, shared by the unit tests and the reference vectors.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace format_cases {

inline float from_bits(std::uint32_t bits)
{
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline double widened(float value) { return static_cast<double>(value); }

struct FormatCase {
    double value;
    const char* text;
};

inline const std::vector<FormatCase>& format_cases()
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    static const std::vector<FormatCase> cases = {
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
    return cases;
}

} // namespace format_cases
