# SPDX-License-Identifier: MIT
"""Running point-distance as a user meets it: with redirected standard
streams and no controlling terminal, or on a pseudo-terminal."""

import ctypes
import errno
import fcntl
import os
import re
import resource
import select
import shlex
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time

PROGRAM = os.environ.get(
    "POINT_DISTANCE",
    os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "build", "point-distance"))

# A command that runs a build for another machine here: "wine" or
# "qemu-aarch64 -L /usr/aarch64-linux-gnu", say.
LAUNCHER = shlex.split(os.environ.get("POINT_DISTANCE_LAUNCHER", ""))
COMMAND = [*LAUNCHER, PROGRAM]
# What `cmake --install` puts under a prefix, as the portable archive holds it.
INSTALLED_FILES = {
    "bin/point-distance",
    "share/man/man1/point-distance.1",
    "share/man/it/man1/point-distance.1",
    "share/doc/point-distance/README.txt",
    "share/doc/point-distance/LEGGIMI.txt",
    "share/doc/point-distance/CHANGELOG.md",
    "share/doc/point-distance/copyright",
}
# The key read alone, built with a hook that raises a signal at an exact point
# of the wait (tests/seam): run it with POINT_DISTANCE_SEAM="POINT SIGNAL".
KEY_SEAM = os.environ.get(
    "POINT_DISTANCE_KEY_SEAM",
    os.path.join(os.path.dirname(PROGRAM), "tests", "point-distance-key-seam"))

FIRST_PROMPT = b"Fornisci coordinate primo punto: "
SECOND_PROMPT = b"Fornisci coordinate secondo punto: "
RESULT_LABEL = b"La distanza tra i due punti risulta:  "

# The C library the program is linked with (glibc unless the build names
# another), and the signals it keeps for itself, which its sigaction refuses,
# so that no program of it can catch them: glibc's 32 and 33, musl's 32 to
# 34. Its real-time signals, SIGRTMIN to SIGRTMAX, start after them; Python's
# own signal.SIGRTMIN is its C library's (glibc's 34).
C_LIBRARY = os.environ.get("POINT_DISTANCE_C_LIBRARY", "glibc")
RESERVED_SIGNALS = {"glibc": (32, 33), "musl": (32, 33, 34)}[C_LIBRARY]
PROGRAM_SIGRTMIN = RESERVED_SIGNALS[-1] + 1


def signal_name(number):
    """A signal's name, the program's real-time ones counted from its own
    SIGRTMIN."""
    if PROGRAM_SIGRTMIN <= number <= signal.SIGRTMAX:
        return "SIGRTMAX" if number == signal.SIGRTMAX else f"SIGRTMIN+{number - PROGRAM_SIGRTMIN}"
    return signal.Signals(number).name


NO_TERMINAL = 255  # the key read's -1 as an exit status
# For anything the program should do promptly; an emulator may need longer.
TIMEOUT = float(os.environ.get("POINT_DISTANCE_TIMEOUT", "10"))


def _no_core_dumps():
    # SIGQUIT would leave a core file in the working directory. The hard limit
    # stays, for a test that allows them again.
    resource.setrlimit(resource.RLIMIT_CORE, (0, resource.getrlimit(resource.RLIMIT_CORE)[1]))


def _stat_fields(pid):
    """/proc/PID/stat from the field after the command's name on: the state first."""
    with open("/proc/%d/stat" % pid) as stat:
        return stat.read().rsplit(")", 1)[1].split()


def cpu_time(pid):
    """The CPU time, user and system, that process `pid` has used so far."""
    fields = _stat_fields(pid)
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def wait_for_state(pid, states, timeout=TIMEOUT):
    """Waits until process `pid` is in one of `states` ("S": asleep in a
    system call, "T": stopped); false if it is not within `timeout`."""
    deadline = time.monotonic() + timeout
    while _stat_fields(pid)[0] not in states:
        if time.monotonic() > deadline:
            return False
        time.sleep(0.005)
    return True


