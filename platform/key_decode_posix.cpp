// SPDX-License-Identifier: MIT
// A key from the bytes a terminal sends for it: a character (UTF-8 read whole),
// Esc alone, Alt with a key, or a control sequence for a cursor, editing or
// function key, read through to its end so that none of it stays queued, a
// keypad key in application keypad mode, which gives its character, or a key
// with modifiers sent as a control sequence, which gives the character a
// console gives for it.
#include "platform/key_decode_posix.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <poll.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int special_key = 0;
constexpr int backspace = 8;
constexpr int line_feed = 0x0a;
constexpr int carriage_return = 0x0d;
constexpr int escape = 0x1b;
constexpr int del = 0x7f;
// The 8-bit forms of Esc [ and Esc O, which a terminal sends in place of the
// two bytes once told to (S8C1T, Esc SP G). In UTF-8 neither can start a
// character, and in a one-byte locale they are C1 controls, never printable.
constexpr int csi_8bit = 0x9b;
constexpr int ss3_8bit = 0x8f;
// The result for what is no key press and does not end the wait: a key
// release, or a modifier or lock key alone, as kitty can report them.
constexpr int not_a_key = 0x100;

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

// The parameters of a CSI sequence as the modified-key forms use them: up to
// three fields split by `;`, each of up to three numbers split by `:` (kitty's
// key code:shifted key:base key, and modifiers:event type). A number is kept
// up to too_large, beyond every Unicode code point. A private marker
// (< = > ?), a fourth field or a fourth number in a field makes the sequence
// none of those forms.
class Parameters {
public:
    static constexpr int absent = -1;
    static constexpr int too_large = 0x110000;

    void take(int byte)
    {
        if (byte == ';') {
            if (field_ + 1 == fields_kept) {
                usable_ = false;
            } else {
                ++field_;
                part_ = 0;
            }
        } else if (byte == ':') {
            sub_parameters_ = true;
            if (part_ + 1 == parts) {
                usable_ = false;
            } else {
                ++part_;
            }
        } else if (byte >= '0' && byte <= '9') {
            int& number = numbers_[field_][part_];
            number = std::min(std::max(number, 0) * 10 + (byte - '0'), too_large);
        } else {
            usable_ = false;
        }
    }

    [[nodiscard]] bool usable() const { return usable_; }
    [[nodiscard]] bool has_sub_parameters() const { return sub_parameters_; }
    [[nodiscard]] std::size_t fields() const { return field_ + 1; }
    // A number, or `absent` where it was left out.
    [[nodiscard]] int at(std::size_t field, std::size_t part) const
    {
        return numbers_[field][part];
    }

private:
    static constexpr std::size_t fields_kept = 3;
    static constexpr std::size_t parts = 3;

    std::array<std::array<int, parts>, fields_kept> numbers_{
        {{absent, absent, absent}, {absent, absent, absent}, {absent, absent, absent}}};
    std::size_t field_ = 0;
    std::size_t part_ = 0;
    bool sub_parameters_ = false;
    bool usable_ = true;
};

// The first byte of the code point's UTF-8 form, as the key gives when it
// arrives as the character itself.
int utf8_lead(int code)
{
    if (code < 0x80) {
        return code;
    }
    if (code < 0x800) {
        return 0xc0 | (code >> 6);
    }
    if (code < 0x10000) {
        return 0xe0 | (code >> 12);
    }
    return 0xf0 | (code >> 18);
}

// kitty's keys that type no character have codes of their own in the
// private-use area (57344 up). The keypad's keys give their characters, as in
// either keypad mode (KP_0 to KP_9, then . / * - + Enter = and the
// separator); the modifier and lock keys alone, which kitty reports when told
// to report every key, do not end the wait, as on a console; the rest (F13 to
// F35, the keypad's cursor keys and its 5 with Num Lock off, the media keys,
// Print Screen, Pause, Menu) give 0, as function keys do.
int kitty_key(int code)
{
    constexpr int caps_lock = 57358;
    constexpr int num_lock = 57360;
    constexpr int keypad_0 = 57399;
    constexpr int keypad_separator = 57416;
    constexpr int left_shift = 57441;
    constexpr int level5_shift = 57454;
    if (code >= keypad_0 && code <= keypad_separator) {
        return "0123456789./*-+\r=,"[code - keypad_0];
    }
    if ((code >= caps_lock && code <= num_lock) || (code >= left_shift && code <= level5_shift)) {
        return not_a_key;
    }
    return special_key;
}

// What a console gives for the key whose character is `code` (Shift already
// applied), with Ctrl held or not. Ctrl makes the control code of @, A to Z,
// [ \ ] ^ _ and a to z (0 to 31), LF of Return and DEL of Backspace, as a
// console's keyboard layout does; with any other key (digits, space, Tab,
// punctuation) it adds nothing, as Alt and the logo and lock keys never do.
// Backspace, sent as 8 or as DEL, gives 8. Code points that are not
// characters give 0 as a function key does: surrogates, the rest of the
// private-use ones and those beyond Unicode. Others beyond ASCII give their
// UTF-8 form's first byte.
int key_character(int code, bool ctrl)
{
    constexpr int private_use_first = 0xe000;
    constexpr int private_use_last = 0xf8ff;
    constexpr int surrogate_first = 0xd800;
    if (code >= private_use_first && code <= private_use_last) {
        return kitty_key(code);
    }
    if (code == backspace || code == del) {
        return ctrl ? del : backspace;
    }
    if (ctrl && ((code >= '@' && code <= '_') || (code >= 'a' && code <= 'z'))) {
        return code & 0x1f;
    }
    if (ctrl && code == carriage_return) {
        return line_feed;
    }
    if (code >= surrogate_first && code < private_use_first) {
        return special_key;
    }
    if (code >= Parameters::too_large) {
        return special_key;
    }
    return signed_byte(utf8_lead(code));
}

