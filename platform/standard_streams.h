// SPDX-License-Identifier: MIT
// The process's standard streams, set up before main.
#pragma once

#include "platform/text_stream.h"

namespace platform {

// Gathered until a flush, a line end, an extraction from standard input or
// the end of the program.
OutputStream& standard_output();

// Every insertion is written at once.
OutputStream& standard_error();

// Tied to standard output.
InputStream& standard_input();

} // namespace platform