def wait_in_terminal_read(pid, timeout=TIMEOUT):
    """Waits until process `pid` sleeps in a read of a terminal, the line
    discipline's wait ("wait_woken" in /proc/PID/wchan; an emulator's own
    read shows the same): past the read's check of the foreground, where
    the program takes no longer being in it for a stop."""
    deadline = time.monotonic() + timeout
    while True:
        with open("/proc/%d/wchan" % pid) as wchan:
            if wchan.read() == "wait_woken":
                return
        if time.monotonic() > deadline:
            raise AssertionError("process %d not in a read of the terminal within %ss"
                                 % (pid, timeout))
        time.sleep(0.005)


def blocked_signals(pid):
    """The signals process `pid` blocks, as a mask (bit N-1 for signal N)."""
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("SigBlk:"):
                return int(line.split()[1], 16)
    raise AssertionError("no SigBlk in /proc/%d/status" % pid)


def descriptors_on(pid, path):
    """The descriptors of process `pid` open on `path`."""
    directory = "/proc/%d/fd" % pid
    found = []
    for name in os.listdir(directory):
        try:
            if os.readlink(os.path.join(directory, name)) == path:
                found.append(int(name))
        except FileNotFoundError:  # closed meanwhile
            pass
    return sorted(found)


# A process that waits uses next to no CPU time; one that spins, all it gets.
# Even on a machine so loaded that a spin got only a fifth of a processor,
# this tells them apart; it is no measure of speed.
IDLE_SHARE = 0.2


def busy_share(pid, seconds=0.5):
    """The share of `seconds` of wall time that `pid` spends on the CPU."""
    start_cpu, start = cpu_time(pid), time.monotonic()
    time.sleep(seconds)
    return (cpu_time(pid) - start_cpu) / (time.monotonic() - start)


def launcher_environment(env):
    """`env` with the launcher's own settings added back: wine keeps its
    prefix and its debug channels in WINE* variables, and an emptied or
    replaced environment must not send it to a new prefix or make it chatty."""
    if env is None or not LAUNCHER:
        return env
    own = {name: value for name, value in os.environ.items() if name.startswith("WINE")}
    return {**own, **env}


def run_redirected(stdin_bytes, via="file", args=(), env=None, stdout=None, stderr=None,
                   closed=(), command=COMMAND, timeout=TIMEOUT):
    """Runs the program in a new session (no controlling terminal) with
    `stdin_bytes` as standard input, from a file or a pipe (or with via="fd",
    `stdin_bytes` is an open descriptor, used as is). Returns
    (stdout, stderr, returncode); an output given as a file object or
    descriptor is used as is and comes back as None. The descriptors in
    `closed` are closed when the program starts. `command` runs the program,
    under a tool say."""
    out = subprocess.PIPE if stdout is None else stdout
    err = subprocess.PIPE if stderr is None else stderr

    def child_setup():
        _no_core_dumps()
        for fd in closed:
            os.close(fd)

    common = dict(stdout=out, stderr=err, env=launcher_environment(env), start_new_session=True,
                  preexec_fn=child_setup, timeout=timeout)
    command = [*command, *args]
    if via == "file":
        with tempfile.TemporaryFile() as source:
            source.write(stdin_bytes)
            source.seek(0)
            result = subprocess.run(command, stdin=source, **common)
    elif via == "pipe":
        result = subprocess.run(command, input=stdin_bytes, **common)
    elif via == "fd":
        result = subprocess.run(command, stdin=stdin_bytes, **common)
    else:
        raise ValueError(via)
    return result.stdout, result.stderr, result.returncode


