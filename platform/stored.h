// Rounding that survives excess precision. With x87 arithmetic
// (FLT_EVAL_METHOD 2) the compiler may keep a float or double expression in an
// 80-bit register; copying the value through its object representation forces
// the store, and with it the rounding to the declared type.
#pragma once

#include <cstdint>
#include <cstring>

namespace platform {

inline float stored(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    std::memcpy(&value, &bits, sizeof bits);
    return value;
}

inline double stored(double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    std::memcpy(&value, &bits, sizeof bits);
    return value;
}

} // namespace platform
