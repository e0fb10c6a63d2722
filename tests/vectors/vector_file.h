// SPDX-License-Identifier: MIT
// The reference vector file: expected results computed on one machine with
// the MPFR references, checked by a build for another machine. Plain text,
// one record a line, fields separated by one blank:
//
//   point-distance vectors 1
//   d X1 Y1 X2 Y2 DISTANCE REPORTS     floats as 8 hex digits of their bits;
//                                      REPORTS: range-error reports (0 to 2)
//   x S1 S2 S3 S4 INPUT                four extractions in a row from INPUT
//                                      (hex of its bytes, maybe empty), each
//                                      into a variable holding `untouched`:
//                                      Sn = stored bits ":" state letter
//   f VALUE TEXT                       a double (16 hex digits) and its "%.6g"
//   end D X F                          the number of each kind of record
//
// The end record guards against a file cut short.
#pragma once

#include "bits.h"
#include "extraction_cases.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vector_file {

constexpr const char* header = "point-distance vectors 1";
constexpr int extractions_per_input = 4;

// The value every extraction's variable holds before it, so that "untouched" shows.
constexpr std::uint32_t untouched_bits = 0xc4424000U; // -777.0F

constexpr const char* range_error_report = "\r\npow: OVERFLOW error\r\n";

using extraction_cases::name;
using extraction_cases::State;
using extraction_cases::state_of;

inline std::optional<State> parse_state(char letter)
{
    for (const State state : {State::good, State::failed, State::at_end, State::failed_at_end}) {
        if (static_cast<char>(state) == letter) {
            return state;
        }
    }
    return std::nullopt;
}

using bits::bits_of;
using bits::double_from_bits;
using bits::float_from_bits;

constexpr const char* hex_digits = "0123456789abcdef";

// `digits` hex digits, most significant first.
inline std::string to_hex(std::uint64_t value, int digits)
{
    std::string text(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i) {
        text[static_cast<std::size_t>(i)] = hex_digits[value & 0xfU];
        value >>= 4U;
    }
    return text;
}

inline std::string bytes_to_hex(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        text += hex_digits[byte >> 4U];
        text += hex_digits[byte & 0xfU];
    }
    return text;
}

inline int hex_value(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// Exactly `digits` hex digits, or nothing.
inline std::optional<std::uint64_t> parse_hex(std::string_view text, std::size_t digits)
{
    if (text.size() != digits) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        const int digit = hex_value(c);
        if (digit < 0) {
            return std::nullopt;
        }
        value = value << 4U | static_cast<std::uint64_t>(digit);
    }
    return value;
}

inline std::optional<std::string> hex_to_bytes(std::string_view text)
{
    if (text.size() % 2 != 0) {
        return std::nullopt;
    }
    std::string bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = hex_value(text[i]);
        const int low = hex_value(text[i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        bytes += static_cast<char>(high << 4 | low);
    }
    return bytes;
}

} // namespace vector_file
