// SPDX-License-Identifier: MIT
// The console key read: one key from the terminal's own keyboard, without echo
// and without waiting for Enter, whatever standard input is.
#pragma once

namespace platform {

// The key's character as a signed byte (Enter 13, Esc 27, Ctrl+C 3, bytes from
// 0x80 up as -128 to -1); 0 for a cursor, editing or function key; -1 at once
// when there is no terminal or it cannot be used. Keys typed ahead are taken,
// and the terminal's mode is restored before returning.
int read_key();

} // namespace platform