// A key with modifiers, sent whole as a control sequence:
// - xterm's modifyOtherKeys (and tmux's extended keys): Esc [ 27 ; m ; code ~;
// - the CSI u form (xterm's formatOtherKeys, kitty's keyboard protocol, foot,
//   tmux, pangoterm): Esc [ code ; m u, or Esc [ code u, where
//   kitty may add the shifted and the base key (code:shifted:base), the
//   event type (m:event) and the text as a third field.
// m is 1 plus the modifiers' bits: 1 Shift, 2 Alt, 4 Ctrl, 8 Super or Meta,
// and for kitty 16 Hyper, 32 Meta, 64 Caps Lock, 128 Num Lock. Only Ctrl
// changes the result (key_character()). Shift is in the code already in the
// ~ form; in the u form it is in kitty's shifted key where given, and
// otherwise, since kitty and foot send a letter's base key, Shift with a to z
// gives A to Z (a u form with the shifted code already in it, xterm's, has
// A to Z there). A release (event 3) is no key press.
// Any other CSI sequence is a cursor, editing or function key: 0.
int modified_key(const Parameters& parameters, int final_byte)
{
    constexpr int other_key = 27; // xterm's first parameter for the form
    constexpr int shift = 1;
    constexpr int ctrl = 4;
    constexpr int release = 3;
    if (!parameters.usable()) {
        return special_key;
    }
    const int modifiers = std::max(parameters.at(1, 0) - 1, 0);
    const bool with_ctrl = (modifiers & ctrl) != 0;
    if (final_byte == '~' && parameters.fields() == 3 && !parameters.has_sub_parameters() &&
        parameters.at(0, 0) == other_key && parameters.at(2, 0) != Parameters::absent) {
        return key_character(parameters.at(2, 0), with_ctrl);
    }
    if (final_byte == 'u' && parameters.at(0, 0) != Parameters::absent) {
        if (parameters.at(1, 1) == release) {
            return not_a_key;
        }
        int code = parameters.at(0, 0);
        if ((modifiers & shift) != 0) {
            const int shifted = parameters.at(0, 1);
            if (shifted != Parameters::absent) {
                code = shifted;
            } else if (code >= 'a' && code <= 'z') {
                code -= 'a' - 'A'; // kitty's base key, its Shift apart
            }
        }
        return key_character(code, with_ctrl);
    }
    return special_key;
}

// The rest of a CSI (Esc [) or SS3 (Esc O) sequence, read through to its final
// byte whatever the sequence is: cursor, editing, function and keypad keys,
// with or without modifiers. ECMA-48's form (5.4): parameter bytes 0x30-0x3f,
// intermediate bytes 0x20-0x2f, one final byte 0x40-0x7e. Any other byte
// ends the sequence too, so that a broken one never swallows more. `alone`:
// the result when nothing follows the introducer.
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
int control_sequence(int terminal, int introducer, int alone)
{
    int byte = next_byte(terminal, sequence_timeout_ms);
    if (byte < 0) {
        return alone;
    }
    if (introducer == '[' && byte == '[') {
        next_byte(terminal, sequence_timeout_ms); // Linux console F1-F5: Esc [ [ A-E
        return special_key;
    }
    Parameters parameters;
    while (is_parameter(byte)) {
        parameters.take(byte);
        byte = next_byte(terminal, sequence_timeout_ms);
    }
    if (introducer == '[' && byte == '$') {
        return special_key;
    }
    const bool intermediates = is_intermediate(byte);
    while (is_intermediate(byte)) {
        byte = next_byte(terminal, sequence_timeout_ms);
    }
    if (introducer == 'O') {
        return keypad_character(byte);
    }
    return intermediates ? special_key : modified_key(parameters, byte);
}

// An 8-bit introducer: the sequence it starts, or the byte itself when nothing
// follows it.
int eight_bit_sequence(int terminal, int introducer)
{
    return control_sequence(terminal, introducer == csi_8bit ? '[' : 'O', signed_byte(introducer));
}

bool is_8bit_introducer(int byte) { return byte == csi_8bit || byte == ss3_8bit; }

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
        return control_sequence(terminal, next, next); // alone: Alt+[ or Alt+O
    }
    if (is_8bit_introducer(next)) {
        return eight_bit_sequence(terminal, next);
    }
    return character_key(terminal, next, erase); // Alt+key: the key's character
}

} // namespace

// The erase character is read once the first byte has come: a stop during the
// wait may have taken a new one. A key release, which only a terminal's
// keyboard protocol reports, is skipped, as a console skips it.
int decode_key(int terminal, const volatile std::sig_atomic_t& erase)
{
    for (;;) {
        const int byte = next_byte(terminal, wait_forever);
        if (byte < 0) {
            return ended;
        }
        int key = 0;
        if (byte == escape) {
            key = escape_key(terminal, erase);
        } else if (is_8bit_introducer(byte)) {
            key = eight_bit_sequence(terminal, byte);
        } else {
            key = character_key(terminal, byte, erase);
        }
        if (key != not_a_key) {
            return key;
        }
    }
}

} // namespace platform
