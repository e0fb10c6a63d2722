// SPDX-License-Identifier: MIT
// Extraction cases shared by the unit tests and the reference vectors: the
// grammar and state table, texts that tell the 17-digit cut and the two
// roundings apart, long texts, and a generator of number texts.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace extraction_cases {

// Every extraction starts from this value, so that "untouched" shows.
constexpr float untouched = -777.0F;
constexpr float inf = std::numeric_limits<float>::infinity();

// A stream's state after an extraction. The letters are its spelling in the
// reference vector file.
enum class State : char {
    good = 'g',
    failed = 'f',
    at_end = 'e',
    failed_at_end = 'b',
};

inline State state_of(bool failed, bool at_end)
{
    if (failed) {
        return at_end ? State::failed_at_end : State::failed;
    }
    return at_end ? State::at_end : State::good;
}

inline const char* name(State state)
{
    switch (state) {
    case State::good:
        return "good";
    case State::failed:
        return "failed";
    case State::at_end:
        return "at end";
    case State::failed_at_end:
        return "failed and at end";
    }
    return "?";
}

struct Step {
    float stored;
    State state;
};

struct GrammarCase {
    std::string input;
    std::vector<Step> steps; // one per extraction, in order
};

inline const std::vector<GrammarCase>& grammar_cases()
{
    using S = State;
    static const std::vector<GrammarCase> cases = {
        // White space of every kind before a number; the end of the input.
        {" \t\n\v\f\r7 ", {{7, S::good}, {untouched, S::failed_at_end}}},
        {"\n\n  42\n", {{42, S::good}, {untouched, S::failed_at_end}}},
        {"", {{untouched, S::failed_at_end}, {untouched, S::failed_at_end}}},
        {" \t\n\v\f\r", {{untouched, S::failed_at_end}}},
        {"3", {{3, S::at_end}, {untouched, S::failed_at_end}}},
        {"1 2\n3", {{1, S::good}, {2, S::good}, {3, S::at_end}, {untouched, S::failed_at_end}}},
        // Signs and the full stop before, between or after the digits.
        {"5 ", {{5, S::good}}},
        {"+5 ", {{5, S::good}}},
        {"-5 ", {{-5, S::good}}},
        {"5. ", {{5, S::good}}},
        {".5 ", {{0.5F, S::good}}},
        {"-.5 ", {{-0.5F, S::good}}},
        {"+5.25", {{5.25F, S::at_end}}},
        {"-0", {{-0.0F, S::at_end}}},
        {"+.0 ", {{0, S::good}}},
        {"007.50 ", {{7.5F, S::good}}},
        {"5.x", {{5, S::good}, {0, S::failed}}},
        // Exponents, complete and not.
        {"1e5 ", {{1e5F, S::good}}},
        {"1E-5 ", {{0x1.4f8b58p-17F, S::good}}}, // the float nearest to 1e-5
        {"1e+5 ", {{1e5F, S::good}}},
        {"2.5e3", {{2500, S::at_end}}},
        {".5E1 ", {{5, S::good}}},
        {"1e0005 ", {{1e5F, S::good}}},
        {"2e3x", {{2000, S::good}, {0, S::failed}}},
        {"2e", {{2, S::failed_at_end}, {untouched, S::failed_at_end}}},
        {"2E 3", {{2, S::failed}, {untouched, S::failed}}},
        {"2e+", {{2, S::failed_at_end}}},
        {"2e- 3", {{2, S::failed}, {untouched, S::failed}}},
        {"2ex", {{2, S::failed}, {untouched, S::failed}}},
        {"-2.5e", {{-2.5F, S::failed_at_end}}},
        // No digit where a number should start: 0 and failed, then nothing.
        {"- 5", {{0, S::failed}, {untouched, S::failed}}},
        {"+x", {{0, S::failed}}},
        {"-", {{0, S::failed_at_end}}},
        {". 5", {{0, S::failed}, {untouched, S::failed}}},
        {".", {{0, S::failed_at_end}}},
        {"-.e5", {{0, S::failed}}},
        {"e5", {{0, S::failed}}},
        {"abc 5", {{0, S::failed}, {untouched, S::failed}, {untouched, S::failed}}},
        {",5", {{0, S::failed}}},
        {"1,5", {{1, S::good}, {0, S::failed}, {untouched, S::failed}}},
        {"1.5.2", {{1.5F, S::good}, {0.2F, S::at_end}}},
        // No hexadecimal form, no spelled-out infinity or NaN.
        {"0x10", {{0, S::good}, {0, S::failed}, {untouched, S::failed}}},
        {"inf", {{0, S::failed}}},
        {"-inf", {{0, S::failed}}},
        {"infinity", {{0, S::failed}}},
        {"nan", {{0, S::failed}}},
        {"NAN", {{0, S::failed}}},
        // Carriage returns are dropped anywhere, inside a number too.
        {"1\r2", {{12, S::at_end}}},
        {"\r\r-\r1\r.\r5\re\r-\r1\r\r", {{-0.15F, S::at_end}}},
        {"1\r\n2\r\n", {{1, S::good}, {2, S::good}, {untouched, S::failed_at_end}}},
        {"\r", {{untouched, S::failed_at_end}}},
        // 0x1A ends the input: what precedes it is read, nothing after it.
        {"1\x1a"
         "2",
         {{1, S::at_end}, {untouched, S::failed_at_end}}},
        {"\x1a"
         "5",
         {{untouched, S::failed_at_end}}},
        {"1 \x1a"
         "2 3",
         {{1, S::good}, {untouched, S::failed_at_end}, {untouched, S::failed_at_end}}},
        {"1e\x1a"
         "5",
         {{1, S::failed_at_end}}},
        {"-\x1a"
         "5",
         {{0, S::failed_at_end}}},
        {"1\r\x1a\r2", {{1, S::at_end}}},
        // Beyond the ranges: infinities and zeros of the number's sign.
        {"1e400", {{inf, S::at_end}}},
        {"-1e400", {{-inf, S::at_end}}},
        {"1e39", {{inf, S::at_end}}},                      // beyond float, inside double
        {"-1e39", {{-inf, S::at_end}}},                    // likewise
        {"3.4028235e38", {{0x1.fffffep+127F, S::at_end}}}, // rounds down to the largest float
        {"3.4028236e38", {{inf, S::at_end}}},              // above the midpoint to 2^128
        {"1e-400", {{0.0F, S::at_end}}},
        {"-1e-400", {{-0.0F, S::at_end}}},
        {"1e-46", {{0.0F, S::at_end}}}, // under half the smallest subnormal
        {"-1e-46", {{-0.0F, S::at_end}}},
        {"8e-46", {{0x1p-149F, S::at_end}}}, // over half of it
        {"1e-45", {{0x1p-149F, S::at_end}}},
        {"1e-40", {{0x1.16c2p-133F, S::at_end}}}, // a subnormal
        {"1e999999999999", {{inf, S::at_end}}},
        {"-1e-999999999999", {{-0.0F, S::at_end}}},
        {"0e999999999999", {{0, S::at_end}}},
        {"000000000000000000000000001", {{1, S::at_end}}},
        {"0.0000000000000000000000000000000000001e37", {{1, S::at_end}}},
        // Only the first 17 significant digits count; later ones are not
        // rounded in. All digits rounded to double would give 1 + 2^-23 here:
        // the 18th digit lifts the value above the midpoint between the double
        // 1 + 2^-24 (itself the midpoint between the floats 1 and 1 + 2^-23)
        // and the next double.
        {"1.00000005960464489", {{1, S::at_end}}},
        {"-1.00000005960464489", {{-1, S::at_end}}},
        // The same with the exact double midpoint and one more digit behind it.
        {"1.00000005960464488641292746251565404236316680908203125000001", {{1, S::at_end}}},
        // Leading zeros are not significant digits: the same digits as above.
        {"0000.00000100000005960464489e6", {{1, S::at_end}}},
        // Two roundings, decimal to double, then double to float: the double
        // is the float midpoint 1 + 2^-24, which ties to the even float 1;
        // one rounding straight to float would give 1 + 2^-23.
        {"1.0000000596046448", {{1, S::at_end}}},
        // Two roundings at the top of the range: the double is the midpoint
        // between the largest float and 2^128, which ties to even (upward):
        // infinity. Straight to float it would be the largest float.
        {"3.4028235677973366e38", {{inf, S::at_end}}},
        // Two roundings at the bottom: the double is 2^-150, half the smallest
        // subnormal, which ties to even (to 0). Straight to float: 2^-149.
        {"7.0064923216240854e-46", {{0, S::at_end}}},
        // 17-digit truncation at the bottom: all digits rounded in would make
        // the double just above 2^-150, and the float 2^-149.
        {"7.00649232162408614e-46", {{0, S::at_end}}},
    };
    return cases;
}