def default_signals():
    """Every signal at its default action and none blocked, as a shell gives
    them to its jobs: Python ignores SIGPIPE and SIGXFSZ, and a test runner
    may have left others ignored."""
    for sig in range(1, signal.NSIG):
        if sig not in (signal.SIGKILL, signal.SIGSTOP):
            try:
                signal.signal(sig, signal.SIG_DFL)
            except (OSError, ValueError):  # 32 and 33, which the C library keeps
                pass
    signal.pthread_sigmask(signal.SIG_SETMASK, [])


# Started as the terminal's session leader, it runs the program as a job, as
# an interactive shell does: in a process group of its own, in the foreground
# ("foreground", the terminal given to it and taken back when it stops) or not
# ("background", as `program &`); or ("script") in the process group of a
# script that started it with `&`, in the foreground until the script ends,
# which leaves it in an orphaned background group ("script-ended": the
# program starts once the script has ended). It reports on `report` what
# happens: "pid N", "stopped S", "continued" (by its fg or bg), "exited STATUS" (STATUS as
# subprocess gives it: -S for a signal), "script ended"; and takes on
# `commands` "fg", "bg" and "take" (the foreground back) and "end" (the script
# ends). The program's signals are at their defaults, those the launcher's
# own set-up left ignored or blocked (a test's preexec) aside.
_JOB_LAUNCHER = r"""
import os, select, signal, sys
report, commands, how, command = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4:]
own_group = os.getpgrp()
script = how.startswith("script")
# As an interactive shell does: it must not stop itself taking the foreground.
found = {sig: signal.signal(sig, signal.SIG_IGN)
         for sig in (signal.SIGTTOU, signal.SIGTTIN, signal.SIGTSTP)}
found.update({signal.SIGPIPE: signal.SIG_DFL, signal.SIGXFSZ: signal.SIG_DFL})  # Python ignores them

def program(go):
    os.read(go, 1)  # until the terminal's foreground is as it should be
    os.close(report)
    os.close(commands)
    for sig, action in found.items():
        signal.signal(sig, action)
    os.execvp(command[0], command)

go_read, go_write = os.pipe()
end_read, end_write = os.pipe()
pid = os.fork()
if pid == 0:
    os.close(go_write)
    os.close(end_write)
    os.setpgid(0, 0)
    if not script:
        program(go_read)
    child = os.fork()
    if child == 0:  # the program, in the script's process group
        program(go_read)
    os.write(report, b"pid %d\n" % child)
    if how == "script":
        os.read(end_read, 1)
    os._exit(0)
os.close(go_read)
os.setpgid(pid, pid)
job = pid
if how != "background":
    os.tcsetpgrp(1, job)
if not script:
    os.write(report, b"pid %d\n" % pid)
if how != "script-ended":
    os.close(go_write)
while True:
    ready = select.select([commands], [], [], 0.005)[0]
    for line in os.read(commands, 256).decode().split() if ready else ():
        # As a shell does, the job counts as continued once it is sent SIGCONT:
        # waitpid tells only a job's latest change, and one that stops again or
        # ends at once would never be reported continued.
        if line == "fg":
            os.tcsetpgrp(1, job)
            os.killpg(job, signal.SIGCONT)
            os.write(report, b"continued\n")
        elif line == "bg":
            os.killpg(job, signal.SIGCONT)
            os.write(report, b"continued\n")
        elif line == "take":
            os.tcsetpgrp(1, own_group)
        elif line == "end":
            os.write(end_write, b"x")
    waited, status = os.waitpid(pid, os.WNOHANG | os.WUNTRACED)
    if waited == 0:
        continue
    if script:
        # The session stays, with the program orphaned in it.
        os.tcsetpgrp(1, own_group)
        os.write(report, b"script ended\n")
        if how == "script-ended":
            os.close(go_write)
        while True:
            signal.pause()
    elif os.WIFSTOPPED(status):
        os.tcsetpgrp(1, own_group)
        os.write(report, b"stopped %d\n" % os.WSTOPSIG(status))
    else:
        os.write(report, b"exited %d\n" % os.waitstatus_to_exitcode(status))
        break
"""

