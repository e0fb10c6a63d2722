// SPDX-License-Identifier: MIT
// Formatted extraction of a single-precision value, as the console runtime's
// stream library performs it.
#pragma once

namespace platform {

class InputStream;

// Skips white space, reads one decimal number and stores it in `value`,
// updating the stream's failed and end-of-input states:
// - no digit where a number should start: `value` = 0, failed;
// - an exponent letter without a digit after it: `value` = the digits before it, failed;
// - the input ends before a number: `value` untouched, failed and at the end;
// - the input ends right behind a number: the number is stored, at the end.
// A stream that is not good is left failed and nothing is read or stored.
void extract_float(InputStream& in, float& value);

} // namespace platform
