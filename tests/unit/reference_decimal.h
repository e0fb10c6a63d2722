// SPDX-License-Identifier: MIT
// An independent reference, built on MPFR, for the value that extracting one
// number stores. It shares no code with the program.
#pragma once

#include <string_view>
#include <vector>

namespace decimal_reference {

// `text` is a whole number as the extraction grammar matches it: an optional
// sign, digits with an optional full stop, an optional exponent ("e" or "E",
// optional sign, at least one digit). Throws std::invalid_argument otherwise.

// The first 17 significant digits of `text`, later ones taken as zeros,
// rounded to double precision (ties to even, gradual underflow, overflow to
// infinity, zeros and infinities keep the sign).
double truncated_to_double(std::string_view text);

// truncated_to_double(text) rounded to single precision in the same way: the
// value the extraction stores.
float extracted_float(std::string_view text);

// For contrast with the above: every digit of `text` rounded in, straight to
// double precision, or straight to single precision (a single rounding).
double exact_to_double(std::string_view text);
float exact_to_float(std::string_view text);

// What one extraction from a text stream leaves behind.
struct Extraction {
    float stored; // the value stored, or the variable's value before
    bool failed;
    bool at_end;
};

// `count` extractions in a row from a text stream over `input`, each into a
// variable holding `before`. The stream drops carriage returns, ends at the
// first 0x1A, skips white space before a number and reads the longest start
// of `input` that a number of the grammar above can begin with: no digit in it
// stores 0 and fails; an exponent letter without digits stores the digits
// before it and fails; reading up to the end of the input sets the end state.
// A stream that has failed or reached the end reads and stores nothing more.
std::vector<Extraction> extractions(std::string_view input, int count, float before);

} // namespace decimal_reference
