# SPDX-License-Identifier: MIT
"""The Windows build at a console, under wine. Wine gives a console program a
console on the terminal that its standard descriptors are, so the
pseudo-terminal plays the Windows console here: what is typed on it reaches
the program as console input records.

Where wine's console is not a Windows console:
- It paints the screen with escape sequences of its own (the cursor hidden
  around each write, a trailing blank as "erase, move right"), so the screen
  is compared as text: escape sequences dropped, blanks and line breaks
  collapsed to single blanks.
- It leaves the terminal's signal keys on, so Ctrl+C, Ctrl+Z and Ctrl+\\ are
  signals to the process before they are keys. Wine turns the SIGINT of Ctrl+C
  into a Ctrl+C event even while processed input is off, and its default
  handler ends the process with status 0 (Windows: STATUS_CONTROL_C_EXIT at a
  prompt, and the key 3 during the key read). With the signal keys off, wine's
  console drops Ctrl+C from its input altogether. So the key 3 of Ctrl+C
  during the key read cannot be shown; the console mode that makes it a key,
  processed input off, is read from wine's trace of SetConsoleMode instead.
  Tests that type Ctrl+Z or Ctrl+\\ turn the signal keys off once wine's
  console has the terminal.
- Its keyboard is the terminal only while standard input is that terminal:
  with standard input redirected, nothing typed reaches the console (Windows:
  the key read takes the key from the console all the same).
- With no standard descriptor on a terminal there is no console at all, a
  controlling terminal or not, and the key read gives -1 at once (see
  test_redirected). A Windows console program started from a console keeps
  that console with all three streams redirected."""

import fcntl
import os
import re
import struct
import termios
import time
import unittest
from unittest import mock

from harness import (FIRST_PROMPT, LAUNCHER, PROGRAM, RESULT_LABEL, SECOND_PROMPT, TIMEOUT,
                     Terminal)

UNDER_WINE = any(os.path.basename(word).startswith("wine") for word in LAUNCHER)
GRACE = 1.0  # how long a program that waits for a key is left alone
# Wide enough that no line wraps: wine repaints a wrapped line from its start.
COLUMNS, ROWS = 200, 50

# Wine's trace of a SetConsoleMode call: the handle and the mode, in hex.
_SET_CONSOLE_MODE = re.compile(rb"trace:console:SetConsoleMode \(([0-9a-f]+),([0-9a-f]+)\)")
# ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT
_KEY_READ_OFF = 0x1 | 0x2 | 0x4

_ESCAPE = re.compile(rb"\x1b\[[0-?]*[ -/]*[@-~]|\x1b\][^\x07\x1b]*(?:\x07|\x1b\\)|\x1b[()][0-~]|"
                     rb"\x1b[78=>]")


def _escape_as_text(match):
    # A cursor move forward or to a place of its own stands where blanks would be.
    return b" " if match.group().endswith((b"C", b"H")) else b""


def screen_text(data):
    """What `data` shows on the screen, as words separated by single blanks."""
    return b" ".join(_ESCAPE.sub(_escape_as_text, data).split())


def words(text):
    return b" ".join(text.split())


FIRST = words(FIRST_PROMPT)
SECOND = words(SECOND_PROMPT)
LABEL = words(RESULT_LABEL)


class Console(Terminal):
    """A pseudo-terminal that wine runs the program's console on."""

    def __init__(self):
        super().__init__()
        self._screen_seen = 0  # how much of screen_text(output) expect_text() has matched
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))

    def start_at_first_prompt(self, signal_keys=True, command=None):
        """Starts the program on the terminal and waits for its first prompt and
        for wine's console to take the terminal: a key typed before then would
        go through the terminal's line editing instead. `signal_keys` False:
        Ctrl+C, Ctrl+Z and Ctrl+\\ then reach the console as keys."""
        self.start(command=command)
        self.expect_text(FIRST)
        deadline = time.monotonic() + TIMEOUT
        while self.mode()[3] & termios.ICANON:
            if time.monotonic() > deadline:
                raise AssertionError("wine's console never took the terminal; output: %r"
                                     % self.output)
            time.sleep(0.005)
        if not signal_keys:
            mode = self.mode()
            mode[3] &= ~termios.ISIG
            termios.tcsetattr(self.slave, termios.TCSANOW, mode)

    def expect_text(self, text, timeout=TIMEOUT):
        """Reads until `text` shows on the screen after the last match."""
        wanted = words(text)
        deadline = time.monotonic() + timeout
        while True:
            screen = screen_text(self.output)
            found = screen.find(wanted, self._screen_seen)
            if found >= 0:
                self._screen_seen = found + len(wanted)
                return
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise AssertionError("%r not on the screen within %ss; screen: %r"
                                     % (wanted, timeout, screen))
            # Once the program has ended, what it wrote is all there is.
            if not self._read_some(min(remaining, 0.1)) and not self.running():
                if not self._read_some(0.5):
                    raise AssertionError("the program ended with status %s before %r showed; "
                                         "screen: %r" % (self.proc.returncode, wanted, screen))

    def screen_rest(self):
        """The screen's text after the last match, once the program is quiet."""
        self.drain()
        return screen_text(self.output)[self._screen_seen:].strip()


