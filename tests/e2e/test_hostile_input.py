# SPDX-License-Identifier: MIT
"""Hostile input through a pipe: numbers of 10^8 digits, 10^8 leading zeros,
exponents of millions of digits, long runs of carriage returns, binary and
NUL bytes. The program reads any of them in constant memory: its peak resident
size once it has read all of a hostile input stays within a few hundred KiB of
that of an ordinary run.

The peak is the kernel's high-water mark of the program's memory (VmHWM) less
its pages of mapped files, read while the program waits for the rest of its
input. The ru_maxrss of a reaped child is no use here: it includes the memory
of the forked Python process before the exec.

Under qemu the process is the emulator, whose peak holds the program's memory
and the emulator's own (its translated code, its heap); the ordinary run is
measured under it too, and the emulator's part stays within a few KiB from
run to run, so memory that grows with the input shows all the same."""

import fcntl
import os
import signal
import struct
import subprocess
import termios
import threading
import time
import unittest

from harness import COMMAND, FIRST_PROMPT, NO_TERMINAL, RESULT_LABEL, SECOND_PROMPT, TIMEOUT

REPORT = b"\r\npow: OVERFLOW error\r\n"
BLOCK = 1 << 20
HUGE = 10 ** 8
# How far above an ordinary run the peak may go: a few pages of stack and
# buffers, never anything that grows with the input.
MARGIN_KIB = 256
# Only a guard against a program that never ends or never waits.
HANG_GUARD = max(TIMEOUT, 120)


def repeated(byte, count):
    """A piece of `count` copies of `byte`, as (block, whole blocks, rest)."""
    return (byte * BLOCK, count // BLOCK, byte * (count % BLOCK))


def _pipe_bytes(fd):
    return struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, struct.pack("i", 0)))[0]


def _state(pid):
    with open("/proc/%d/stat" % pid) as stat:
        return stat.read().rsplit(")", 1)[1].split()[0]


def _peak_kib(pid):
    """The peak resident size less the pages of mapped files (the program and
    its libraries): how many of those the kernel maps around each page fault
    depends on where the libraries were placed, and varies between runs by
    more than the margin in a 32-bit build. Pages of files are only added, so
    this is at most the peak of the program's own memory."""
    fields = {}
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            name, _, value = line.partition(":")
            if name in ("VmHWM", "RssFile"):
                fields[name] = int(value.split()[0])
    if len(fields) != 2:
        raise AssertionError("no VmHWM or RssFile for %d" % pid)
    return fields["VmHWM"] - fields["RssFile"]


class Run:
    """The program in a new session with a pipe as standard input."""

    def __init__(self):
        self.proc = subprocess.Popen(
            COMMAND, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            start_new_session=True)
        self._guard = threading.Timer(HANG_GUARD, self._kill)
        self._guard.start()
        self.killed = False

    def _kill(self):
        self.killed = True
        self.proc.kill()

    def write(self, *pieces):
        """Writes the pieces; False when the program stopped reading first."""
        fd = self.proc.stdin.fileno()
        try:
            for piece in pieces:
                if isinstance(piece, bytes):
                    os.write(fd, piece)
                    continue
                block, count, rest = piece
                view = memoryview(block)
                for _ in range(count):
                    written = 0
                    while written < len(view):
                        written += os.write(fd, view[written:])
                os.write(fd, rest)
        except BrokenPipeError:
            return False
        return True

    def peak_while_waiting(self):
        """The program's peak memory once it has read everything written so
        far and waits for more."""
        deadline = time.monotonic() + HANG_GUARD
        fd = self.proc.stdin.fileno()
        while _pipe_bytes(fd) > 0 or _state(self.proc.pid) != "S":
            if self.proc.poll() is not None or time.monotonic() > deadline:
                raise AssertionError("the program did not wait for more input")
            time.sleep(0.01)
        return _peak_kib(self.proc.pid)

    def finish(self):
        try:
            self.proc.stdin.close()
        except BrokenPipeError:
            pass
        out, err = self.proc.stdout.read(), self.proc.stderr.read()
        status = self.proc.wait()
        self._guard.cancel()
        self.proc.stdout.close()
        self.proc.stderr.close()
        if self.killed:
            raise AssertionError("the program did not end; output %r" % out[:200])
        return out, err, status


