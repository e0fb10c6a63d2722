// SPDX-License-Identifier: MIT
// The key read on the console's own input ("CONIN$"), so that it waits at the
// console even when standard input is redirected and never consumes any of it.
// The device is opened for each key read, as the POSIX side opens /dev/tty:
// a process has one console, so opening it late changes nothing but keeps the
// handle's life as short as the wait.
#include "platform/key_read.h"

#include <atomic>
#include <windows.h>

namespace platform {

namespace {

constexpr int no_console = -1;
constexpr int special_key = 0;
constexpr int escape = 0x1b;
// decode() result for an event that does not end the wait.
constexpr int not_a_key = 0x100;

// ---- Switching the console -------------------------------------------------
//
// What the control handler needs to put the console back. Set before the
// handler is installed and before the console is switched.
HANDLE g_console = INVALID_HANDLE_VALUE;
DWORD g_saved_mode = 0;
std::atomic<bool> g_switched{false};

// Ctrl+Break or a closing console ends the process from another thread while
// the wait goes on: put the console back first, then leave the event to the
// next handler (in the end the default one, which ends the process).
BOOL WINAPI restore_and_pass_on(DWORD /*event*/)
{
    if (g_switched.load()) {
        (void)SetConsoleMode(g_console, g_saved_mode);
    }
    return FALSE;
}

// Raw key input for the length of one key read: no line editing, no echo, and
// Ctrl+C an ordinary key rather than a Ctrl+C event. The input buffer
// is never flushed: a key typed ahead is the key read.
class KeyMode {
public:
    KeyMode(HANDLE console, DWORD saved)
    {
        g_console = console;
        g_saved_mode = saved;
        // The handler first, so that no event finds the console switched and unguarded.
        guarded_ = SetConsoleCtrlHandler(restore_and_pass_on, TRUE) != FALSE;
        g_switched.store(true);
        active_ = SetConsoleMode(console, console_key_mode(saved)) != FALSE;
    }

    KeyMode(const KeyMode&) = delete;
    KeyMode& operator=(const KeyMode&) = delete;

    ~KeyMode()
    {
        (void)SetConsoleMode(g_console, g_saved_mode);
        g_switched.store(false);
        if (guarded_) {
            (void)SetConsoleCtrlHandler(restore_and_pass_on, FALSE);
        }
    }

    [[nodiscard]] bool active() const { return active_; }

private:
    bool guarded_ = false;
    bool active_ = false;
};

// ---- Decoding a key --------------------------------------------------------

int signed_byte(CHAR character)
{
    const auto byte = static_cast<unsigned char>(character);
    return byte >= 0x80 ? byte - 0x100 : byte;
}

// Cursor, editing and function keys type no character; they end the wait
// with 0, alone or with Shift, Ctrl or Alt.
bool is_special(WORD virtual_key)
{
    return (virtual_key >= VK_PRIOR && virtual_key <= VK_DOWN) || virtual_key == VK_INSERT ||
           virtual_key == VK_DELETE || (virtual_key >= VK_F1 && virtual_key <= VK_F12);
}

// The key's result, or not_a_key for a release and for a key that types
// nothing (Shift, Ctrl, Alt and the lock keys alone, among others).
int decode(const KEY_EVENT_RECORD& key)
{
    if (key.bKeyDown == FALSE) {
        return not_a_key;
    }
    if (key.uChar.AsciiChar != 0) {
        return signed_byte(key.uChar.AsciiChar);
    }
    if (is_special(key.wVirtualKeyCode)) {
        return special_key;
    }
    if (key.wVirtualKeyCode == VK_ESCAPE) {
        return escape; // some consoles deliver Esc without its character
    }
    return not_a_key;
}

// Input records one at a time, so that nothing behind the key is taken.
int read_one_key(HANDLE console)
{
    for (;;) {
        INPUT_RECORD record{};
        DWORD count = 0;
        if (ReadConsoleInputA(console, &record, 1, &count) == FALSE) {
            return no_console;
        }
        if (count == 0) {
            continue; // no record: wine's console ends a read so when it drops a Ctrl+C
        }
        if (record.EventType != KEY_EVENT) {
            continue; // mouse, focus, menu and window size events
        }
        const int key = decode(record.Event.KeyEvent);
        if (key != not_a_key) {
            return key;
        }
    }
}

} // namespace

// Virtual-terminal input off too: with it, a console delivers a cursor key as
// the characters Esc [ A, and the key read would give 27 and leave "[A".
unsigned long console_key_mode(unsigned long mode)
{
    return mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                      ENABLE_PROCESSED_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT);
}

int read_key()
{
    HANDLE console =
        CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE) {
        return no_console;
    }
    int key = no_console;
    DWORD saved = 0;
    if (GetConsoleMode(console, &saved) != FALSE) {
        const KeyMode key_mode{console, saved};
        if (key_mode.active()) {
            key = read_one_key(console);
        }
    }
    (void)CloseHandle(console);
    return key;
}

} // namespace platform
