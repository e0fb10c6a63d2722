# SPDX-License-Identifier: MIT
"""The program with redirected standard streams and no controlling terminal:
the whole dialogue's output, the range-error report and the exit status."""

import locale
import os
import unittest

from harness import (FIRST_PROMPT, LAUNCHER, NO_TERMINAL, RESULT_LABEL, SECOND_PROMPT,
                     run_redirected)

PROMPTS = FIRST_PROMPT + SECOND_PROMPT
REPORT = b"\r\npow: OVERFLOW error\r\n"
UNDER_WINE = any(os.path.basename(word).startswith("wine") for word in LAUNCHER)


# Locales with translated messages and a comma for the decimal point, which
# scripts/test generates: each must be one the C library knows, or its case
# would run in the C locale and show nothing.
LOCALES = ("it_IT.UTF-8", "fr_FR.UTF-8")


def locale_known(name):
    try:
        previous = locale.setlocale(locale.LC_ALL)
        locale.setlocale(locale.LC_ALL, name)
    except locale.Error:
        return False
    try:
        return locale.localeconv()["decimal_point"] == ","
    finally:
        locale.setlocale(locale.LC_ALL, previous)


def dialogue(distance):
    """Standard output of a whole run: both prompts (no line break behind
    them when the input is redirected) and the result line."""
    return PROMPTS + RESULT_LABEL + distance + b"\r\n"


# input, distance written, standard error
CASES = [
    (b"0 0\n3 4\n", b"5", b""),
    (b"0 0 1 1", b"1.41421", b""),
    (b"2.5 -7 2.5 -7\n", b"0", b""),
    (b"0 0 1e6 0\n", b"1e+06", b""),
    (b"0.000025 0 0 0\n", b"2.5e-05", b""),
    (b"0 0 1e-45 0\n", b"1.4013e-45", b""),  # the smallest subnormal value
    (b"0 0 3 4\n", b"5", b""),  # all four on one line
    (b"0 0\n3 4 5 6\n7\n", b"5", b""),  # more than four: the rest is not read
    (b"1,5\n", b"1", b""),  # x1 = 1, y1 fails at the comma (0), x2 y2 untouched
    (b"3 4 x 1\n", b"5", b""),  # x2 fails (0); the 1 is never read
    (b"q\n", b"0", b""),
    (b"2e 7 7 7\n", b"2", b""),  # exponent without digits: x1 = 2, then failed
    (b"", b"0", b""),  # nothing read: the coordinates keep their +0
    (b"0 0 3", b"3", b""),  # fewer than four numbers
    (b"   \n\n", b"0", b""),
    (b"3 4\x1a 9 9\n", b"5", b""),  # Ctrl+Z ends the input
    (b"\x1a0 0 3 4\n", b"0", b""),
    (b"0 0\r\n3 4\r\n", b"5", b""),  # CR LF lines
    (b"1\r2 0 0 0\n", b"12", b""),  # every CR is dropped, also inside a number
    (b"1e400 0 0 0\n", b"inf", REPORT),
    (b"1e400 1e400 0 0\n", b"inf", REPORT * 2),
    (b"-1e400 0 1e400 0\n", b"inf", REPORT),
    (b"1e400 0 1e400 0\n", b"nan", b""),  # inf - inf: no value, no report
    (b"-1e400 0 -1e400 0\n", b"nan", b""),
    (b"1e39 0 0 0\n", b"inf", REPORT),  # beyond float, inside double
    (b"3e38 0 -3e38 0\n", b"inf", REPORT),  # the difference overflows
    (b"0 0 3e38 3e38\n", b"inf", b""),  # the distance overflows, the squares do not
]