def dialogue(distance):
    return FIRST_PROMPT + SECOND_PROMPT + RESULT_LABEL + distance + b"\r\n"


# Hostile text the program reads to its end and then waits behind, the rest of
# the input, distance written, standard error.
MEASURED = [
    # x2 = 3 written with 10^8 zeros and an exponent that takes them back.
    ("10^8 digits, exact value", [b"0 0 3", repeated(b"0", HUGE), b"e-100000000"],
     b" 4\n", b"5", b""),
    ("10^8 digits, beyond any float", [b"1", repeated(b"7", HUGE)], b" 0 0 0\n",
     b"inf", REPORT),
    ("10^8 leading zeros", [repeated(b"0", HUGE), b"3"], b" 0 0 4\n", b"5", b""),
    ("10^8 zeros behind the full stop", [b"0.", repeated(b"0", HUGE), b"3e100000001"],
     b" 0 0 4\n", b"5", b""),
    ("exponent of 10^7 digits, value 3e0", [b"3e", repeated(b"0", 10 ** 7)],
     b" 0 0 4\n", b"5", b""),
    ("exponent of 10^7 nines", [b"1e+", repeated(b"9", 10 ** 7)], b" 0 0 0\n",
     b"inf", REPORT),
    ("negative exponent of 10^7 nines", [b"0 0 3e-", repeated(b"9", 10 ** 7)], b" 4\n",
     b"4", b""),
    ("10^8 carriage returns inside a number", [b"0 0 3", repeated(b"\r", HUGE)], b"0 4\n",
     b"30.2655", b""),
    ("10^8 blanks and line ends", [repeated(b" \n", HUGE // 2)], b"0 0 3 4\n", b"5", b""),
]

# Input the program stops reading early, distance written.
UNREAD = [
    ("10^8 NUL bytes", [repeated(b"\x00", HUGE)], b"0"),
    ("binary bytes", [repeated(bytes(range(256)), HUGE // 256 * 256)], b"0"),
    ("a NUL byte inside a number", [b"3\x004", repeated(b"\x00", HUGE)], b"3"),
    ("binary bytes behind four numbers", [b"0 0 3 4 ", repeated(b"\xff\x00", HUGE // 2)],
     b"5"),
]


class HostileInputTest(unittest.TestCase):
    def ordinary_peak(self):
        run = Run()
        run.write(b"0 ")
        peak = run.peak_while_waiting()
        run.write(b"0 3 4\n")
        out, err, status = run.finish()
        self.assertEqual((out, err, status), (dialogue(b"5"), b"", NO_TERMINAL))
        return peak

    def test_constant_memory(self):
        ordinary = self.ordinary_peak()
        peaks = []
        for name, hostile, rest, distance, stderr in MEASURED:
            with self.subTest(name):
                run = Run()
                self.assertTrue(run.write(*hostile), "the program stopped reading")
                peak = run.peak_while_waiting()
                run.write(rest)
                out, err, status = run.finish()
                self.assertEqual(out, dialogue(distance))
                self.assertEqual(err, stderr)
                self.assertEqual(status, NO_TERMINAL)
                self.assertLessEqual(peak, ordinary + MARGIN_KIB,
                                     "peak %d KiB, ordinary run %d KiB" % (peak, ordinary))
                peaks.append("%s %d" % (name, peak))
        print("\npeak memory (KiB): ordinary run %d; %s" % (ordinary, "; ".join(peaks)))

    def test_reading_stops_at_the_first_byte_that_is_no_number(self):
        for name, hostile, distance in UNREAD:
            with self.subTest(name):
                run = Run()
                written = run.write(*hostile)
                out, err, status = run.finish()
                self.assertFalse(written, "the program read all of it")
                self.assertEqual(out, dialogue(distance))
                self.assertEqual(err, b"")
                self.assertEqual(status, NO_TERMINAL)


if __name__ == "__main__":
    unittest.main()
