// SPDX-License-Identifier: MIT
// A key from the bytes a terminal sends for it: a character (UTF-8 read whole),
// Esc alone, Alt with a key, or a control sequence for a cursor, editing or
// function key, read through to its end so that none of it stays queued.
#include "platform/key_decode_posix.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int special_key = 0;
constexpr int backspace = 8;
constexpr int escape = 0x1b;

// Long enough for the rest of a control sequence to arrive, short enough for
// a lone Esc to feel immediate.
constexpr int sequence_timeout_ms = 100;
constexpr int wait_forever = -1;

// next_byte() results besides a byte.
constexpr int ended = -1;
constexpr int timed_out = -2;

// One byte, waiting at most `timeout_ms` (or forever).
int next_byte(int terminal, int timeout_ms)
{
    if (timeout_ms != wait_forever) {
        pollfd request{terminal, POLLIN, 0};
        int ready = 0;
        do {
            ready = poll(&request, 1, timeout_ms);
        } while (ready < 0 && errno == EINTR);
        if (ready == 0) {
            return timed_out;
        }
        if (ready < 0) {
            return ended;
        }
    }
    for (;;) {
        unsigned char byte = 0;
        const ssize_t count = ::read(terminal, &byte, 1);
        if (count == 1) {
            return byte;
        }
        if (count < 0 && errno == EINTR) {
            continue;
        }
        return ended; // hang-up, end of file or a read error
    }
}

int signed_byte(int byte) { return byte >= 0x80 ? byte - 0x100 : byte; }

int utf8_continuation_bytes(int lead)
{
    if (lead >= 0xc2 && lead <= 0xdf) {
        return 1;
    }
    if (lead >= 0xe0 && lead <= 0xef) {
        return 2;
    }
    if (lead >= 0xf0 && lead <= 0xf4) {
        return 3;
    }
    return 0;
}

// A key that types a character: its first byte. A multibyte character is read
// whole so that none of it stays queued.
int character_key(int terminal, int byte, int erase)
{
    if (erase != _POSIX_VDISABLE && byte == erase) {
        return backspace; // what the Backspace key gives on a console
    }
    for (int i = utf8_continuation_bytes(byte); i > 0; --i) {
        const int next = next_byte(terminal, sequence_timeout_ms);
        if (next < 0 || (next & 0xc0) != 0x80) {
            break;
        }
    }
    return signed_byte(byte);
}

// The rest of a CSI (Esc [) or SS3 (Esc O) sequence, read through to its final
// byte whatever the sequence is: cursor, editing and function keys, with or
// without modifiers.
int control_sequence(int terminal, int introducer)
{
    int byte = next_byte(terminal, sequence_timeout_ms);
    if (byte < 0) {
        return introducer; // Alt+[ or Alt+O
    }
    if (introducer == '[' && byte == '[') {
        next_byte(terminal, sequence_timeout_ms); // Linux console F1-F5: Esc [ [ A-E
        return special_key;
    }
    // Parameter bytes 0x30-0x3f and intermediate bytes 0x20-0x2f, then the
    // final byte 0x40-0x7e.
    while (byte >= 0x20 && byte <= 0x3f) {
        byte = next_byte(terminal, sequence_timeout_ms);
    }
    return special_key;
}

int escape_key(int terminal, int erase)
{
    int next = next_byte(terminal, sequence_timeout_ms);
    while (next == escape) { // Alt with Esc or with a special key
        next = next_byte(terminal, sequence_timeout_ms);
    }
    if (next < 0) {
        return escape; // nothing followed: the Esc key itself
    }
    if (next == '[' || next == 'O') {
        return control_sequence(terminal, next);
    }
    return character_key(terminal, next, erase); // Alt+key: the key's character
}

} // namespace

// The erase character is read once the first byte has come: a stop during the
// wait may have taken a new one.
int decode_key(int terminal, const volatile std::sig_atomic_t& erase)
{
    const int byte = next_byte(terminal, wait_forever);
    if (byte < 0) {
        return ended;
    }
    if (byte == escape) {
        return escape_key(terminal, erase);
    }
    return character_key(terminal, byte, erase);
}

} // namespace platform
