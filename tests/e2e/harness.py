# SPDX-License-Identifier: MIT
"""Running point-distance as a user meets it: with redirected standard
streams and no controlling terminal, or on a pseudo-terminal."""

import errno
import fcntl
import os
import resource
import select
import shlex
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
# The key read alone, built with a hook that raises a signal at an exact point
# of the wait (tests/seam): run it with POINT_DISTANCE_SEAM="POINT SIGNAL".
KEY_SEAM = os.environ.get(
    "POINT_DISTANCE_KEY_SEAM",
    os.path.join(os.path.dirname(PROGRAM), "tests", "point-distance-key-seam"))

FIRST_PROMPT = b"Fornisci coordinate primo punto: "
SECOND_PROMPT = b"Fornisci coordinate secondo punto: "
RESULT_LABEL = b"La distanza tra i due punti risulta:  "

NO_TERMINAL = 255  # the key read's -1 as an exit status
# For anything the program should do promptly; an emulator may need longer.
TIMEOUT = float(os.environ.get("POINT_DISTANCE_TIMEOUT", "10"))


def _no_core_dumps():
    # SIGQUIT would leave a core file in the working directory.
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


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


# Started as the terminal's session leader, it runs the program as a job in its
# own foreground process group, as a shell does, and reports on `report` what
# happens to it: "pid N", "stopped S", "continued", "exited STATUS" (STATUS as
# subprocess gives it: -S for a signal). Job control needs this: a stop signal
# does nothing to a process group that no parent in the session looks after.
_JOB_LAUNCHER = r"""
import os, sys
report, command = int(sys.argv[1]), sys.argv[2:]
go_read, go_write = os.pipe()
pid = os.fork()
if pid == 0:
    os.close(go_write)
    os.setpgid(0, 0)
    os.read(go_read, 1)  # until the terminal's foreground is this job
    os.execvp(command[0], command)
os.close(go_read)
os.setpgid(pid, pid)
os.tcsetpgrp(1, pid)
os.write(report, b"pid %d\n" % pid)
os.close(go_write)
while True:
    _, status = os.waitpid(pid, os.WUNTRACED | os.WCONTINUED)
    if os.WIFSTOPPED(status):
        os.write(report, b"stopped %d\n" % os.WSTOPSIG(status))
    elif os.WIFCONTINUED(status):
        os.write(report, b"continued\n")
    else:
        os.write(report, b"exited %d\n" % os.waitstatus_to_exitcode(status))
        break
"""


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
        self._event_text = b""
        self._files = []

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # ---- Starting and ending ------------------------------------------------

    def start(self, stdin=None, via="file", controlling=True, job=False, preexec=None,
              command=None, env=None):
        """Starts the program with standard output and error on the terminal.
        Standard input is the terminal, or `stdin` (bytes) from a file or a
        pipe. `controlling`: the terminal becomes the controlling terminal of
        the program's new session. `job`: the program runs as a foreground job
        under a launcher, as from a shell. `preexec`: more set-up in the child.
        `command`: another command line to run through the launcher instead.
        `env`: variables to add to the program's environment."""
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

        def child_setup():
            _no_core_dumps()
            if controlling:
                fcntl.ioctl(1, termios.TIOCSCTTY, 0)
            if preexec is not None:
                preexec()

        pass_fds = ()
        command = COMMAND if command is None else [*LAUNCHER, *command]
        if job:
            events, report = os.pipe()
            pass_fds = (report,)
            command = [sys.executable, "-c", _JOB_LAUNCHER, str(report), *command]
        environment = None if env is None else {**os.environ, **env}
        self.proc = subprocess.Popen(command, stdin=source, stdout=self.slave,
                                     stderr=self.slave, start_new_session=True,
                                     preexec_fn=child_setup, pass_fds=pass_fds,
                                     env=environment)
        if via == "pipe" and stdin is not None:
            try:
                self.proc.stdin.write(stdin)
            except BrokenPipeError:
                pass
            self.proc.stdin.close()
        if job:
            os.close(report)
            self._events = events
            self.pid = int(self.next_event().split()[1])
        else:
            self.pid = self.proc.pid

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

    def running(self):
        if self._events is None:
            return self.proc.poll() is None
        return self.proc.poll() is None and b"exited" not in self._event_text

    def wait(self, timeout=TIMEOUT):
        """The program's exit status (negative: the signal that ended it)."""
        try:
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
        for fd in (self.master, self.slave, self._events):
            if fd is not None:
                os.close(fd)
        self.master = self.slave = self._events = None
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