# key as typed on the terminal (one write), exit status
KEYS = [
    (b"q", 113),
    (b"Q", 81),
    (b"a", 97),
    (b"5", 53),
    (b"\r", 13),  # Enter
    (b"\n", 10),  # Ctrl+Enter
    (b" ", 32),
    (b"\t", 9),
    (b"\x1b[Z", 9),  # Shift+Tab
    (b"\x7f", 8),  # Backspace
    (b"\x1b", 27),  # Esc alone
    (b"\x1ba", 97),  # Alt+a
    (b"\x1a", 26),  # Ctrl+Z
    (b"\x1c", 28),  # Ctrl+\
    (b"\xc3\xa9", 130),  # "é": 0x82 in the OEM code pages 437 and 850, -126
    # Arrows, Home, End, Page Up, Page Down, Insert, Delete
    (b"\x1b[A", 0), (b"\x1b[B", 0), (b"\x1b[C", 0), (b"\x1b[D", 0),
    (b"\x1b[H", 0), (b"\x1b[F", 0), (b"\x1bOH", 0), (b"\x1bOF", 0),
    (b"\x1b[5~", 0), (b"\x1b[6~", 0), (b"\x1b[2~", 0), (b"\x1b[3~", 0),
    # F1 to F12
    (b"\x1bOP", 0), (b"\x1bOQ", 0), (b"\x1bOR", 0), (b"\x1bOS", 0),
    (b"\x1b[15~", 0), (b"\x1b[17~", 0), (b"\x1b[18~", 0), (b"\x1b[19~", 0),
    (b"\x1b[20~", 0), (b"\x1b[21~", 0), (b"\x1b[23~", 0), (b"\x1b[24~", 0),
    # with Ctrl, Shift or Alt
    (b"\x1b[1;5A", 0),  # Ctrl+Up
    (b"\x1b[1;2P", 0),  # Shift+F1
    (b"\x1b[15;3~", 0),  # Alt+F5
    (b"\x1b[3;5~", 0),  # Ctrl+Delete
]


@unittest.skipUnless(UNDER_WINE, "the Windows build at a console: needs "
                     "POINT_DISTANCE_LAUNCHER=wine")
