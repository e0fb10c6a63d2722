// SPDX-License-Identifier: MIT
// Decoding one key from the bytes a terminal sends for it.
#pragma once

#include <csignal>

namespace platform {

// Reads one key from `terminal`, already in the key mode, and gives what
// read_key() gives for it: its character as a signed byte (a keypad key's in
// either keypad mode, and a key with modifiers sent as a control sequence the
// character a console gives for it), 0 for a cursor, editing or function key,
// -1 when the terminal hangs up or fails. A control sequence may start with
// Esc [ or Esc O, or with their 8-bit forms 0x9B and 0x8F. `erase` is the terminal's erase
// character (or _POSIX_VDISABLE), read at each use since a signal handler may take it afresh while
// the key is awaited.
int decode_key(int terminal, const volatile std::sig_atomic_t& erase);

} // namespace platform
