# SPDX-License-Identifier: MIT
"""The key read in real terminal emulators (xterm in four settings,
rxvt-unicode, st, sakura for the VTE terminals, kitty with and without its
keyboard protocol, alacritty) on a virtual X server, with key events made as a
keyboard makes them (xdotool, through the XTEST extension): the keys whose
bytes differ from one terminal to another, in numeric and in application
keypad mode, keys with modifiers as control sequences, and 8-bit controls.

Each terminal runs the program again and again from a shell loop, which
appends each exit status to a file. A key is typed once the program has
switched the terminal for the key read (seen on the terminal's own device),
and a `z` right behind it, which must stay queued for the next run: a read
that took it with the key leaves the next run waiting."""

import os
import select
import shlex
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

# xterm with modifyOtherKeys 2: keys with modifiers as Esc [ 27 ; m ; code ~.
XTERM_MODIFY_OTHER_KEYS = ["-xrm", "XTerm*modifyOtherKeys: 2"]
# xterm with 8-bit controls (S8C1T): 0x9B in place of Esc [, 0x8F of Esc O.
XTERM_8BIT = ["-xrm", "XTerm*eightBitControl: true"]


def titled(*start, title="-T", execute=("-e",)):
    """A terminal started with a window title of its own and a command."""
    return lambda name, command: [*start, title, name, *execute, *command]


# The terminals: how each starts (from the window title and the command),
# what the shell prints first (kitty's keyboard protocol turned on, as a
# program that set it and ended without putting it back leaves it), and the
# keys that set it up once it has focus (st's own Num Lock, which is on unless
# Ctrl+Shift+Num_Lock turns it off, makes its keypad type its characters even
# in application keypad mode). sakura takes no title: the shell sets it.
XTERM = ["xterm", "-fn", "fixed", "-geometry", "80x24"]
KITTY_PROTOCOL = "\\033[>1u"  # disambiguate: keys with modifiers as Esc [ code ; m u
KITTY_EVERY_KEY = "\\033[>13u"  # and the shifted key, and every key, Shift and Ctrl too
TERMINALS = {
    "xterm": (titled(*XTERM, *XTERM_EIGHTH_BIT), "", []),
    "xterm-esc": (titled(*XTERM, *XTERM_ESCAPE), "", []),
    "xterm-modify": (titled(*XTERM, *XTERM_MODIFY_OTHER_KEYS), "", []),
    "xterm-8bit": (titled(*XTERM, *XTERM_8BIT), "", []),
    "urxvt": (titled("urxvt", "-fn", "fixed", "-geometry", "80x24"), "", []),
    "st": (titled("st", "-f", "monospace:size=10", "-g", "80x24", title="-t"), "",
           ["ctrl+shift+Num_Lock"]),
    "sakura": (lambda name, command: ["sakura", "-x", shlex.join(command)], "", []),
    "kitty": (titled("kitty", "-o", "font_size=8", execute=()), "", []),
    "kitty-protocol": (titled("kitty", "-o", "font_size=8", execute=()), KITTY_PROTOCOL, []),
    "kitty-every-key": (titled("kitty", "-o", "font_size=8", execute=()), KITTY_EVERY_KEY, []),
    "alacritty": (titled("alacritty", title="-t"), "", []),
}
TOOLS = ("Xvfb", "xdotool", "xterm", "urxvt", "st", "sakura", "kitty", "alacritty")

# Not typed in that terminal: a key it keeps for itself (sakura's F11 makes
# it full screen, Shift+Home and Shift+End scroll in sakura and alacritty,
# kitty's Ctrl+Shift+Delete and Ctrl+Shift+A are its own), or Esc where it
# arrives alone, which the next key typed at once joins as Alt+z.
KEPT = None
# The keys that sakura and alacritty keep for themselves.
SCROLLING = {"sakura": KEPT, "alacritty": KEPT, "*": 0}

