# SPDX-License-Identifier: MIT
"""The key read in real terminal emulators (xterm, rxvt-unicode, st) on a
virtual X server, with key events made as a keyboard makes them (xdotool,
through the XTEST extension): the keys whose bytes differ from one terminal to
another, in numeric and in application keypad mode.

Each terminal runs the program again and again from a shell loop, which
appends each exit status to a file. A key is typed once the program has
switched the terminal for the key read (seen on the terminal's own device),
and a `z` right behind it, which must stay queued for the next run: a read
that took it with the key leaves the next run waiting."""

import os
import select
import shutil
import subprocess
import tempfile
import termios
import time
import unittest

from harness import PROGRAM, TIMEOUT

NEXT_KEY = ("z", ord("z"))

# xterm with its default Alt, which sets the eighth bit of the character
# (metaSendsEscape false, eightBitInput true): in a UTF-8 locale xterm sends
# that Latin-1 character in UTF-8, so Alt+x arrives as "ø", C3 B8.
XTERM_EIGHTH_BIT = ["-xrm", "XTerm*metaSendsEscape: false", "-xrm", "XTerm*eightBitInput: true"]
# xterm with Alt sending Esc in front of the key, as a console does.
XTERM_ESCAPE = ["-xrm", "XTerm*metaSendsEscape: true"]

# The terminals: how each starts with a window title of its own, and the keys
# that set it up once it has focus (st's own Num Lock, which is on unless
# Ctrl+Shift+Num_Lock turns it off, makes its keypad type its characters even
# in application keypad mode).
TERMINALS = {
    "xterm": (["xterm", "-fn", "fixed", "-geometry", "80x24", *XTERM_EIGHTH_BIT, "-T"], []),
    "xterm-esc": (["xterm", "-fn", "fixed", "-geometry", "80x24", *XTERM_ESCAPE, "-T"], []),
    "urxvt": (["urxvt", "-fn", "fixed", "-geometry", "80x24", "-T"], []),
    "st": (["st", "-f", "monospace:size=10", "-g", "80x24", "-t"], ["ctrl+shift+Num_Lock"]),
}
TOOLS = ("Xvfb", "xdotool", "xterm", "urxvt", "st")

# xdotool key name: exit status in each terminal (a status for all of them, or
# a dict of them), with the bytes that xterm, rxvt-unicode and st send for it.
KEYPAD = [
    ("KP_Enter", 13), ("KP_Add", ord("+")), ("KP_Subtract", ord("-")),
    ("KP_Multiply", ord("*")), ("KP_Divide", ord("/")), ("KP_Decimal", ord(".")),
    ("KP_0", ord("0")), ("KP_5", ord("5")), ("KP_9", ord("9")),
]
NUMERIC_KEYPAD = [
    ("shift+Delete", 0),  # Esc [ 3 ; 2 ~, Esc [ 3 $, Esc [ 2 K
    ("shift+Home", 0),  # Esc [ 1 ; 2 H, Esc [ 7 $, Esc [ 2 J
    ("shift+End", 0),  # Esc [ 1 ; 2 F, Esc [ 8 $, Esc [ K
    ("shift+F12", 0),  # Esc [ 2 4 ; 2 ~, Esc [ 2 4 $, Esc [ 2 4 ; 2 ~
    ("ctrl+Delete", 0),  # Esc [ 3 ; 5 ~, Esc [ 3 ^, Esc [ M
    ("ctrl+F12", 0),  # Esc [ 2 4 ; 5 ~, Esc [ 2 4 ^, Esc [ 2 4 ; 5 ~
    ("ctrl+shift+Delete", 0),  # Esc [ 3 ; 6 ~, Esc [ 3 @, Esc [ P
    # C3 B8 from xterm's eighth bit, Esc x elsewhere.
    ("alt+x", {"xterm": 195, "xterm-esc": 120, "urxvt": 120, "st": 120}),
    *((f"F{n}", 0) for n in range(1, 13)),  # F1 Esc O P, Esc [ 1 1 ~, Esc O P
    ("Up", 0), ("Down", 0), ("Left", 0), ("Right", 0),
    ("Home", 0),  # Esc [ H, Esc [ 7 ~, Esc [ H
    ("Delete", 0),  # Esc [ 3 ~, Esc [ 3 ~, Esc [ P
    *KEYPAD,  # the keypad's characters
]
# After Esc =, the keypad sends Enter as Esc O M, + Esc O k, - Esc O m,
# * Esc O j and / Esc O o; st, whose Num Lock is off, sends . as Esc O n and
# the digits as Esc O p to Esc O y, where xterm and rxvt-unicode send the
# digits and . as such for them as xdotool types them (the keysyms KP_0 and
# KP_Decimal, which Num Lock gives).
APPLICATION_KEYPAD = KEYPAD

def missing_tools():
    return [tool for tool in TOOLS if shutil.which(tool) is None]


def setUpModule():
    missing = missing_tools()
    if missing:
        text = "not installed: " + " ".join(missing)
        if os.environ.get("CI") == "true":
            raise RuntimeError(text + " (under CI this suite must run)")
        raise unittest.SkipTest(text)


def wait_until(condition, what, timeout=TIMEOUT):
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError("%s not seen within %ss" % (what, timeout))
        time.sleep(0.01)