_PR_SET_CHILD_SUBREAPER = 36


def adopt_orphans():
    """Makes this process, outside the terminal's session, the parent of the
    processes orphaned under it: a program left behind by a script is then
    in an orphaned process group, and its exit status is still ours to see."""
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(_PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), "prctl(PR_SET_CHILD_SUBREAPER)")


UNDER_QEMU = any(os.path.basename(word).startswith("qemu-") for word in LAUNCHER)


def send_signal(pid, sig):
    """Sends `sig` to the program `pid`, as `kill` does. Under qemu-user the
    program's one thread is the emulator's first thread, beside a thread of
    the emulator's own (its RCU thread), and the kernel hands a signal sent
    to the whole process to that other thread whenever the program has it
    blocked, as it has around each change of the terminal's mode. qemu 7.2
    leaves SIGILL, SIGFPE and SIGSEGV unblocked there, and its handler,
    finding no emulated processor in that thread, dies of a SIGSEGV of its
    own. Under qemu the signal therefore goes to the first thread (tgkill),
    where a real machine would deliver it: to the program's only thread, at
    once or as soon as the program unblocks it."""
    if not UNDER_QEMU:
        os.kill(pid, sig)
        return
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.tgkill(pid, pid, sig) != 0:
        raise OSError(ctypes.get_errno(), "tgkill(%d, %d, %d)" % (pid, pid, sig))


