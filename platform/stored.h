// SPDX-License-Identifier: MIT
// Rounding that survives excess precision. With x87 arithmetic
// (FLT_EVAL_METHOD 2) the compiler may keep a float or double expression in an
// 80-bit register, and it sees through a copy of the object representation
// once the copy is inlined; a volatile object has to be in memory, so writing
// the value there rounds it to the declared type. Where expressions are
// evaluated in their own type there is nothing to round.
#pragma once

#include <cfloat>

namespace platform {

inline float stored(float value)
{
#if FLT_EVAL_METHOD == 0
    return value;
#else
    const volatile float slot = value;
    return slot;
#endif
}

inline double stored(double value)
{
#if FLT_EVAL_METHOD == 0
    return value;
#else
    const volatile double slot = value;
    return slot;
#endif
}

} // namespace platform
