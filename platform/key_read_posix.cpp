// SPDX-License-Identifier: MIT
// The key read on the controlling terminal (/dev/tty), so that it waits at the
// terminal even when standard input is redirected and never consumes any of it:
// the terminal's mode for the wait, and the signal guard that puts it back.
// The key itself is decoded in key_decode_posix.cpp.
#include "platform/key_read.h"

#include "platform/key_decode_posix.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int no_terminal = -1;

// The test build's hook at a point of the wait; nothing in the program.
#ifdef POINT_DISTANCE_KEY_READ_SEAM
void at(KeyReadPoint point) { key_read_seam(point); }
#else
void at(KeyReadPoint /*point*/) {}
#endif

// What a signal handler needs to put the terminal back. Changed only with the
// guarded signals blocked (in the wait) or from a handler (which runs with them
// blocked), so that a handler always finds the mode and the flag in agreement.
// The handlers also keep the terminal right if they do nest, as they do under
// an emulator that ignores sa_mask: g_switched is 0 only while the terminal is
// in the saved mode, and once an ending signal has come (g_ending) nothing
// switches it again.
int g_terminal = -1;
termios g_saved_mode{};
termios g_key_mode{};
volatile std::sig_atomic_t g_switched = 0;
volatile std::sig_atomic_t g_ending = 0;
volatile std::sig_atomic_t g_erase = _POSIX_VDISABLE; // the saved mode's erase character
sigset_t g_guarded{};

// Every catchable signal whose default action ends the process, with or
// without a core dump, besides the real-time ones. SIGIO ends it where it is
// SIGPOLL, and is ignored by default elsewhere. SIGPIPE is left out: the program
// ignores it (standard_streams_posix.cpp).
constexpr int ending_signals[] = {
    SIGTERM,   SIGHUP,  SIGINT,  SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF,
    SIGXCPU,   SIGXFSZ, SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,  SIGABRT, SIGSYS,    SIGTRAP,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
};

// The key mode made from a mode: no line editing, no echo, no signal keys, no
// flow control, no CR/NL translation, one byte at a time.
termios key_mode_of(const termios& mode)
{
    termios key_mode = mode;
    key_mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    key_mode.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR);
    key_mode.c_cc[VMIN] = 1;
    key_mode.c_cc[VTIME] = 0;
    return key_mode;
}

// Takes `mode` as the mode to give back, and the key mode from it.
void save_mode(const termios& mode)
{
    g_saved_mode = mode;
    g_key_mode = key_mode_of(mode);
    g_erase = mode.c_cc[VERASE];
}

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

void set_signal_mask(int how, int signal_number)
{
    sigset_t set{};
    sigemptyset(&set);
    sigaddset(&set, signal_number);
    sigprocmask(how, &set, nullptr);
}

void set_default_action(int signal_number)
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
}

// A handler runs with every guarded signal blocked: handlers never nest.
void install(int signal_number, void (*handler)(int), struct sigaction* previous)
{
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = SA_RESTART;
    action.sa_mask = g_guarded;
    sigaction(signal_number, &action, previous);
}

// Signals that end the process: put the terminal back, then die of the same
// signal with its default action (a core dump where it dumps core). g_switched
// stays as it is: a handler nested here restores again rather than not at all.
extern "C" void restore_and_die(int signal_number)
{
    const int saved_errno = errno;
    g_ending = 1;
    if (g_switched != 0) {
        (void)set_mode(g_saved_mode);
        at(KeyReadPoint::handler_restored);
    }
    set_default_action(signal_number);
    (void)raise(signal_number);
    set_signal_mask(SIG_UNBLOCK, signal_number); // delivered here; the other guarded stay blocked
    errno = saved_errno;
}

// The stop signal: put the terminal back while stopped. When continued, take
// the terminal's mode afresh, since the user may have changed it meanwhile,
// and switch again.
extern "C" void suspend(int signal_number)
{
    const int saved_errno = errno;
    const bool switched = g_switched != 0;
    if (switched) {
        (void)set_mode(g_saved_mode);
        g_switched = 0;
    }
    set_default_action(signal_number);
    (void)raise(signal_number);
    // Stops here until SIGCONT; at once goes on in an orphaned process group,
    // where the stop is discarded.
    set_signal_mask(SIG_UNBLOCK, signal_number);
    set_signal_mask(SIG_BLOCK, signal_number);
    install(signal_number, suspend, nullptr);
    if (switched && g_ending == 0) {
        termios current{};
        if (tcgetattr(g_terminal, &current) == 0) {
            save_mode(current); // while g_switched is 0, no handler reads it
        }
        g_switched = 1;
        (void)set_mode(g_key_mode);
        at(KeyReadPoint::switched_back);
    }
    errno = saved_errno;
}

// The guarded signals blocked for the life of the object.
class GuardedBlocked {
public:
    GuardedBlocked() { sigprocmask(SIG_BLOCK, &g_guarded, &previous_); }
    GuardedBlocked(const GuardedBlocked&) = delete;
    GuardedBlocked& operator=(const GuardedBlocked&) = delete;
    ~GuardedBlocked() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

private:
    sigset_t previous_{};
};

// Raw key input for the length of one key read. Applied with TCSANOW and never
// TCSAFLUSH: a key typed ahead is the key read. For its length, the signals
// that would end or stop the process with the terminal switched are caught;
// one ignored at start stays ignored (as under nohup).
class KeyMode {
public:
    KeyMode(int terminal, const termios& saved)
    {
        sigemptyset(&g_guarded);
        for (const int signal_number : ending_signals) {
            sigaddset(&g_guarded, signal_number);
        }
#ifdef SIGRTMIN
        for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
            sigaddset(&g_guarded, signal_number);
        }
#endif
        sigaddset(&g_guarded, SIGTSTP);

        const GuardedBlocked blocked;
        g_terminal = terminal;
        g_ending = 0;
        save_mode(saved);
        for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
            struct sigaction current {};
            if (sigismember(&g_guarded, signal_number) == 1 &&
                sigaction(signal_number, nullptr, &current) == 0 &&
                (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_DFL) {
                install(signal_number, signal_number == SIGTSTP ? suspend : restore_and_die,
                        &previous_[static_cast<std::size_t>(signal_number)]);
                installed_[static_cast<std::size_t>(signal_number)] = true;
            }
        }
        active_ = set_mode(g_key_mode);
        g_switched = 1;
    }

    KeyMode(const KeyMode&) = delete;
    KeyMode& operator=(const KeyMode&) = delete;

    // A guarded signal that comes meanwhile is delivered once the terminal is
    // back and the previous actions are in place.
    ~KeyMode()
    {
        const GuardedBlocked blocked;
        (void)set_mode(g_saved_mode);
        at(KeyReadPoint::mode_restored);
        g_switched = 0;
        for (std::size_t i = 0; i < installed_.size(); ++i) {
            if (installed_[i]) {
                sigaction(static_cast<int>(i), &previous_[i], nullptr);
            }
        }
    }

    [[nodiscard]] bool active() const { return active_; }

private:
    bool active_ = false;
    std::array<bool, NSIG> installed_{};
    std::array<struct sigaction, NSIG> previous_{};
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
            key = decode_key(terminal, g_erase);
        }
    }
    ::close(terminal);
    return key;
}

} // namespace platform