class Session:
    """A virtual X server of its own, one terminal on it, and in the terminal a
    shell that runs the program in a loop, numbers from a file and the key
    from the terminal."""

    def __init__(self, terminal, application_keypad):
        self.dir = tempfile.TemporaryDirectory()
        self.path = lambda name: os.path.join(self.dir.name, name)
        self.log = open(self.path("log"), "wb")
        self.processes = []
        self.tty = None
        try:
            self._start(terminal, application_keypad)
        except BaseException:
            self.close()
            raise

    def _start(self, terminal, application_keypad):
        with open(self.path("numbers"), "wb") as numbers:
            numbers.write(b"0 0 3 4\n")
        # -displayfd: the server takes a free display and writes its number.
        ready, report = os.pipe()
        server = subprocess.Popen(["Xvfb", "-displayfd", str(report), "-screen", "0", "640x480x24",
                                   "-nolisten", "tcp", "-noreset"], pass_fds=(report,),
                                  stdout=self.log, stderr=self.log)
        self.processes.append(server)
        os.close(report)
        with os.fdopen(ready, "rb") as source:
            display = b""
            while not display.endswith(b"\n"):
                if not select.select([source], [], [], TIMEOUT)[0]:
                    raise AssertionError("Xvfb gave no display within %ss" % TIMEOUT)
                chunk = os.read(source.fileno(), 16)
                if not chunk:
                    raise AssertionError("Xvfb ended without a display: %s" % self.log_text())
                display += chunk
        # No resources but those given here: an empty home, no other locale.
        self.env = {"PATH": os.environ["PATH"], "HOME": self.dir.name, "LANG": "C.UTF-8",
                    "LC_ALL": "C.UTF-8", "DISPLAY": ":" + display.decode().strip()}
        keypad = "printf '\\033='; " if application_keypad else ""
        loop = ('cd "$1" && %stty > tty && while :; do "$2" < numbers; echo $? >> status; done'
                % keypad)
        title = "point-distance-" + os.path.basename(self.dir.name)
        start, setup = TERMINALS[terminal]
        self.processes.append(subprocess.Popen(
            [*start, title, "-e", "sh", "-c", loop, "sh", self.dir.name, os.path.abspath(PROGRAM)],
            env=self.env, stdout=self.log, stderr=self.log))
        # A terminal's start-up may take a while on a loaded machine.
        window = self.xdotool("search", "--sync", "--name", "^%s$" % title,
                              timeout=3 * TIMEOUT).split()[0]
        self.xdotool("windowfocus", "--sync", window)
        for key in setup:
            self.xdotool("key", key)
        wait_until(lambda: self.read("tty").endswith("\n"), "the shell's terminal", 3 * TIMEOUT)
        self.tty = os.open(self.read("tty").strip(), os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)

    def xdotool(self, *args, timeout=TIMEOUT):
        return subprocess.run(["xdotool", *args], env=self.env, check=True, timeout=timeout,
                              stdout=subprocess.PIPE, stderr=self.log).stdout.decode()

    def log_text(self):
        self.log.flush()
        with open(self.path("log"), "rb") as log:
            return log.read().decode(errors="replace")[-2000:]

    def read(self, name):
        """A file the shell writes, as it stands ("" before it is made)."""
        try:
            with open(self.path(name)) as written:
                return written.read()
        except FileNotFoundError:
            return ""

    def statuses(self):
        """The exit statuses of the runs that have ended, in order."""
        return [int(line) for line in self.read("status").split("\n")[:-1]]  # whole lines only

    def in_key_mode(self):
        return not termios.tcgetattr(self.tty)[3] & termios.ICANON

    def type_with_next_key(self, key):
        """Types `key` and then NEXT_KEY at the key wait; the statuses of
        the run that takes `key` and of the next one."""
        done = len(self.statuses())
        wait_until(self.in_key_mode, "the key wait")
        self.xdotool("key", key, NEXT_KEY[0])
        wait_until(lambda: len(self.statuses()) >= done + 1, "the status of %s" % key)
        try:
            wait_until(lambda: len(self.statuses()) >= done + 2, "the next key's run")
        except AssertionError:
            pass  # the next key was taken with this one: the next run waits
        return self.statuses()[done:done + 2]

    def close(self):
        if self.tty is not None:
            os.close(self.tty)
            self.tty = None
        for process in reversed(self.processes):
            process.kill()
            process.wait()
        self.processes = []
        self.log.close()
        self.dir.cleanup()


class TerminalEmulatorTest(unittest.TestCase):
    def check_keys(self, terminal, application_keypad, table):
        session = Session(terminal, application_keypad)
        self.addCleanup(lambda: session.close())
        for key, status in table:
            expected = status[terminal] if isinstance(status, dict) else status
            with self.subTest(terminal=terminal, application_keypad=application_keypad, key=key):
                got = session.type_with_next_key(key)
                if got != [expected, NEXT_KEY[1]]:
                    # Start afresh, so that the next key meets a new run.
                    log = session.log_text()
                    session.close()
                    session = Session(terminal, application_keypad)
                    self.fail("%s gave %s, the next key %s (want %d, %d); terminal's log: %s"
                              % (key, *(got + ["nothing"])[:2], expected, NEXT_KEY[1], log))

    def test_xterm(self):
        self.check_keys("xterm", False, NUMERIC_KEYPAD)
        self.check_keys("xterm", True, APPLICATION_KEYPAD)

    def test_xterm_alt_sends_escape(self):
        self.check_keys("xterm-esc", False, NUMERIC_KEYPAD)

    def test_rxvt_unicode(self):
        self.check_keys("urxvt", False, NUMERIC_KEYPAD)
        self.check_keys("urxvt", True, APPLICATION_KEYPAD)

    def test_st(self):
        self.check_keys("st", False, NUMERIC_KEYPAD)
        self.check_keys("st", True, APPLICATION_KEYPAD)


if __name__ == "__main__":
    unittest.main()
