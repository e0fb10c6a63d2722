// SPDX-License-Identifier: MIT
// The standard streams' buffering and tie, the same on every platform.
#include "platform/standard_streams.h"

#include "platform/standard_bytes.h"

namespace platform {

namespace {
// Set up before main, in this order, and so without the guard a function's
// static needs (from the C++ runtime, which the program does not link); at
// the end of the program the output streams flush.
OutputStream output{standard_output_bytes(), OutputStream::Buffering::gathered};
OutputStream error{standard_error_bytes(), OutputStream::Buffering::per_write};
InputStream input{standard_input_bytes(), &output};
} // namespace

OutputStream& standard_output() { return output; }

OutputStream& standard_error() { return error; }

InputStream& standard_input() { return input; }

} // namespace platform
