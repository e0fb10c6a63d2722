// SPDX-License-Identifier: MIT
// The bytes behind the standard streams: the process's standard descriptors
// or handles, one file per platform.
#pragma once

#include "platform/text_stream.h"

namespace platform {

ByteSource& standard_input_bytes();
ByteSink& standard_output_bytes();
ByteSink& standard_error_bytes();

} // namespace platform