// Cases found by searching float midpoints with the reference. Each text is
// stored as `stored`; `other` is what the path named in `distinguishes` would
// store instead.
struct DistinguishingCase {
    const char* text;
    float stored;
    float other;
    const char* distinguishes;
};

inline constexpr const char* truncation = "truncation: all digits rounded to double, then to float";
inline constexpr const char* two_roundings = "two roundings: the decimal rounded straight to float";

inline const DistinguishingCase distinguishing_cases[] = {
    // 18 digits: the 18th lifts the decimal above the midpoint between the
    // double nearest to a float midpoint and the next double; truncated, the
    // double is the float midpoint and ties to the even float below.
    {"5.51189750694902648e-5", 0x1.ce5f18p-15F, 0x1.ce5f1ap-15F, truncation},
    {"1.45519256835937945e28", 0x1.78289p+93F, 0x1.782892p+93F, truncation},
    {"2.887611148180061392e-33", 0x1.dfc964p-109F, 0x1.dfc966p-109F, truncation},
    {"-7.38134455222272063e14", -0x1.4faa28p+49F, -0x1.4faa2ap+49F, truncation},
    // The same at the top of the subnormal range.
    {"1.03156201094193726e-38", 0x1.c14fp-127F, 0x1.c14f04p-127F, truncation},
    // 17 digits or fewer, just beside a float midpoint, closer to it than
    // half a double step: the double is the midpoint, which ties to even;
    // the decimal itself lies on the other side of the midpoint.
    {"5.5118975069490262e-5", 0x1.ce5f18p-15F, 0x1.ce5f1ap-15F, two_roundings},
    {"5.8618908090086597e25", 0x1.83e84cp+85F, 0x1.83e84ap+85F, two_roundings},
    {"2.6518576166655237e38", 0x1.8f01d8p+127F, 0x1.8f01d6p+127F, two_roundings},
    {"-1.4668405521661044e-2", -0x1.e0a78p-7F, -0x1.e0a782p-7F, two_roundings},
    {"5.28304117182941e-25", 0x1.47012p-81F, 0x1.470122p-81F, two_roundings},
    {"3.964263623055357e22", 0x1.0ca104p+75F, 0x1.0ca102p+75F, two_roundings},
    {"6.8840678812883477e-40", 0x1.dfcp-131F, 0x1.dfbfcp-131F, two_roundings}, // subnormal
};

