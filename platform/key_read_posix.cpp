// SPDX-License-Identifier: MIT
// The key read on the controlling terminal (/dev/tty), so that it waits at the
// terminal even when standard input is redirected and never consumes any of it:
// the terminal's mode for the wait, set in the foreground only, and the signal
// and job-control guard that puts it back. The key itself is decoded in key_decode_posix.cpp.
#include "platform/key_read.h"

#include "platform/key_decode_posix.h"

#include <algorithm>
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
// guarded signals blocked (in the wait, or in a handler, which blocks them at
// once itself where an emulator does not apply sa_mask), so that a handler
// always finds the modes and the flag in agreement. g_switched is 0 only while
// the program has nothing to put back: the terminal in the saved mode, left
// alone in the background, or set by someone else since; once an ending
// signal has come (g_ending) nothing switches it again. g_mode_saved: a mode
// to give back has been taken in this wait.
int g_terminal = -1;
termios g_saved_mode{};
termios g_key_mode{};
volatile std::sig_atomic_t g_switched = 0;
volatile std::sig_atomic_t g_mode_saved = 0;
volatile std::sig_atomic_t g_ending = 0;
volatile std::sig_atomic_t g_erase = _POSIX_VDISABLE; // the saved mode's erase character
sigset_t g_guarded{};

// Every catchable signal whose default action ends the process, with or
// without a core dump, besides the real-time ones. SIGIO ends it where it is
// SIGPOLL, and is ignored by default elsewhere. SIGPIPE is left out: the program
// ignores it (standard_streams_posix.cpp). Signals 32 and 33 cannot be guarded:
// the C library keeps them for its threads, and refuses to block them or to
// give them a handler.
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

// The signals that stop the process and can be caught. SIGSTOP cannot: after
// it, SIGCONT is the only news.
constexpr int stop_signals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

bool is_stop_signal(int signal_number)
{
    return std::find(std::begin(stop_signals), std::end(stop_signals), signal_number) !=
           std::end(stop_signals);
}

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

// Whether `mode` already has all that the key mode turns off: the program's
// key mode, as it still is after a SIGSTOP or as a shell sets it again at
// `fg`, and any as raw, which is taken for it (the mode from before the wait
// put back over someone else's raw mode does less harm than the key mode left
// for good). Told by the flags rather than by a copy of the mode read
// back once set: a SIGSTOP between the setting and the reading back would let
// a mode set while stopped pass for the key mode; and the key mode with, say,
// a new erase character set while stopped is still the key mode.
bool is_key_mode(const termios& mode)
{
    const termios key_mode = key_mode_of(mode);
    return mode.c_lflag == key_mode.c_lflag && mode.c_iflag == key_mode.c_iflag &&
           mode.c_cc[VMIN] == key_mode.c_cc[VMIN] && mode.c_cc[VTIME] == key_mode.c_cc[VTIME];
}