# xdotool key name: exit status in each terminal (a status for all of them, or
# a dict of them by terminal, "*" for the others), with the bytes that xterm,
# rxvt-unicode and st send for it.
KEYPAD = [
    ("KP_Enter", {"alacritty": 10, "*": 13}),  # alacritty's is LF in either keypad mode
    ("KP_Add", ord("+")), ("KP_Subtract", ord("-")),
    ("KP_Multiply", ord("*")), ("KP_Divide", ord("/")), ("KP_Decimal", ord(".")),
    ("KP_0", ord("0")), ("KP_5", ord("5")), ("KP_9", ord("9")),
]
NUMERIC_KEYPAD = [
    ("shift+Delete", 0),  # Esc [ 3 ; 2 ~, Esc [ 3 $, Esc [ 2 K
    ("shift+Home", SCROLLING),  # Esc [ 1 ; 2 H, Esc [ 7 $, Esc [ 2 J
    ("shift+End", SCROLLING),  # Esc [ 1 ; 2 F, Esc [ 8 $, Esc [ K
    ("shift+F12", 0),  # Esc [ 2 4 ; 2 ~, Esc [ 2 4 $, Esc [ 2 4 ; 2 ~
    ("ctrl+Delete", 0),  # Esc [ 3 ; 5 ~, Esc [ 3 ^, Esc [ M
    ("ctrl+F12", 0),  # Esc [ 2 4 ; 5 ~, Esc [ 2 4 ^, Esc [ 2 4 ; 5 ~
    ("ctrl+shift+Delete", {"kitty": KEPT, "*": 0}),  # Esc [ 3 ; 6 ~, Esc [ 3 @, Esc [ P
    # C3 B8 from xterm's eighth bit, Esc x elsewhere.
    ("alt+x", {"xterm": 195, "*": 120}),
    *((f"F{n}", {"sakura": KEPT, "*": 0} if n == 11 else 0)
      for n in range(1, 13)),  # F1 Esc O P, Esc [ 1 1 ~, Esc O P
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

# Keys with modifiers where xterm (modifyOtherKeys 2) sends Esc [ 27 ; m ; code ~
# and kitty, its protocol on, Esc [ code ; m u; kitty, told to report every
# key, sends the Ctrl, Shift or Alt press before the key too (Esc [ 57442 ; 5 u
# for Left Ctrl), and every key so, the next key z as Esc [ 122 u.
MODIFIED_KEYS = [
    ("shift+a", 65),  # Esc [ 27 ; 2 ; 65 ~, A
    ("ctrl+a", 1),  # Esc [ 27 ; 5 ; 97 ~, Esc [ 97 ; 5 u
    ("ctrl+shift+a", {"xterm-modify": 1, "*": KEPT}),  # kitty's own
    ("alt+x", 120),  # Esc [ 27 ; 3 ; 120 ~, Esc [ 120 ; 3 u
    ("alt+shift+a", 65),  # Esc [ 27 ; 4 ; 65 ~, Esc [ 97 ; 4 u, Esc [ 97 : 65 ; 4 u
    ("ctrl+Return", 10),  # Esc [ 27 ; 5 ; 13 ~, Esc [ 13 ; 5 u
    ("ctrl+bracketleft", 27), ("ctrl+1", ord("1")), ("ctrl+space", 32),
    ("shift+BackSpace", 8),  # Esc [ 27 ; 2 ; 127 ~, Esc [ 127 ; 2 u
    ("Escape", {"xterm-modify": KEPT, "*": 27}),  # Esc [ 27 u
    ("KP_Enter", 13),  # CR, Esc [ 57414 u
    ("ctrl+Up", 0), ("F5", 0), ("q", ord("q")),
]
# xterm with 8-bit controls sends 0x9B for Esc [ and 0x8F for Esc O: Up 9B 41,
# F1 8F 50, F5 9B 31 35 7E, and in application keypad mode Enter 8F 4D.
EIGHT_BIT_KEYS = [
    ("Up", 0), ("F1", 0), ("F5", 0), ("Home", 0), ("shift+Up", 0), ("ctrl+F12", 0),
    *KEYPAD,
]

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
        start, first, setup = TERMINALS[terminal]
        keypad = "\\033=" if application_keypad else ""
        loop = ('cd "$1" && printf "\\033]2;%%s\\007%s%s" "$3" && tty > tty && '
                'while :; do "$2" < numbers; echo $? >> status; done' % (first, keypad))
        title = "point-distance-" + os.path.basename(self.dir.name)
        command = ["sh", "-c", loop, "sh", self.dir.name, os.path.abspath(PROGRAM), title]
        self.processes.append(subprocess.Popen(start(title, command), env=self.env,
                                               stdout=self.log, stderr=self.log))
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
            expected = status.get(terminal, status.get("*")) if isinstance(status, dict) else status
            if expected is KEPT:
                continue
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

    def test_xterm_modify_other_keys(self):
        self.check_keys("xterm-modify", False, MODIFIED_KEYS)

    def test_xterm_8bit_controls(self):
        self.check_keys("xterm-8bit", False, EIGHT_BIT_KEYS)
        self.check_keys("xterm-8bit", True, EIGHT_BIT_KEYS)

    def test_sakura(self):
        self.check_keys("sakura", False, NUMERIC_KEYPAD)
        self.check_keys("sakura", True, APPLICATION_KEYPAD)

    def test_kitty(self):
        self.check_keys("kitty", False, NUMERIC_KEYPAD)
        self.check_keys("kitty", True, APPLICATION_KEYPAD)

    def test_kitty_keyboard_protocol(self):
        self.check_keys("kitty-protocol", False, MODIFIED_KEYS)
        self.check_keys("kitty-every-key", False, MODIFIED_KEYS)

    def test_alacritty(self):
        self.check_keys("alacritty", False, NUMERIC_KEYPAD)
        self.check_keys("alacritty", True, APPLICATION_KEYPAD)


if __name__ == "__main__":
    unittest.main()