class Terminal:
    """A pseudo-terminal and the program running on it. The parent keeps the
    slave open so that it can look at the terminal's mode and its unread input."""

    def __init__(self):
        self.master, self.slave = os.openpty()
        self.output = b""  # everything read from the master so far
        self._consumed = 0  # how much of it expect() has matched
        self.proc = None
        self.pid = None
        self._events = None  # job mode: the launcher's reports
        self._commands = None  # and its commands
        self._orphaned = False  # "script": the program is this process's child once orphaned
        self._orphan_status = None
        self._event_text = b""
        self._files = []

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # ---- Starting and ending ------------------------------------------------

    def start(self, stdin=None, via="file", controlling=True, job=None, preexec=None,
              command=None, env=None, cwd=None):
        """Starts the program with standard output and error on the terminal.
        Standard input is the terminal, or `stdin` (bytes) from a file or a
        pipe. `controlling`: the terminal becomes the controlling terminal of
        the program's new session. `job`: the program runs as a job under a
        launcher, as from a shell, in the foreground (True or "foreground") or
        as _JOB_LAUNCHER says for "background", "script" and "script-ended".
        `preexec`: more set-up in the child. `command`: another command line
        to run through the launcher instead. `env`: variables to add to the
        program's environment. `cwd`: its working directory."""
        if stdin is None:
            source = self.slave
        elif via == "file":
            source = tempfile.TemporaryFile()
            source.write(stdin)
            source.seek(0)
            self._files.append(source)
        elif via == "pipe":
            source = subprocess.PIPE
        else:
            raise ValueError(via)
        how = {True: "foreground", False: None}.get(job, job)

        def child_setup():
            _no_core_dumps()
            if how is not None:
                default_signals()
            if controlling:
                fcntl.ioctl(1, termios.TIOCSCTTY, 0)
            if preexec is not None:
                preexec()

        pass_fds = ()
        command = COMMAND if command is None else [*LAUNCHER, *command]
        if how is not None:
            if how.startswith("script"):
                adopt_orphans()
                self._orphaned = True
            events, report = os.pipe()
            commands, self._commands = os.pipe()
            pass_fds = (report, commands)
            command = [sys.executable, "-c", _JOB_LAUNCHER, str(report), str(commands), how,
                       *command]
        environment = None if env is None else {**os.environ, **env}
        self.proc = subprocess.Popen(command, stdin=source, stdout=self.slave,
                                     stderr=self.slave, start_new_session=True,
                                     preexec_fn=child_setup, pass_fds=pass_fds,
                                     env=environment, cwd=cwd)
        if via == "pipe" and stdin is not None:
            try:
                self.proc.stdin.write(stdin)
            except BrokenPipeError:
                pass
            self.proc.stdin.close()
        if how is not None:
            os.close(report)
            os.close(commands)
            self._events = events
            self.pid = int(self.next_event().split()[1])
        else:
            self.pid = self.proc.pid

    # ---- Job control, as a shell does it -----------------------------------

    def _command(self, line):
        os.write(self._commands, line.encode() + b"\n")

    def fg(self):
        """The terminal given to the job, then SIGCONT, as `fg` does."""
        self._command("fg")

    def bg(self):
        """SIGCONT, the job left in the background, as `bg` does."""
        self._command("bg")

    def take_foreground(self):
        """The launcher takes the terminal's foreground back from the job."""
        self._command("take")

    def end_script(self):
        """"script": the script ends, and the foreground goes back to the
        launcher, with the program left in an orphaned group."""
        self._command("end")
        self.assertEvent("script ended")

    def assertEvent(self, expected):
        event = self.next_event()
        if event != expected:
            raise AssertionError("%r from the job launcher, not %r; output: %r"
                                 % (event, expected, self.output))

    def in_foreground(self):
        return os.tcgetpgrp(self.master) == os.getpgid(self.pid)  # the master answers for the slave

    def next_event(self, timeout=TIMEOUT):
        """Job mode: the launcher's next report about the program."""
        deadline = time.monotonic() + timeout
        while b"\n" not in self._event_text:
            remaining = deadline - time.monotonic()
            if remaining <= 0 or not select.select([self._events], [], [], remaining)[0]:
                raise AssertionError("no news of the program's job within %ss" % timeout)
            chunk = os.read(self._events, 256)
            if not chunk:
                raise AssertionError("the job launcher ended without a report")
            self._event_text += chunk
        line, self._event_text = self._event_text.split(b"\n", 1)
        return line.decode()

    def _reap_orphan(self, block):
        """An orphaned program's exit status once it has ended, else None."""
        if self._orphan_status is None:
            try:
                pid, status = os.waitpid(self.pid, 0 if block else os.WNOHANG)
            except ChildProcessError:  # not ours yet: its script still runs
                return None
            if pid != 0:
                self._orphan_status = os.waitstatus_to_exitcode(status)
        return self._orphan_status

    def running(self):
        if self._orphaned:
            return self._reap_orphan(False) is None
        if self._events is None:
            return self.proc.poll() is None
        return self.proc.poll() is None and b"exited" not in self._event_text

    def wait(self, timeout=TIMEOUT):
        """The program's exit status (negative: the signal that ended it)."""
        try:
            if self._orphaned:
                deadline = time.monotonic() + timeout
                while self.running():
                    if time.monotonic() > deadline:
                        raise subprocess.TimeoutExpired(self.pid, timeout)
                    time.sleep(0.005)
                return self._orphan_status
            if self._events is None:
                return self.proc.wait(timeout)
            while True:
                event = self.next_event(timeout)
                if event.startswith("exited "):
                    self.proc.wait(timeout)
                    return int(event.split()[1])
        except subprocess.TimeoutExpired:
            raise AssertionError("the program did not end within %ss; output: %r"
                                 % (timeout, self.output)) from None

    def close(self):
        if self.proc is not None and self.proc.poll() is None:
            for pid in {self.pid, self.proc.pid}:
                try:
                    os.kill(pid, 9)
                except ProcessLookupError:
                    pass
            self.proc.wait()
        if self._orphaned and self._orphan_status is None:
            try:
                os.kill(self.pid, 9)
            except ProcessLookupError:
                pass
            self._reap_orphan(True)
        for fd in (self.master, self.slave, self._events, self._commands):
            if fd is not None:
                os.close(fd)
        self.master = self.slave = self._events = self._commands = None
        for f in self._files:
            f.close()

    def hang_up(self):
        """Closes the master: the terminal hangs up."""
        os.close(self.master)
        self.master = None

    # ---- Talking to the program ---------------------------------------------

    def send(self, data):
        """Types `data` in one write, so that its bytes arrive together."""
        os.write(self.master, data)

    def _read_some(self, timeout):
        if select.select([self.master], [], [], timeout)[0]:
            try:
                chunk = os.read(self.master, 4096)
            except OSError as error:  # EIO once the slave side is gone
                if error.errno != errno.EIO:
                    raise
                return False
            self.output += chunk
            return bool(chunk)
        return False

    def expect(self, expected, timeout=TIMEOUT):
        """Reads until `expected` shows after the last match; returns the
        output from there up to and including it."""
        deadline = time.monotonic() + timeout
        while True:
            found = self.output.find(expected, self._consumed)
            if found >= 0:
                start, self._consumed = self._consumed, found + len(expected)
                return self.output[start:self._consumed]
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise AssertionError("%r not seen within %ss; output: %r"
                                     % (expected, timeout, self.output))
            self._read_some(remaining)

    def drain(self, quiet=0.2):
        """Everything the program has written so far and not matched yet:
        reads until nothing more arrives for `quiet` seconds."""
        while self._read_some(quiet):
            pass
        rest, self._consumed = self.output[self._consumed:], len(self.output)
        return rest

    # ---- The terminal's state -----------------------------------------------

    def mode(self):
        return termios.tcgetattr(self.slave)

    def key_read_descriptors(self):
        """The program's descriptors open on its controlling terminal as
        /dev/tty, as the key read opens it."""
        return descriptors_on(self.pid, "/dev/tty")

    def in_key_mode(self):
        return not self.mode()[3] & termios.ICANON

    def wait_for_key_mode(self, timeout=TIMEOUT):
        """Waits until the program has switched the terminal for the key read;
        a key sent before then would go through the line discipline."""
        deadline = time.monotonic() + timeout
        while not self.in_key_mode():
            if not self.running():
                raise AssertionError("the program ended before the key wait; output: %r"
                                     % self.output)
            if time.monotonic() > deadline:
                raise AssertionError("no key mode within %ss; output: %r"
                                     % (timeout, self.output))
            time.sleep(0.005)

    def unread_input(self):
        """How many bytes typed on the terminal nobody has read. In canonical
        mode FIONREAD counts complete lines only, so the count is taken with
        the slave switched to non-canonical mode for a moment."""
        saved = self.mode()
        raw = termios.tcgetattr(self.slave)
        raw[3] &= ~termios.ICANON
        termios.tcsetattr(self.slave, termios.TCSANOW, raw)
        try:
            count = fcntl.ioctl(self.slave, termios.FIONREAD, struct.pack("i", 0))
            return struct.unpack("i", count)[0]
        finally:
            termios.tcsetattr(self.slave, termios.TCSANOW, saved)


