// SPDX-License-Identifier: MIT
// The key read on the controlling terminal (/dev/tty), so that it waits at the
// terminal even when standard input is redirected and never consumes any of it.
#include "platform/key_read.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int no_terminal = -1;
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

// The test build's hook at a point of the wait; nothing in the program.
#ifdef POINT_DISTANCE_KEY_READ_SEAM
void at(KeyReadPoint point) { key_read_seam(point); }
#else
void at(KeyReadPoint /*point*/) {}
#endif

// ---- Switching the terminal ------------------------------------------------
//
// What a signal handler needs to put the terminal back. Set before any handler
// is installed and before the terminal is switched.
int g_terminal = -1;
termios g_saved_mode{};
termios g_key_mode{};
volatile std::sig_atomic_t g_switched = 0;

bool set_mode(const termios& mode)
{
    for (;;) {
        if (tcsetattr(g_terminal, TCSANOW, &mode) == 0) {
            return true;
        }
        if (errno != EINTR) {
            return false;
        }
    }
}

void set_default_action(int signal_number)
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
}

// Termination signals: put the terminal back, then die of the signal.
extern "C" void restore_and_die(int signal_number)
{
    if (g_switched != 0) {
        (void)set_mode(g_saved_mode);
    }
    at(KeyReadPoint::handler_restored);
    set_default_action(signal_number);
    (void)raise(signal_number); // delivered with the default action once the handler returns
}

extern "C" void suspend(int signal_number);

void install(int signal_number, void (*handler)(int), struct sigaction* previous)
{
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, previous);
}

// Stop signal: put the terminal back while stopped, switch again when continued.
extern "C" void suspend(int signal_number)
{
    const int saved_errno = errno;
    if (g_switched != 0) {
        (void)set_mode(g_saved_mode);
    }
    set_default_action(signal_number);
    sigset_t stop{};
    sigemptyset(&stop);
    sigaddset(&stop, signal_number);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    (void)raise(signal_number); // stops here until SIGCONT
    install(signal_number, suspend, nullptr);
    if (g_switched != 0) {
        (void)set_mode(g_key_mode);
    }
    errno = saved_errno;
}

struct Guard {
    int signal_number;
    void (*handler)(int);
};

constexpr std::array<Guard, 5> guards{{
    {SIGTERM, restore_and_die},
    {SIGHUP, restore_and_die},
    {SIGINT, restore_and_die},
    {SIGQUIT, restore_and_die},
    {SIGTSTP, suspend},
}};

// Raw key input for the length of one key read: no line editing, no echo, no
// signal keys, no flow control, no CR/NL translation, one byte at a time.
// Applied with TCSANOW and never TCSAFLUSH: a key typed ahead is the key read.
class KeyMode {
public:
    KeyMode(int terminal, const termios& saved)
    {
        g_terminal = terminal;
        g_saved_mode = saved;
        g_key_mode = saved;
        g_key_mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
        g_key_mode.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR);
        g_key_mode.c_cc[VMIN] = 1;
        g_key_mode.c_cc[VTIME] = 0;

        // Guards first, so that no signal finds the terminal switched and unguarded.
        for (std::size_t i = 0; i < guards.size(); ++i) {
            struct sigaction current {};
            sigaction(guards[i].signal_number, nullptr, &current);
            // An ignored signal stays ignored (as under nohup).
            installed_[i] = current.sa_handler == SIG_DFL;
            if (installed_[i]) {
                install(guards[i].signal_number, guards[i].handler, &previous_[i]);
            }
        }
        g_switched = 1;
        active_ = set_mode(g_key_mode);
    }

    KeyMode(const KeyMode&) = delete;
    KeyMode& operator=(const KeyMode&) = delete;

    ~KeyMode()
    {
        (void)set_mode(g_saved_mode);
        at(KeyReadPoint::mode_restored);
        g_switched = 0;
        for (std::size_t i = 0; i < guards.size(); ++i) {
            if (installed_[i]) {
                sigaction(guards[i].signal_number, &previous_[i], nullptr);
            }
        }
    }

    [[nodiscard]] bool active() const { return active_; }

private:
    bool active_ = false;
    std::array<bool, guards.size()> installed_{};
    std::array<struct sigaction, guards.size()> previous_{};
};

// The terminal on a descriptor above the standard ones: when 0, 1 or 2 is
// closed at start, the terminal must not take its number.
int open_terminal()
{
    const int terminal = ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0 || terminal > STDERR_FILENO) {
        return terminal;
    }
    const int moved = fcntl(terminal, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    ::close(terminal);
    return moved;
}

// ---- Decoding a key --------------------------------------------------------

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
int character_key(int terminal, int byte, cc_t erase)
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

int escape_key(int terminal, cc_t erase)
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

int read_one_key(int terminal, cc_t erase)
{
    const int byte = next_byte(terminal, wait_forever);
    if (byte < 0) {
        return no_terminal;
    }
    if (byte == escape) {
        return escape_key(terminal, erase);
    }
    return character_key(terminal, byte, erase);
}

} // namespace

int read_key()
{
    const int terminal = open_terminal();
    if (terminal < 0) {
        return no_terminal;
    }
    int key = no_terminal;
    termios saved{};
    if (tcgetattr(terminal, &saved) == 0) {
        const KeyMode key_mode{terminal, saved};
        if (key_mode.active()) {
            key = read_one_key(terminal, saved.c_cc[VERASE]);
        }
    }
    ::close(terminal);
    return key;
}

} // namespace platform
