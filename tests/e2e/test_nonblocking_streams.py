# SPDX-License-Identifier: MIT
"""Standard streams that a parent made non-blocking: a slow peer on a pipe or
a terminal makes the program wait, nothing is lost, and the descriptors'
flags, which the parent shares, are left as they were."""

import os
import threading
import time
import unittest

from harness import (FIRST_PROMPT, NO_TERMINAL, RESULT_LABEL, SECOND_PROMPT, Terminal,
                     run_redirected)

DIALOGUE_5 = FIRST_PROMPT + SECOND_PROMPT + RESULT_LABEL + b"5\r\n"
SLOW = 0.2  # how long the peer keeps the program waiting, each time


def in_background(work):
    thread = threading.Thread(target=work, daemon=True)
    thread.start()
    return thread


class NonBlockingStreamsTest(unittest.TestCase):
    def test_slow_writer_on_standard_input(self):
        read_end, write_end = os.pipe()
        self.addCleanup(os.close, read_end)
        os.set_blocking(read_end, False)

        def write_slowly():
            for line in (b"0 0\n", b"3 4\n"):
                time.sleep(SLOW)
                os.write(write_end, line)
            os.close(write_end)

        writer = in_background(write_slowly)
        out, err, status = run_redirected(read_end, via="fd")
        writer.join()
        self.assertEqual(out, DIALOGUE_5)
        self.assertEqual(err, b"")
        self.assertEqual(status, NO_TERMINAL)
        self.assertFalse(os.get_blocking(read_end))

    def test_slow_reader_of_a_full_standard_output(self):
        read_end, write_end = os.pipe()
        os.set_blocking(write_end, False)
        filler = b""
        try:
            while True:  # the pipe full to the last byte
                filler += b"." * os.write(write_end, b"." * 4096)
        except BlockingIOError:
            pass
        taken = []

        def read_slowly():  # the filler, a little at a time
            time.sleep(SLOW)
            while sum(map(len, taken)) < len(filler):
                taken.append(os.read(read_end, min(1024, len(filler) - sum(map(len, taken)))))
                time.sleep(0.002)

        reader = in_background(read_slowly)
        _, err, status = run_redirected(b"0 0\n3 4\n", stdout=write_end)
        reader.join()
        self.assertFalse(os.get_blocking(write_end))
        os.close(write_end)
        with os.fdopen(read_end, "rb") as rest:
            self.assertEqual(b"".join(taken) + rest.read(), filler + DIALOGUE_5)
        self.assertEqual(err, b"")
        self.assertEqual(status, NO_TERMINAL)

    def test_nonblocking_terminal(self):
        # The numbers typed a while after each prompt; the key read has its
        # own descriptor of the terminal.
        with Terminal() as term:
            before = term.mode()
            os.set_blocking(term.slave, False)
            term.start()
            term.expect(FIRST_PROMPT)
            time.sleep(SLOW)
            term.send(b"0 0\r")
            term.expect(SECOND_PROMPT)
            time.sleep(SLOW)
            term.send(b"3 4\r")
            term.expect(RESULT_LABEL + b"5\r\r\n")
            term.wait_for_key_mode()
            term.send(b"q")
            self.assertEqual(term.wait(), 113)
            self.assertFalse(os.get_blocking(term.slave))
            self.assertEqual(term.mode(), before)


if __name__ == "__main__":
    unittest.main()