struct LongText {
    std::string text;
    float value; // the value it plainly stands for
};

// Long runs of zeros and exponents of 10^5 digits.
inline std::vector<LongText> long_texts()
{
    const std::string zeros(3000, '0');
    const std::string exponent_zeros(99'999, '0');
    const std::string nines(100'000, '9');
    return {
        {zeros + "1.5", 1.5F},
        {"0." + zeros + "15e3001", 1.5F},
        {"1" + zeros + "e-3000", 1},
        {"-" + zeros + "." + zeros + "25e+3001", -2.5F},
        {"0." + zeros, 0},
        {"-" + zeros, -0.0F},
        {"1." + zeros + "1", 1},
        {"1e" + exponent_zeros + "7", 1e7F},
        {"1e-" + exponent_zeros + "1", 0.1F},
        {"1e" + nines, inf},
        {"-1e+" + nines, -inf},
        {"1e-" + nines, 0},
        {"-1e-" + nines, -0.0F},
        {"0e" + nines, 0},
        {"1" + zeros + "e" + nines, inf},
        {"0." + zeros + "1e-" + nines, 0},
    };
}

class TextGenerator {
public:
    explicit TextGenerator(std::uint64_t seed) : random_(seed) {}

    // A random text of the grammar: any sign, digit runs of 1 to 40 digits,
    // long runs of leading zeros on either side of the full stop, exponents
    // small, near the range limits and huge, written with or without sign.
    std::string random_text()
    {
        std::string text = sign();
        const bool integer_part = chance(4, 5);
        const bool fraction_part = !integer_part || chance(1, 2);
        if (integer_part) {
            if (chance(1, 5)) {
                text.append(below(60), '0');
            }
            text += digits(1 + below(40));
        }
        if (fraction_part || chance(1, 10)) {
            text += '.';
        }
        if (fraction_part) {
            if (chance(1, 4)) {
                text.append(below(60), '0');
            }
            text += digits(1 + below(40));
        }
        if (chance(3, 4)) {
            text += exponent();
        }
        return text;
    }

    // A text of 9 to 22 significant digits close to the midpoint between two
    // floats (or beside the midpoint between two doubles next to it), where
    // the 17-digit rule and the double rounding decide the result.
    std::string near_midpoint_text()
    {
        std::uint32_t pattern = 0;
        do {
            pattern = static_cast<std::uint32_t>(random_()) & 0x7fffffffU;
        } while (pattern >= 0x7f7fffffU); // finite, and not the largest float
        float low = 0;
        std::memcpy(&low, &pattern, sizeof low);
        const float high = std::nextafter(low, inf);
        // The midpoint of two floats is a double, exactly.
        double target = (static_cast<double>(low) + static_cast<double>(high)) / 2;
        const int offset = static_cast<int>(below(5)) - 2; // a few doubles beside it
        for (int i = 0; i < offset; ++i) {
            target = std::nextafter(target, std::numeric_limits<double>::infinity());
        }
        for (int i = 0; i > offset; --i) {
            target = std::nextafter(target, 0.0);
        }
        // %.*e prints the double's decimal value exactly when given enough digits.
        const int kept = 9 + static_cast<int>(below(14));
        char exact[1100];
        (void)std::snprintf(exact, sizeof exact, "%.*e", kept - 1, target);
        std::string text = sign() + exact;
        if (chance(1, 3)) {
            // Nudge the last digit, which may carry or borrow.
            const std::size_t e = text.find('e');
            std::string mantissa = text.substr(0, e);
            const std::string rest = text.substr(e);
            nudge(mantissa, chance(1, 2));
            text = mantissa + rest;
        }
        return text;
    }

private:
    bool chance(unsigned in, unsigned out_of) { return below(out_of) < in; }
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(random_() % n); }

    std::string sign()
    {
        switch (below(3)) {
        case 0:
            return "-";
        case 1:
            return "+";
        default:
            return "";
        }
    }

    std::string digits(std::size_t count)
    {
        std::string text;
        for (std::size_t i = 0; i < count; ++i) {
            text += static_cast<char>('0' + below(10));
        }
        return text;
    }

    std::string exponent()
    {
        std::string text = chance(1, 2) ? "e" : "E";
        long long value = 0;
        switch (below(6)) {
        case 0:
        case 1:
            value = static_cast<long long>(below(121)) - 60;
            break;
        case 2: // about the float limits
            value = (chance(1, 2) ? 1 : -1) * static_cast<long long>(30 + below(30));
            break;
        case 3: // about the double limits
            value = (chance(1, 2) ? 1 : -1) * static_cast<long long>(290 + below(50));
            break;
        case 4:
            value = static_cast<long long>(below(2001)) - 1000;
            break;
        default: // huge
            value = (chance(1, 2) ? 1 : -1) * static_cast<long long>(random_() >> (1 + below(63)));
            break;
        }
        if (value < 0) {
            text += '-';
        } else if (chance(1, 2)) {
            text += '+';
        }
        if (chance(1, 8)) {
            text.append(below(30), '0');
        }
        text += std::to_string(value < 0 ? -value : value);
        if (chance(1, 20)) {
            text += digits(1 + below(25)); // beyond any 64-bit integer
        }
        return text;
    }

    // Adds or takes one unit of the last digit of a mantissa "d.ddd" (with an
    // optional sign), borrowing or carrying as needed; leaves 0.000... alone.
    static void nudge(std::string& mantissa, bool up)
    {
        const std::size_t first = mantissa.find_first_of("0123456789");
        for (std::size_t i = mantissa.size(); i-- > first;) {
            char& c = mantissa[i];
            if (c == '.') {
                continue;
            }
            if (up) {
                if (c != '9') {
                    ++c;
                    return;
                }
                c = '0';
            } else {
                if (c != '0') {
                    --c;
                    return;
                }
                c = '9';
            }
        }
        // Ran over the leading digit: a carry makes it "1" followed by zeros;
        // a borrow below zero cannot happen for the midpoints used here, but
        // keep the text valid anyway.
        mantissa.insert(first, up ? "1" : "0");
    }

    std::mt19937_64 random_;
};

} // namespace extraction_cases
