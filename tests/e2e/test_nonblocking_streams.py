# SPDX-License-Identifier: MIT
"""Standard streams that a parent made non-blocking: a slow peer on a pipe or
a terminal makes the program wait, using next to no CPU time, nothing is
lost, and the descriptors' flags, which the parent shares, are left as they
were. A wait that fails is an error of its stream."""

import fcntl
import os
import resource
import signal
import subprocess
import tempfile
import threading
import time
import unittest

from harness import (COMMAND, FIRST_PROMPT, IDLE_SHARE, NO_TERMINAL, RESULT_LABEL,
                     SECOND_PROMPT, TIMEOUT, Terminal, busy_share, wait_for_state)

DIALOGUE_5 = FIRST_PROMPT + SECOND_PROMPT + RESULT_LABEL + b"5\r\n"


def fill(descriptor):
    """Fills the non-blocking pipe to its last byte; what was written."""
    filler = b""
    try:
        while True:
            filler += b"." * os.write(descriptor, b"." * 4096)
    except BlockingIOError:
        return filler


def in_background(work):
    thread = threading.Thread(target=work, daemon=True)
    thread.start()
    return thread


class NonBlockingStreamsTest(unittest.TestCase):
    def start(self, stdin, stdout, env=None):
        """The program in a new session on the given descriptors."""
        proc = subprocess.Popen(COMMAND, stdin=stdin, stdout=stdout, stderr=subprocess.PIPE,
                                start_new_session=True, env=env)

        def end():
            proc.kill()
            proc.wait()
            for stream in (proc.stdout, proc.stderr):
                if stream is not None:
                    stream.close()

        self.addCleanup(end)
        return proc

    def assert_waits_idle(self, proc):
        self.assertTrue(wait_for_state(proc.pid, "S"), "the program never waits")
        self.assertLess(busy_share(proc.pid), IDLE_SHARE)

    def test_slow_writer_on_standard_input(self):
        read_end, write_end = os.pipe()
        self.addCleanup(os.close, read_end)
        os.set_blocking(read_end, False)
        proc = self.start(read_end, subprocess.PIPE)
        out = proc.stdout.read(len(FIRST_PROMPT))
        for line in (b"0 0\n", b"3 4\n"):
            self.assert_waits_idle(proc)
            os.write(write_end, line)
        os.close(write_end)
        out += proc.stdout.read()
        self.assertEqual(proc.wait(TIMEOUT), NO_TERMINAL)
        self.assertEqual(out, DIALOGUE_5)
        self.assertEqual(proc.stderr.read(), b"")
        self.assertFalse(os.get_blocking(read_end))

    def test_slow_reader_of_a_full_standard_output(self):
        read_end, write_end = os.pipe()
        os.set_blocking(write_end, False)
        filler = fill(write_end)
        taken = []

        def read_slowly():  # the filler, a little at a time
            while sum(map(len, taken)) < len(filler):
                taken.append(os.read(read_end, min(1024, len(filler) - sum(map(len, taken)))))
                time.sleep(0.002)

        with tempfile.TemporaryFile() as numbers:
            numbers.write(b"0 0\n3 4\n")
            numbers.seek(0)
            proc = self.start(numbers, write_end)
            self.assert_waits_idle(proc)  # before the reader starts
            reader = in_background(read_slowly)
            status = proc.wait(TIMEOUT)
            err = proc.stderr.read()
        reader.join()
        self.assertFalse(os.get_blocking(write_end))
        os.close(write_end)
        with os.fdopen(read_end, "rb") as rest:
            self.assertEqual(b"".join(taken) + rest.read(), filler + DIALOGUE_5)
        self.assertEqual(err, b"")
        self.assertEqual(status, NO_TERMINAL)

    def test_nonblocking_terminal(self):
        # The numbers typed a while after each prompt; the key read has its
        # own descriptor of the terminal, and waits as idly.
        with Terminal() as term:
            before = term.mode()
            os.set_blocking(term.slave, False)
            term.start()
            term.expect(FIRST_PROMPT)
            self.assertLess(busy_share(term.pid), IDLE_SHARE)
            term.send(b"0 0\r")
            term.expect(SECOND_PROMPT)
            self.assertLess(busy_share(term.pid), IDLE_SHARE)
            term.send(b"3 4\r")
            term.expect(RESULT_LABEL + b"5\r\r\n")
            term.wait_for_key_mode()
            self.assertLess(busy_share(term.pid), IDLE_SHARE)  # the key wait too
            term.send(b"q")
            self.assertEqual(term.wait(), 113)
            self.assertFalse(os.get_blocking(term.slave))
            self.assertEqual(term.mode(), before)


    def test_failed_wait_is_an_error_of_the_stream(self):
        # poll() made to fail while the program waits: with no descriptor
        # allowed (RLIMIT_NOFILE 0) it fails with EINVAL once a stop and a
        # continue restart it. A read error ends the input, a write error
        # drops the output; the program goes on to its end. The output's pipe
        # has room for the first prompt only, so that the program has read
        # its input once before it waits (a sanitizer's first check of a call
        # needs descriptors).
        # (the stream that waits, standard input for the output's case, what
        # is read from its output)
        cases = [("input", None, FIRST_PROMPT + SECOND_PROMPT + RESULT_LABEL + b"0\r\n"),
                 ("output", b"0 0\n3 4\n", FIRST_PROMPT)]
        # LeakSanitizer's check at the exit would need descriptors of its own.
        env = {**os.environ, "ASAN_OPTIONS": ":".join(
            part for part in (os.environ.get("ASAN_OPTIONS", ""), "detect_leaks=0") if part)}
        for waiting, numbers, shown in cases:
            with self.subTest(waiting=waiting):
                read_end, write_end = os.pipe()
                self.addCleanup(os.close, read_end)
                if waiting == "input":
                    os.set_blocking(read_end, False)
                    proc = self.start(read_end, subprocess.PIPE, env)
                    out = proc.stdout.read(len(FIRST_PROMPT))
                else:
                    os.set_blocking(write_end, False)
                    page = os.sysconf("SC_PAGE_SIZE")
                    fcntl.fcntl(write_end, fcntl.F_SETPIPE_SZ, page)
                    filler = b"." * (page - len(FIRST_PROMPT))
                    os.write(write_end, filler)
                    numbers_file = tempfile.TemporaryFile()
                    self.addCleanup(numbers_file.close)
                    numbers_file.write(numbers)
                    numbers_file.seek(0)
                    proc = self.start(numbers_file, write_end, env)
                    out = b""
                self.assertTrue(wait_for_state(proc.pid, "S"), "the program never waits")
                resource.prlimit(proc.pid, resource.RLIMIT_NOFILE, (0, 0))
                os.kill(proc.pid, signal.SIGSTOP)
                self.assertTrue(wait_for_state(proc.pid, "T"))
                os.kill(proc.pid, signal.SIGCONT)
                try:
                    status = proc.wait(TIMEOUT)
                except subprocess.TimeoutExpired:
                    self.fail("the program still runs, using %.0f%% of a processor"
                              % (100 * busy_share(proc.pid)))
                os.close(write_end)
                if waiting == "input":
                    out += proc.stdout.read()
                else:
                    with os.fdopen(os.dup(read_end), "rb") as rest:
                        out = rest.read()[len(filler):]
                self.assertEqual(status, NO_TERMINAL)
                self.assertEqual(out, shown)


if __name__ == "__main__":
    unittest.main()
