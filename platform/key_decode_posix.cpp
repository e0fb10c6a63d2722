// SPDX-License-Identifier: MIT
// A key from the bytes a terminal sends for it: a character (UTF-8 read whole),
// Esc alone, Alt with a key, or a control sequence for a cursor, editing or
// function key, read through to its end so that none of it stays queued, or a
// keypad key in application keypad mode, which gives its character.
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

bool is_parameter(int byte) { return byte >= 0x30 && byte <= 0x3f; }
bool is_intermediate(int byte) { return byte >= 0x20 && byte <= 0x2f; }

// What the keypad types in application keypad mode (Esc =), where it sends
// Esc O and a letter instead of its character (as a VT100's keypad does):
// Enter, =, then * + , - . / and the digits 0 to 9 from j to y. The
// characters are the ones the keypad types in numeric mode and on a console.
// 0 for any other final byte (F1-F4, cursor keys in application mode).
int keypad_character(int final_byte)
{
    if (final_byte == 'M') {
        return '\r';
    }
    if (final_byte == 'X') {
        return '=';
    }
    if (final_byte >= 'j' && final_byte <= 'y') {
        return "*+,-./0123456789"[final_byte - 'j'];
    }
    return special_key;
}

// The rest of a CSI (Esc [) or SS3 (Esc O) sequence, read through to its final
// byte whatever the sequence is: cursor, editing, function and keypad keys,
// with or without modifiers. ECMA-48's form (5.4): parameter bytes 0x30-0x3f,
// intermediate bytes 0x20-0x2f, one final byte 0x40-0x7e. Any other byte
// ends the sequence too, so that a broken one never swallows more.
//
// Two departures, for what real terminals send:
// - A `$` right after the parameters is the final byte: rxvt-unicode ends its
//   Shift-modified keys so (Shift+Delete Esc [ 3 $, Shift+F12 Esc [ 2 4 $).
//   A true intermediate `$` comes only in replies to requests (DECRQM's
//   Esc [ ? 1 $ y, say), which this program never makes, so it never arrives
//   from the keyboard; waiting for a final byte after it would take the next
//   key typed with it, or wait the whole timeout for nothing.
// - SS3 takes one byte in ECMA-48, but some terminals put a modifier before
//   it (Shift+F1 as Esc O 2 P): parameters are read there too, and a keypad
//   key gives its character whatever the modifier (Esc O 5 k, +), as Alt with
//   a key gives the key's character.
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
    while (is_parameter(byte)) {
        byte = next_byte(terminal, sequence_timeout_ms);
    }
    if (introducer == '[' && byte == '$') {
        return special_key;
    }
    while (is_intermediate(byte)) {
        byte = next_byte(terminal, sequence_timeout_ms);
    }
    return introducer == 'O' ? keypad_character(byte) : special_key;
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
