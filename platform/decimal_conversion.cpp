// SPDX-License-Identifier: MIT
#include "platform/decimal_conversion.h"

#include "platform/binary_rounding.h"
#include "platform/stored.h"

#include <algorithm>
#include <array>
#include <limits>

// The conversion uses integer arithmetic only. Library converters may take a
// floating-point fast path that is exact only without excess precision (with
// x87 arithmetic the product of two exact doubles is rounded twice), and then
// give another double than the correctly rounded one on some inputs.

namespace platform {

namespace {

// A non-negative integer of up to 1024 bits, in 32-bit limbs so that every
// intermediate product fits in 64 bits. The largest value needed is about
// 2^63 · 5^340 (853 bits). Limbs from size_ up are zero, so loops run over
// the limbs in use only.
class BigInteger {
public:
    explicit BigInteger(std::uint64_t value)
    {
        limbs_[0] = static_cast<std::uint32_t>(value);
        limbs_[1] = static_cast<std::uint32_t>(value >> 32);
        size_ = 2;
    }

    void multiply(std::uint32_t factor)
    {
        std::uint64_t carry = 0;
        for (std::size_t i = 0; i < size_; ++i) {
            const std::uint64_t product = std::uint64_t{limbs_[i]} * factor + carry;
            limbs_[i] = static_cast<std::uint32_t>(product);
            carry = product >> 32;
        }
        if (carry != 0) {
            limbs_[size_++] = static_cast<std::uint32_t>(carry);
        }
    }

    void multiply_by_power_of_5(int exponent)
    {
        constexpr std::uint32_t five_to_the_13 = 1'220'703'125;
        for (; exponent >= 13; exponent -= 13) {
            multiply(five_to_the_13);
        }
        for (; exponent > 0; --exponent) {
            multiply(5);
        }
    }

    void shift_left(int bits)
    {
        const auto limbs = static_cast<std::size_t>(bits / 32);
        const int rest = bits % 32;
        const std::size_t new_size = size_ + limbs + 1;
        for (std::size_t i = new_size; i-- > 0;) {
            const std::uint64_t high = i >= limbs ? limb_at(i - limbs) : 0;
            const std::uint64_t low = i >= limbs + 1 ? limb_at(i - limbs - 1) : 0;
            limbs_[i] = static_cast<std::uint32_t>(((high << 32 | low) << rest) >> 32);
        }
        size_ = new_size;
    }

    void shift_right_one()
    {
        for (std::size_t i = 0; i < size_; ++i) {
            limbs_[i] = (limbs_[i] >> 1) | (limb_at(i + 1) << 31);
        }
    }

    // Subtracts `other` where it is not larger; returns whether it did.
    bool subtract_if_not_larger(const BigInteger& other)
    {
        if (compare(other) < 0) {
            return false;
        }
        std::uint64_t borrow = 0;
        for (std::size_t i = 0; i < size_; ++i) {
            const std::uint64_t difference = std::uint64_t{limbs_[i]} - other.limb_at(i) - borrow;
            limbs_[i] = static_cast<std::uint32_t>(difference);
            borrow = (difference >> 63) & 1;
        }
        return true;
    }

    [[nodiscard]] int bit_length() const
    {
        for (std::size_t i = size_; i-- > 0;) {
            if (limbs_[i] != 0) {
                return static_cast<int>(i) * 32 + platform::bit_length(limbs_[i]);
            }
        }
        return 0;
    }

    [[nodiscard]] bool is_zero() const { return bit_length() == 0; }

    // The 64 bits from bit `first` up.
    [[nodiscard]] std::uint64_t bits_from(int first) const
    {
        const auto limb = static_cast<std::size_t>(first / 32);
        const int rest = first % 32;
        const std::uint64_t low = std::uint64_t{limb_at(limb + 1)} << 32 | limb_at(limb);
        const std::uint64_t high = limb_at(limb + 2);
        return rest == 0 ? low : low >> rest | high << (64 - rest);
    }

    // Whether any of the bits below `end` is set.
    [[nodiscard]] bool any_below(int end) const
    {
        const auto limbs = static_cast<std::size_t>(end / 32);
        for (std::size_t i = 0; i < limbs; ++i) {
            if (limb_at(i) != 0) {
                return true;
            }
        }
        const int rest = end % 32;
        return rest != 0 && (limb_at(limbs) & ((std::uint32_t{1} << rest) - 1)) != 0;
    }

private:
    [[nodiscard]] std::uint32_t limb_at(std::size_t i) const { return i < size_ ? limbs_[i] : 0; }

    [[nodiscard]] int compare(const BigInteger& other) const
    {
        for (std::size_t i = std::max(size_, other.size_); i-- > 0;) {
            if (limb_at(i) != other.limb_at(i)) {
                return limb_at(i) < other.limb_at(i) ? -1 : 1;
            }
        }
        return 0;
    }

    std::array<std::uint32_t, 32> limbs_{};
    std::size_t size_ = 0;
};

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

    // significand · 10^exponent = significand · 5^exponent · 2^exponent
    const auto exponent = static_cast<int>(number.exponent); // within [-340, 308]
    double magnitude = 0.0;
    if (exponent >= 0) {
        BigInteger value{number.significand};
        value.multiply_by_power_of_5(exponent);
        const int low = std::max(value.bit_length() - 64, 0);
        magnitude = round_to_double(value.bits_from(low), exponent + low, value.any_below(low));
    } else {
        // significand / 5^-exponent, scaled by 2^shift so that the quotient
        // has 63 or 64 bits; the remainder only tells whether it is exact.
        BigInteger divisor{1};
        divisor.multiply_by_power_of_5(-exponent);
        const int shift = 63 + divisor.bit_length() - bit_length(number.significand);
        BigInteger remainder{number.significand};
        remainder.shift_left(shift);
        divisor.shift_left(63);
        std::uint64_t quotient = 0;
        for (int bit = 63; bit >= 0; --bit) {
            if (remainder.subtract_if_not_larger(divisor)) {
                quotient |= std::uint64_t{1} << bit;
            }
            divisor.shift_right_one();
        }
        magnitude = round_to_double(quotient, exponent - shift, !remainder.is_zero());
    }
    return signed_value(number.negative, magnitude);
}

float to_float(double value) { return stored(static_cast<float>(value)); }

} // namespace platform
