# SPDX-License-Identifier: MIT
"""The program under Valgrind's memcheck, with redirected input: an ordinary
run, an infinite coordinate with the range-error report, and input that is
no number; and once on a pseudo-terminal, through the key read. Memcheck must find nothing: no invalid access, no use of an
uninitialised value, no leak. Its messages would go
to standard error, which must hold the program's own output only."""

import os
import shutil
import subprocess
import tempfile
import unittest

from harness import (FIRST_PROMPT, NO_TERMINAL, PROGRAM, RESULT_LABEL, SECOND_PROMPT,
                     Terminal, run_redirected)

VALGRIND = os.environ.get("VALGRIND", "valgrind")
OBJCOPY = os.environ.get("OBJCOPY", "objcopy")
MEMCHECK_ERROR = 99
MEMCHECK = [VALGRIND, "--quiet", "--tool=memcheck", "--error-exitcode=%d" % MEMCHECK_ERROR,
            "--leak-check=full", "--show-leak-kinds=definite,indirect,possible",
            "--errors-for-leak-kinds=definite,indirect,possible", "--track-origins=yes"]
# Valgrind starts slowly.
TIMEOUT = 120

REPORT = b"\r\npow: OVERFLOW error\r\n"

# input, distance written, standard error
CASES = [
    (b"0 0\n3 4\n", b"5", b""),
    (b"1e400 0 0 -1e400\n", b"inf", REPORT * 2),
    (b"\x00\xff garbage 1 2 3\n", b"0", b""),
    (b"12.5e 7 7 7\n", b"12.5", b""),
    (b"0 0 " + b"0" * 100_000 + b"3 4", b"5", b""),
]


class MemcheckTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # The program without its debug information, which memcheck needs for
        # none of its findings: Valgrind 3.19 cannot read clang 14's DWARF 5,
        # and gives up on the program.
        cls.directory = tempfile.mkdtemp()
        program = os.path.join(cls.directory, os.path.basename(PROGRAM))
        subprocess.run([OBJCOPY, "--strip-debug", PROGRAM, program], check=True)
        cls.command = MEMCHECK + [program]

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.directory)

    def test_no_memory_errors(self):
        for stdin, distance, stderr in CASES:
            with self.subTest(stdin=stdin[:40]):
                out, err, status = run_redirected(stdin, via="pipe", command=self.command,
                                                  timeout=TIMEOUT)
                self.assertEqual(err, stderr)
                self.assertEqual(status, NO_TERMINAL)
                self.assertEqual(out, FIRST_PROMPT + SECOND_PROMPT + RESULT_LABEL + distance
                                 + b"\r\n")

    def test_key_read_on_a_terminal(self):
        # Standard error is the terminal: a memcheck report would show there.
        with Terminal() as term:
            before = term.mode()
            term.start(stdin=b"0 0\n3 4\n", command=self.command)
            shown = FIRST_PROMPT + SECOND_PROMPT + RESULT_LABEL + b"5\r\r\n"
            term.expect(shown, timeout=TIMEOUT)
            term.wait_for_key_mode(timeout=TIMEOUT)
            term.send(b"q")
            self.assertEqual(term.wait(timeout=TIMEOUT), ord("q"))
            self.assertEqual(term.drain(), b"")
            self.assertEqual(term.output, shown)
            self.assertEqual(term.mode(), before)


if __name__ == "__main__":
    unittest.main()