class WindowsConsoleTest(unittest.TestCase):
    def console(self):
        con = Console()
        self.addCleanup(con.close)
        return con

    def assert_waits_for_a_key(self, con):
        time.sleep(GRACE)
        self.assertTrue(con.running(), "ended without a key; output: %r" % con.output)

    def test_typical_dialogue(self):
        con = self.console()
        con.start_at_first_prompt()
        con.send(b"0 0\r")
        con.expect_text(b"0 0 " + SECOND)
        con.send(b"3 4\r")
        con.expect_text(b"3 4 " + LABEL + b" 5")
        self.assertEqual(screen_text(con.output),
                         words(FIRST + b" 0 0 " + SECOND + b" 3 4 " + LABEL + b" 5"))
        self.assert_waits_for_a_key(con)
        con.send(b"q")
        self.assertEqual(con.wait(), 113)
        self.assertEqual(con.screen_rest(), b"")  # the key is not echoed

    def test_keys(self):
        for key, status in KEYS:
            with self.subTest(key=key):
                con = self.console()
                con.start_at_first_prompt(signal_keys=False)
                con.send(b"0 0 3 4\r")
                con.expect_text(LABEL + b" 5")
                con.send(key)
                self.assertEqual(con.wait(), status)
                con.close()

    def test_line_ends_the_dialogue(self):
        # After one line at the first prompt, the second prompt and the result
        # line follow with no further input; then the key wait.
        # (typed, screen after the first prompt, distance)
        cases = [
            (b"1,5\r", b"1,5", b"1"),  # x1 = 1; y1 fails at the comma
            (b"0 0 3 4\r", b"0 0 3 4", b"5"),  # all four on one line
            (b"a\r", b"a", b"0"),
            (b"\x1a\r", b"", b"0"),  # Ctrl+Z and Enter: the end of the input
            (b"2e 7 7 7\r", b"2e 7 7 7", b"2"),  # x1 = 2, then failed
        ]
        for typed, echo, distance in cases:
            with self.subTest(typed=typed):
                con = self.console()
                con.start_at_first_prompt(signal_keys=False)
                con.send(typed)
                con.expect_text(echo + b" " + SECOND + b" " + LABEL + b" " + distance)
                self.assert_waits_for_a_key(con)
                con.send(b"z")
                self.assertEqual(con.wait(), ord("z"))
                con.close()

    def test_line_editing_is_the_consoles(self):
        con = self.console()
        con.start_at_first_prompt()
        con.send(b"12\x7f\x7f3 4\r")  # "12" erased with Backspace
        con.expect_text(SECOND)
        con.send(b"3 0\r")
        con.expect_text(b"3 0 " + LABEL + b" 4")  # (3, 4) to (3, 0)
        con.send(b"e")
        self.assertEqual(con.wait(), ord("e"))

    def test_key_typed_ahead_is_taken(self):
        con = self.console()
        con.start_at_first_prompt()
        con.send(b"0 0\r3 4\rx")  # before the program reaches the key wait
        self.assertEqual(con.wait(), ord("x"))
        con.expect_text(LABEL + b" 5")

    def test_extra_text_is_not_a_key(self):
        con = self.console()
        con.start_at_first_prompt()
        con.send(b"0 0\r")
        con.expect_text(SECOND)
        con.send(b"3 4 5 6\r")
        con.expect_text(LABEL + b" 5")
        self.assert_waits_for_a_key(con)
        con.send(b"k")
        self.assertEqual(con.wait(), ord("k"))

    def test_ctrl_c_at_a_prompt_ends_the_program(self):
        # Wine ends the process with status 0 where Windows gives
        # STATUS_CONTROL_C_EXIT; what matters is that nothing more is written.
        for typed in (b"", b"0 0\r"):  # at the first prompt, at the second
            with self.subTest(typed=typed):
                con = self.console()
                con.start_at_first_prompt()
                if typed:
                    con.send(typed)
                    con.expect_text(SECOND)
                con.send(b"\x03")
                con.wait()
                rest = con.screen_rest()
                self.assertNotIn(SECOND, rest)
                self.assertNotIn(LABEL, rest)
                con.close()

    def test_key_read_turns_processed_input_off(self):
        # With processed input off Ctrl+C is the key 3 (see the docstring);
        # line input and echo go off with it, and all three come back after.
        with mock.patch.dict(os.environ, {"WINEDEBUG": "-all,trace+console"}):
            con = self.console()
            con.start_at_first_prompt()
        con.send(b"0 0 3 4\r")
        con.expect_text(LABEL + b" 5")
        self.assert_waits_for_a_key(con)
        con.drain()
        calls = _SET_CONSOLE_MODE.findall(con.output)
        self.assertTrue(calls, "no SetConsoleMode before the key read")
        handle, waiting = calls[-1][0], int(calls[-1][1], 16)
        self.assertEqual(waiting & _KEY_READ_OFF, 0, hex(waiting))
        con.send(b"q")
        self.assertEqual(con.wait(), ord("q"))
        con.drain()
        after = [int(mode, 16) for h, mode in _SET_CONSOLE_MODE.findall(con.output) if h == handle]
        self.assertEqual(after[-1], waiting | _KEY_READ_OFF, "the mode is not restored: "
                         + ", ".join(hex(mode) for mode in after))

    def test_standard_input_redirected(self):
        # The numbers come from the file or pipe; the key read waits at the
        # console and takes nothing of what is left of standard input.
        for via in ("file", "pipe"):
            with self.subTest(via=via):
                con = self.console()
                con.start(stdin=b"0 0 3 4 x\n", via=via)
                con.expect_text(FIRST + b" " + SECOND + b" " + LABEL + b" 5")
                self.assert_waits_for_a_key(con)
                con.close()
        # Wine's console reads no keys from the terminal while standard input
        # is not that terminal, so the key itself cannot be typed here.

    def test_console_mode_is_restored(self):
        # Two runs on one console: the second run's numbers are typed with the
        # echo and line editing that the first run's key read switched off.
        program = "Z:" + os.path.abspath(PROGRAM).replace("/", "\\")
        con = self.console()
        con.start_at_first_prompt(command=["cmd", "/c", "%s & %s" % (program, program)])
        con.send(b"0 0 3 4\r")
        con.expect_text(LABEL + b" 5")
        con.send(b"q")
        con.expect_text(FIRST)
        con.send(b"1 1\r")
        con.expect_text(b"1 1 " + SECOND)
        con.send(b"4 5\r")
        con.expect_text(b"4 5 " + LABEL + b" 5")
        con.send(b"k")
        self.assertEqual(con.wait(), ord("k"))


if __name__ == "__main__":
    unittest.main()