// Takes `mode` as the mode to give back, and the key mode from it.
void save_mode(const termios& mode)
{
    g_saved_mode = mode;
    g_key_mode = key_mode_of(mode);
    g_erase = mode.c_cc[VERASE];
    g_mode_saved = 1;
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

// The saved mode back, where the terminal is still in the key mode: where it
// is not, someone else has set it since the program switched it (a shell that
// put its own mode back when the program stopped, or a user's stty), and that
// mode stands, since only what the program changed is the program's to undo.
// With SIGTTOU blocked: the kernel then lets a process outside the foreground
// set the mode, so that a restore never stops the program (a background job)
// nor fails with EIO (an orphaned one).
void restore_mode()
{
    sigset_t previous{};
    sigset_t tty_output{};
    sigemptyset(&tty_output);
    sigaddset(&tty_output, SIGTTOU);
    sigprocmask(SIG_BLOCK, &tty_output, &previous);
    termios current{};
    if (tcgetattr(g_terminal, &current) == 0 && is_key_mode(current)) {
        (void)set_mode(g_saved_mode);
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
}

bool in_foreground() { return tcgetpgrp(g_terminal) == getpgrp(); }

// With the guarded signals blocked, in the foreground only: the terminal's mode
// as it is now becomes the mode to give back, and the terminal is switched to
// the key mode made from it. After a stop, a key mode found is the program's
// own and no mode a user chose: still set after a SIGSTOP (or a SIGCONT with
// no stop), or set again at `fg` by a shell that keeps the mode it found when
// it saw the job stop (ksh93), which in a pipeline it can take before the
// program has put the terminal back. The mode to give back then stays the one
// from before the wait, and the terminal counts as switched. In the background
// the terminal is left alone: the next read stops the program with SIGTTIN,
// and SIGCONT brings it here again. `again`: after a stop, not the wait's
// first switch. False when the terminal cannot be read or set.
bool switch_if_foreground(bool again)
{
    if (g_ending != 0 || !in_foreground()) {
        return true;
    }
    termios current{};
    if (tcgetattr(g_terminal, &current) != 0) {
        return false;
    }
    if (!again) {
        at(KeyReadPoint::mode_taken);
    }
    if (again && g_mode_saved != 0 && is_key_mode(current)) {
        g_switched = 1;
        return true;
    }
    save_mode(current);
    g_switched = 1;
    if (!set_mode(g_key_mode)) {
        g_switched = 0;
        return false;
    }
    at(again ? KeyReadPoint::switched_back : KeyReadPoint::switched);
    return true;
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

// What sa_mask should have done, for an emulator that drops it (qemu-user for
// riscv64): the mask in force before the handler comes back at its return.
void block_guarded() { sigprocmask(SIG_BLOCK, &g_guarded, nullptr); }

// Signals that end the process: put the terminal back, then die of the same
// signal with its default action (a core dump where it dumps core). g_switched
// stays as it is: a handler nested here restores again rather than not at all.
extern "C" void restore_and_die(int signal_number)
{
    const int saved_errno = errno;
    block_guarded();
    g_ending = 1;
    if (g_switched != 0) {
        restore_mode();
        at(KeyReadPoint::handler_restored);
    }
    set_default_action(signal_number);
    (void)raise(signal_number);
    set_signal_mask(SIG_UNBLOCK, signal_number); // delivered here; the other guarded stay blocked
    errno = saved_errno;
}

// The stop signals: put the terminal back and stop with the same signal. When
// continued, take the terminal's mode afresh, since the shell or the user may
// have changed it meanwhile, and switch again, in the foreground only
// (continued with `bg`, the program is a background reader, and stops with
// SIGTTIN at its next read).
extern "C" void suspend(int signal_number)
{
    const int saved_errno = errno;
    block_guarded();
    if (g_switched != 0) {
        restore_mode();
        g_switched = 0;
    }
    set_default_action(signal_number);
    (void)raise(signal_number);
    // Stops here until SIGCONT; at once goes on in an orphaned process group,
    // where the stop is discarded.
    set_signal_mask(SIG_UNBLOCK, signal_number);
    set_signal_mask(SIG_BLOCK, signal_number);
    install(signal_number, suspend, nullptr);
    (void)switch_if_foreground(true);
    errno = saved_errno;
}

// SIGCONT, after a stop this program could not catch (SIGSTOP), or any later
// one (`fg` after `bg`): switch again if the terminal's mode is no longer the
// key mode, or was never switched, and the program is in the foreground.
extern "C" void resume(int /*signal_number*/)
{
    const int saved_errno = errno;
    block_guarded();
    (void)switch_if_foreground(true);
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

void (*handler_for(int signal_number))(int)
{
    if (signal_number == SIGCONT) {
        return resume;
    }
    return is_stop_signal(signal_number) ? suspend : restore_and_die;
}

// Raw key input for the length of one key read. Applied with TCSANOW and never
// TCSAFLUSH: a key typed ahead is the key read. For its length, the signals
// that would end or stop the process with the terminal switched are caught,
// and SIGCONT too; one ignored at start stays ignored (as under nohup). The
// mode is read inside the guard, so that a stop can come neither between the
// reading and the switch nor before the handlers are in place.
class KeyMode {
public:
    explicit KeyMode(int terminal)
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
        for (const int signal_number : stop_signals) {
            sigaddset(&g_guarded, signal_number);
        }
        sigaddset(&g_guarded, SIGCONT);

        const GuardedBlocked blocked;
        g_terminal = terminal;
        g_ending = 0;
        g_switched = 0;
        g_mode_saved = 0;
        for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
            struct sigaction current {};
            if (sigismember(&g_guarded, signal_number) == 1 &&
                sigaction(signal_number, nullptr, &current) == 0 &&
                (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_DFL) {
                install(signal_number, handler_for(signal_number),
                        &previous_[static_cast<std::size_t>(signal_number)]);
                installed_[static_cast<std::size_t>(signal_number)] = true;
            }
        }
        active_ = switch_if_foreground(false);
    }

    KeyMode(const KeyMode&) = delete;
    KeyMode& operator=(const KeyMode&) = delete;

    // A guarded signal that comes meanwhile is delivered once the terminal is
    // back and the previous actions are in place.
    ~KeyMode()
    {
        const GuardedBlocked blocked;
        if (g_switched != 0) {
            restore_mode();
            at(KeyReadPoint::mode_restored);
            g_switched = 0;
        }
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

// Waits, as any reader of the terminal does, until the process group is the
// terminal's foreground one: outside it, Linux checks job control before a
// read of even no bytes, which stops the group with SIGTTIN until `fg`, and
// fails with EIO where the group can never come to the foreground (orphaned,
// or SIGTTIN ignored or blocked). Nothing is caught or blocked yet, so that a
// job stopped here can still be ended with `kill`.
bool wait_for_foreground(int terminal)
{
    for (;;) {
        const pid_t foreground = tcgetpgrp(terminal);
        if (foreground < 0) {
            return false;
        }
        if (foreground == getpgrp()) {
            return true;
        }
        char none = 0;
        if (::read(terminal, &none, 0) < 0 && errno != EINTR) {
            return false;
        }
    }
}

} // namespace

int read_key()
{
    const int terminal = open_terminal();
    if (terminal < 0) {
        return no_terminal;
    }
    int key = no_terminal;
    if (wait_for_foreground(terminal)) {
        const KeyMode key_mode{terminal};
        if (key_mode.active()) {
            key = decode_key(terminal, g_erase);
        }
    }
    ::close(terminal);
    return key;
}

} // namespace platform
