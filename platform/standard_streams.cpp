// SPDX-License-Identifier: MIT
// The standard streams' buffering and tie, the same on every platform.
#include "platform/standard_streams.h"

#include "platform/standard_bytes.h"

namespace platform {

OutputStream& standard_output()
{
    static OutputStream stream{standard_output_bytes(), OutputStream::Buffering::gathered};
    return stream;
}

OutputStream& standard_error()
{
    static OutputStream stream{standard_error_bytes(), OutputStream::Buffering::per_write};
    return stream;
}

InputStream& standard_input()
{
    static InputStream stream{standard_input_bytes(), &standard_output()};
    return stream;
}

} // namespace platform