class RedirectedTest(unittest.TestCase):
    def test_dialogue(self):
        for via in ("file", "pipe"):
            for stdin, distance, stderr in CASES:
                with self.subTest(via=via, stdin=stdin):
                    out, err, status = run_redirected(stdin, via=via)
                    self.assertEqual(out, dialogue(distance))
                    self.assertEqual(err, stderr)
                    self.assertEqual(status, NO_TERMINAL)

    def test_arguments_and_environment_are_ignored(self):
        runs = [
            dict(args=("--help", "-x", "12", "34")),
            dict(env={}),
            dict(env={"LC_ALL": "it_IT.UTF-8", "LANG": "de_DE.UTF-8", "TERM": "dumb"}),
        ]
        for run in runs:
            with self.subTest(**run):
                out, err, status = run_redirected(b"0 0 1.5 2\n", **run)
                self.assertEqual(out, dialogue(b"2.5"))
                self.assertEqual(err, b"")
                self.assertEqual(status, NO_TERMINAL)

    def test_same_bytes_under_any_locale(self):
        # Decimal points, a comma where a locale would take one for the point,
        # and the range-error report: the very bytes of the C locale's run,
        # under a translated locale, a comma-decimal LC_NUMERIC alone, and
        # LANGUAGE's list of languages.
        missing = [name for name in LOCALES if not locale_known(name)]
        if missing and os.environ.get("CI") == "true":
            self.fail("locales not generated: %s" % ", ".join(missing))
        if missing:
            self.skipTest("locales not generated: %s" % ", ".join(missing))
        environments = [
            {"LC_ALL": "it_IT.UTF-8"},
            {"LANG": "C.UTF-8", "LC_NUMERIC": "fr_FR.UTF-8"},
            {"LANG": "fr_FR.UTF-8", "LANGUAGE": "fr:it"},
        ]
        for stdin in (b"0 0 1.5 2\n", b"1,5 0 0 0\n", b"0 0 0,5 1e6\n", b"1e400 0 0 0\n"):
            expected = run_redirected(stdin, env={"LC_ALL": "C"})
            self.assertEqual(expected[2], NO_TERMINAL)
            for env in environments:
                with self.subTest(stdin=stdin, **env):
                    self.assertEqual(run_redirected(stdin, env=env), expected)

    def test_output_errors_change_nothing(self):
        # The report on standard error comes after the prompts were written
        # and before the result line: it shows the run went on past a failed write.
        def closed_pipe():
            read_end, write_end = os.pipe()
            os.close(read_end)  # closed before the program writes
            return write_end

        def full_device():
            return os.open("/dev/full", os.O_WRONLY)

        for name, target in (("closed pipe", closed_pipe), ("/dev/full", full_device)):
            with self.subTest(stdout=name):
                fd = target()
                try:
                    _, err, status = run_redirected(b"1e400 0 0 0\n", stdout=fd)
                finally:
                    os.close(fd)
                self.assertEqual(status, NO_TERMINAL)  # not killed by SIGPIPE
                self.assertEqual(err, REPORT)
            with self.subTest(stdout=name, stderr=name):
                out_fd, err_fd = target(), target()
                try:
                    _, _, status = run_redirected(b"1e400 0 0 0\n", stdout=out_fd,
                                                  stderr=err_fd)
                finally:
                    os.close(out_fd)
                    os.close(err_fd)
                self.assertEqual(status, NO_TERMINAL)

    def test_standard_stream_faults(self):
        # A standard descriptor closed at start, open in the wrong direction,
        # a directory, a full device or a closed pipe: the run goes through,
        # whatever reaches the streams that work is exact, nothing is killed.
        def closed_pipe():
            read_end, write_end = os.pipe()
            os.close(read_end)
            return write_end

        def opened(path, flags):
            return lambda: os.open(path, flags)

        full = opened("/dev/full", os.O_WRONLY)
        read_only = opened("/dev/null", os.O_RDONLY)
        write_only = opened("/dev/null", os.O_WRONLY)
        directory = opened(".", os.O_RDONLY | os.O_DIRECTORY)
        infinite = b"1e400 0 0 0\n"
        # what, standard input (bytes or a descriptor's opener), descriptors
        # closed, standard output, standard error (an opener, or None to
        # capture), what standard output and standard error then hold
        cases = [
            ("stdin closed", infinite, (0,), None, None, dialogue(b"0"), b""),
            ("stdin a directory", directory, (), None, None, dialogue(b"0"), b""),
            ("stdin write-only", write_only, (), None, None, dialogue(b"0"), b""),
            ("stdout closed", infinite, (1,), None, None, None, REPORT),
            ("stdout read-only", infinite, (), read_only, None, None, REPORT),
            ("stderr closed", infinite, (2,), None, None, dialogue(b"inf"), None),
            ("stderr read-only", infinite, (), None, read_only, dialogue(b"inf"), None),
            ("stderr full", infinite, (), None, full, dialogue(b"inf"), None),
            ("stderr a closed pipe", infinite, (), None, closed_pipe, dialogue(b"inf"), None),
            ("stdout and stderr closed", infinite, (1, 2), None, None, None, None),
            ("all three closed", infinite, (0, 1, 2), None, None, None, None),
        ]
        for what, stdin, closed, stdout, stderr, want_out, want_err in cases:
            with self.subTest(what):
                if UNDER_WINE and len(closed) > 1:
                    # Wine opens its own files on the lowest free descriptors
                    # (the current directory, then its server's socket), so
                    # the program would write its output into wine's socket.
                    self.skipTest("wine takes closed standard descriptors for itself")
                opened_fds = []

                def use(opener):
                    if opener is None:
                        return None
                    fd = opener()
                    opened_fds.append(fd)
                    return fd

                try:
                    source = use(stdin) if callable(stdin) else stdin
                    out, err, status = run_redirected(
                        source, via="fd" if callable(stdin) else "pipe", closed=closed,
                        stdout=use(stdout), stderr=use(stderr))
                finally:
                    for fd in opened_fds:
                        os.close(fd)
                self.assertEqual(status, NO_TERMINAL)
                if want_out is not None:
                    self.assertEqual(out, want_out)
                if want_err is not None:
                    self.assertEqual(err, want_err)


if __name__ == "__main__":
    unittest.main()
