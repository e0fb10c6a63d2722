"""The program under Valgrind's memcheck, with redirected input: an ordinary
run, an infinite coordinate with the range-error report, and input that is
no number. Memcheck must find nothing: no invalid access, no use of an
uninitialised value, no leak. Its messages would go
to standard error, which must hold the program's own output only."""

import os
import unittest

from harness import (FIRST_PROMPT, NO_TERMINAL, PROGRAM, RESULT_LABEL, SECOND_PROMPT,
                     run_redirected)

VALGRIND = os.environ.get("VALGRIND", "valgrind")
MEMCHECK_ERROR = 99
MEMCHECK = [VALGRIND, "--quiet", "--tool=memcheck", "--error-exitcode=%d" % MEMCHECK_ERROR,
            "--leak-check=full", "--show-leak-kinds=definite,indirect,possible",
            "--errors-for-leak-kinds=definite,indirect,possible", "--track-origins=yes",
            PROGRAM]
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
    def test_no_memory_errors(self):
        for stdin, distance, stderr in CASES:
            with self.subTest(stdin=stdin[:40]):
                out, err, status = run_redirected(stdin, via="pipe", command=MEMCHECK,
                                                  timeout=TIMEOUT)
                self.assertEqual(err, stderr)
                self.assertEqual(status, NO_TERMINAL)
                self.assertEqual(out, FIRST_PROMPT + SECOND_PROMPT + RESULT_LABEL + distance
                                 + b"\r\n")


if __name__ == "__main__":
    unittest.main()
