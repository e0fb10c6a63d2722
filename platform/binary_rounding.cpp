// SPDX-License-Identifier: MIT
#include "platform/binary_rounding.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

// An IEEE binary interchange format: its significand's bits (with the
// implicit one), and the weight of the last bit of its subnormal values.
struct Format {
    int precision;
    int smallest_lsb;
    std::uint64_t infinity;
};

constexpr Format binary64{53, -1074, 0x7ffULL << 52};
constexpr Format binary32{24, -149, 0xffULL << 23};

std::uint64_t round_to_format(std::uint64_t significand, int exponent, bool sticky,
                              const Format& format)
{
    if (significand == 0) {
        return 0;
    }
    // With the top bit at bit 63, at least 11 low bits are dropped.
    const int shift = 64 - bit_length(significand);
    significand <<= shift;
    exponent -= shift;

    int lsb = std::max(exponent + 64 - format.precision, format.smallest_lsb);
    const int dropped = lsb - exponent;
    std::uint64_t kept = 0; // below half the smallest subnormal where 64 bits or more go
    if (dropped <= 64) {
        kept = dropped == 64 ? 0 : significand >> dropped;
        const std::uint64_t rest =
            dropped == 64 ? significand : significand & ((std::uint64_t{1} << dropped) - 1);
        const std::uint64_t half = std::uint64_t{1} << (dropped - 1);
        if (rest > half || (rest == half && (sticky || (kept & 1) != 0))) {
            ++kept;
        }
    }
    // value = kept · 2^lsb, kept <= 2^precision
    const std::uint64_t implicit_one = std::uint64_t{1} << (format.precision - 1);
    if (kept == implicit_one << 1) {
        kept >>= 1;
        ++lsb;
    }
    if (kept < implicit_one) {
        return kept; // a subnormal value, or zero
    }
    const int biased = lsb - format.smallest_lsb + 1;
    const std::uint64_t bits =
        static_cast<std::uint64_t>(biased) << (format.precision - 1) | (kept - implicit_one);
    return std::min(bits, format.infinity);
}

} // namespace

double round_to_double(std::uint64_t significand, int exponent, bool sticky)
{
    const std::uint64_t bits = round_to_format(significand, exponent, sticky, binary64);
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

float round_to_float(std::uint64_t significand, int exponent, bool sticky)
{
    const auto bits =
        static_cast<std::uint32_t>(round_to_format(significand, exponent, sticky, binary32));
    float value = 0.0F;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace platform
