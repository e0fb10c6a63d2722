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

#ifdef _WIN32
// The console input mode for the wait, made from the mode in force: no line
// input, no echo, Ctrl+C an ordinary key, keys as input records rather than
// virtual-terminal sequences; the rest as it was.
unsigned long console_key_mode(unsigned long mode);
#endif

// Points of the POSIX wait, in the wait itself and in its signal handlers, at
// which a test build (POINT_DISTANCE_KEY_READ_SEAM) calls key_read_seam(),
// which may raise a signal there. The program itself has no such call.
enum class KeyReadPoint {
    mode_taken,       // the wait's first reading of the mode, before its switch
    switched,         // the wait's first switch, right after it
    mode_restored,    // the wait's own restore of the terminal, at its end
    handler_restored, // a termination signal's handler, right after its restore
    switched_back,    // a stop or SIGCONT handler, right after switching again
};
#ifdef POINT_DISTANCE_KEY_READ_SEAM
void key_read_seam(KeyReadPoint point); // async-signal-safe
#endif

} // namespace platform