def children_of(pid):
    """The processes whose parent is `pid`."""
    children = []
    for name in os.listdir("/proc"):
        if name.isdigit():
            try:
                if int(_stat_fields(int(name))[1]) == pid:
                    children.append(int(name))
            except (FileNotFoundError, ProcessLookupError):  # ended meanwhile
                pass
    return children


def ended(pid):
    """Whether process `pid`, not necessarily a child of this one, has ended:
    every thread of it, since a process whose first thread has exited shows
    that thread as a zombie while the others still run (an emulator has
    threads of its own)."""
    try:
        threads = os.listdir("/proc/%d/task" % pid)
    except (FileNotFoundError, ProcessLookupError):
        return True
    for thread in threads:
        try:
            with open("/proc/%d/task/%s/stat" % (pid, thread)) as stat:
                if stat.read().rsplit(")", 1)[1].split()[0] not in ("Z", "X"):
                    return False
        except (FileNotFoundError, ProcessLookupError):  # gone while being read
            pass
    return True


# How each shell starts interactive, with no start-up file of the user's.
SHELL_COMMANDS = {
    "bash": ["bash", "--norc", "--noprofile", "-i"],
    "ksh93": ["ksh93", "-i"],
}


class InteractiveShell:
    """An interactive shell (bash unless `shell` names another of
    SHELL_COMMANDS) on a pseudo-terminal of its own, as a user meets it,
    typed at as a user types; the program runs as its job. `directory` is its
    working directory; `program` the program's command line in it."""

    PROMPT = b"ready> "

    def __init__(self, directory, shell="bash"):
        self.term = Terminal()
        self.before = self.term.mode()  # before the shell starts
        self.program = " ".join(map(shlex.quote, COMMAND))
        # A Korn shell's start-up file, which sets the prompt again where
        # the shell sets its own for root.
        start_file = os.path.join(directory, ".shrc")
        with open(start_file, "w") as start:
            start.write("PS1='%s'\n" % self.PROMPT.decode())
        env = {**os.environ, "PS1": self.PROMPT.decode(), "PS2": "", "HISTFILE": "/dev/null",
               "TERM": "dumb", "ENV": start_file}
        for name in ("PROMPT_COMMAND", "EDITOR", "VISUAL"):
            env.pop(name, None)
        slave = self.term.slave

        def child_setup():
            default_signals()
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)

        self.term.proc = subprocess.Popen(
            SHELL_COMMANDS[shell], stdin=slave, stdout=slave, stderr=slave,
            start_new_session=True, preexec_fn=child_setup, env=launcher_environment(env),
            cwd=directory)
        self.term.pid = self.term.proc.pid
        self.term.expect(self.PROMPT)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.term.close()

    def type(self, line):
        """Types `line` and Enter, and waits for its echo."""
        self.term.send(line.encode() + b"\r")
        self.term.expect(line.encode()[-20:])

    def run(self, line):
        """Types `line`; what it shows until the next prompt."""
        self.type(line)
        return self.term.expect(self.PROMPT)

    def mode(self):
        """The terminal's mode as a command run by the shell finds it."""
        shown = self.run('echo "mode=$(stty -g)"')
        return re.search(rb"mode=([0-9a-f:]+)", shown).group(1)

    def command_mode(self):
        """The terminal's mode as a command run by the shell finds it, read
        while `cat` waits in its read of the terminal, then ended. Typed with
        a newline, which ends the line whether or not the terminal turns
        Enter's carriage return into one."""
        self.term.send(b"cat\n")
        cat = self.child([b"cat"])
        wait_in_terminal_read(cat)
        mode = self.term.mode()
        os.kill(cat, signal.SIGTERM)
        self.term.expect(self.PROMPT)
        return mode

    def child(self, argv):
        """The pid of the shell's child that runs `argv` (a list of bytes),
        once it has started."""
        deadline = time.monotonic() + TIMEOUT
        while True:
            for pid in children_of(self.term.pid):
                try:
                    with open("/proc/%d/cmdline" % pid, "rb") as cmdline:
                        if cmdline.read().split(b"\0")[:-1] == argv:
                            return pid
                except (FileNotFoundError, ProcessLookupError):  # ended meanwhile
                    pass
            if time.monotonic() > deadline:
                raise AssertionError("the shell runs no %r" % argv)
            time.sleep(0.005)

    def job(self):
        """The pid of the shell's only job."""
        deadline = time.monotonic() + TIMEOUT
        while True:
            jobs = children_of(self.term.pid)
            if len(jobs) == 1:
                return jobs[0]
            if time.monotonic() > deadline:
                raise AssertionError("the shell has %d jobs" % len(jobs))
            time.sleep(0.005)
