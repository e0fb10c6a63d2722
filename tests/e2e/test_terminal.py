# SPDX-License-Identifier: MIT
"""The program on a pseudo-terminal: the dialogue with the terminal's echo and
line editing, the final key read, and the terminal's mode around it.

A pty's output has ONLCR on, so the program's CR LF reaches the master as
CR CR LF; the echo of a typed CR (turned into LF by ICRNL) shows as CR LF."""

import os
import random
import resource
import shutil
import signal
import tempfile
import termios
import time
import unittest

from harness import (FIRST_PROMPT, KEY_SEAM, LAUNCHER, NO_TERMINAL, PROGRAM_SIGRTMIN,
                     RESULT_LABEL, SECOND_PROMPT, TIMEOUT, Terminal, send_signal,
                     signal_name)

NUMBERS = b"0 0\n3 4\n"
RESULT_5 = RESULT_LABEL + b"5\r\r\n"
GRACE = 0.3  # how long a program that waits for a key is left alone
RANDOM_RUNS = 300

# Every catchable signal whose default action ends the program (core dump or
# not), where this system has it. The real-time ones, the first and the last
# of the program's C library's (musl's start at 35, glibc's at 34), only
# without an emulator, which gives the program other numbers for them than
# its host's.
ENDING_SIGNALS = sorted({getattr(signal, name) for name in (
    "SIGTERM", "SIGHUP", "SIGINT", "SIGQUIT", "SIGALRM", "SIGUSR1", "SIGUSR2", "SIGVTALRM",
    "SIGPROF", "SIGXCPU", "SIGXFSZ", "SIGIO", "SIGPOLL", "SIGPWR", "SIGSTKFLT", "SIGEMT",
    "SIGSEGV", "SIGBUS", "SIGFPE", "SIGILL", "SIGABRT", "SIGSYS", "SIGTRAP")
    if hasattr(signal, name)} | (set() if LAUNCHER else {PROGRAM_SIGRTMIN, signal.SIGRTMAX}))

# Under AddressSanitizer these faults go to its own handlers unless it is told
# to leave them alone; the tests send them as the signals they are.
OWN_FAULT_HANDLERS_OFF = {"ASAN_OPTIONS": ":".join(
    part for part in (os.environ.get("ASAN_OPTIONS", ""),
                      "handle_segv=0:handle_sigbus=0:handle_sigfpe=0") if part)}

# key as typed (one write), exit status
KEYS = [
    (b"q", 113),
    (b"\r", 13),
    (b"\n", 10),
    (b"\x1b", 27),  # Esc alone: nothing follows within the sequence timeout
    (b" ", 32),
    (b"a", 97),
    (b"Q", 81),
    (b"\x03", 3),  # Ctrl+C: an ordinary key during the wait
    (b"\x1a", 26),  # Ctrl+Z
    (b"\x1c", 28),  # Ctrl+\
    (b"\x13", 19),  # Ctrl+S
    (b"\x11", 17),  # Ctrl+Q
    (b"\x16", 22),  # Ctrl+V
    (b"\x04", 4),  # Ctrl+D
    (b"\x7f", 8),  # the terminal's erase character (DEL by default)
    (b"\x08", 8),
    (b"\x1b[A", 0), (b"\x1b[B", 0), (b"\x1b[C", 0), (b"\x1b[D", 0),
    (b"\x1b[H", 0), (b"\x1b[F", 0), (b"\x1b[1~", 0), (b"\x1b[4~", 0),
    (b"\x1b[5~", 0), (b"\x1b[6~", 0),
    (b"\x1b[2~", 0), (b"\x1b[3~", 0),
    (b"\x1bOP", 0), (b"\x1bOQ", 0), (b"\x1bOR", 0), (b"\x1bOS", 0),
    (b"\x1b[15~", 0), (b"\x1b[17~", 0), (b"\x1b[18~", 0), (b"\x1b[19~", 0),
    (b"\x1b[20~", 0), (b"\x1b[21~", 0), (b"\x1b[23~", 0), (b"\x1b[24~", 0),
    (b"\x1b[[A", 0),  # F1 on the Linux console
    (b"\x1b[1;5A", 0),  # Ctrl+Up
    (b"\x1b[1;2P", 0),  # Shift+F1
    (b"\x1b[15;3~", 0),  # Alt+F5
    (b"\x1b\x1b[A", 0),  # Alt+Up as Esc and the sequence
    (b"\x1ba", 97),  # Alt+a
    (b"\xc3\xa9", 195),  # "é" in UTF-8: the first byte, -61
    (b"\xe2\x82\xac", 226),  # "€": -30
    (b"\xf0\x9f\x98\x80", 240),  # a 4-byte character: -16
    (b"\xe9", 233),  # "é" on a Latin-1 terminal: -23
    # The 8-bit introducers CSI and SS3 with nothing behind them: the byte itself.
    (b"\x9b", 155), (b"\x8f", 143),
]


def start_at_key_wait(term, **start):
    """Numbers from a file, result line on the terminal, then the key wait."""
    term.start(stdin=NUMBERS, **start)
    term.expect(RESULT_5)
    term.wait_for_key_mode()


class TerminalTest(unittest.TestCase):
    def terminal(self):
        term = Terminal()
        self.addCleanup(term.close)
        return term

    def start_at_first_prompt(self, job=False):
        """A fresh terminal, its mode before the run, and the program at its
        first prompt, as the session leader or as a job from a shell."""
        term = self.terminal()
        before = term.mode()
        term.start(job=job)
        term.expect(FIRST_PROMPT)
        return term, before

    def assert_clean_end(self, term, mode_before):
        """The terminal is as it was, and nothing typed is left unread."""
        self.assertEqual(term.mode(), mode_before)
        self.assertEqual(term.unread_input(), 0)

    def test_typical_dialogue(self):
        # As the terminal's session leader, and as a job started from a shell.
        for job in (False, True):
            with self.subTest(job=job):
                term, before = self.start_at_first_prompt(job)
                term.send(b"0 0\r")
                term.expect(SECOND_PROMPT)
                term.send(b"3 4\r")
                term.expect(RESULT_5)
                self.assertEqual(term.output, FIRST_PROMPT + b"0 0\r\n" + SECOND_PROMPT
                                 + b"3 4\r\n" + RESULT_5)
                term.wait_for_key_mode()
                term.send(b"q")
                self.assertEqual(term.wait(), 113)
                self.assert_clean_end(term, before)
                self.assertEqual(term.drain(), b"")  # the key is not echoed

    def assert_key_gives(self, term, key, status):
        """At the key wait, `key` ends the program with `status`, and the
        terminal is left as it was."""
        before = term.mode()
        start_at_key_wait(term)
        term.send(key)
        self.assertEqual(term.wait(), status)
        self.assert_clean_end(term, before)
        term.close()

    def test_keys(self):
        for key, status in KEYS:
            with self.subTest(key=key):
                self.assert_key_gives(self.terminal(), key, status)

    def test_erase_character_is_the_terminals(self):
        # (erase character set on the terminal, key, exit status)
        cases = [
            (0x08, b"\x08", 8),
            (0x08, b"\x7f", 127),
            (0x15, b"\x15", 8),
            (0, b"\x7f", 127),  # erase disabled
        ]
        for erase, key, status in cases:
            with self.subTest(erase=erase, key=key):
                term = self.terminal()
                mode = term.mode()
                mode[6][termios.VERASE] = bytes([erase])
                termios.tcsetattr(term.slave, termios.TCSANOW, mode)
                self.assert_key_gives(term, key, status)

    def test_key_typed_ahead_is_taken(self):
        term = self.terminal()
        before = term.mode()
        term.start()
        term.send(b"0 0\r3 4\rx")  # before the program reaches the key wait
        self.assertEqual(term.wait(), ord("x"))
        self.assertIn(RESULT_5, term.drain())
        self.assert_clean_end(term, before)

    def test_extra_text_is_not_a_key(self):
        term, before = self.start_at_first_prompt()
        term.send(b"0 0\r")
        term.expect(SECOND_PROMPT)
        term.send(b"3 4 5 6\r")
        term.expect(RESULT_5)
        term.wait_for_key_mode()
        time.sleep(GRACE)
        self.assertTrue(term.running(), "ended without a key")
        term.send(b"k")
        self.assertEqual(term.wait(), ord("k"))
        self.assert_clean_end(term, before)

    def test_line_ends_the_dialogue(self):
        # After one line at the first prompt, the second prompt and the result
        # line follow with no further input; then the key wait.
        # (typed, its echo, distance)
        cases = [
            (b"1,5\r", b"1,5\r\n", b"1"),  # x1 = 1; y1 fails at the comma
            (b"0 0 3 4\r", b"0 0 3 4\r\n", b"5"),  # all four on one line
            (b"a\r", b"a\r\n", b"0"),
            (b"12\x7f\x7f3 4\r", b"12\b \b\b \b3 4\r\n", None),  # edited: "3 4"
            (b"\x04", b"", b"0"),  # Ctrl+D at the start of a line: end of input
        ]
        for typed, echo, distance in cases:
            with self.subTest(typed=typed):
                term, _ = self.start_at_first_prompt()
                term.send(typed)
                if distance is None:
                    # The first point was typed with line editing; the second comes next.
                    term.expect(echo + SECOND_PROMPT)
                    term.send(b"3 0\r")
                    term.expect(b"3 0\r\n" + RESULT_LABEL + b"4\r\r\n")
                else:
                    term.expect(echo + SECOND_PROMPT + RESULT_LABEL + distance + b"\r\r\n")
                term.wait_for_key_mode()
                time.sleep(GRACE)
                self.assertTrue(term.running(), "ended without a key")
                term.send(b"z")
                self.assertEqual(term.wait(), ord("z"))
                term.close()

    def test_standard_input_redirected(self):
        # Numbers from a file or a pipe, the key from the terminal.
        # (stdin, via, typed ahead on the terminal, distance, key, status, left unread)
        cases = [
            (NUMBERS, "file", b"", b"5", b"q", 113, 0),
            (NUMBERS, "pipe", b"", b"5", b"q", 113, 0),
            # Unread standard input is not a key: the wait goes on.
            (b"0 0 3 4 x\n", "file", b"", b"5", b"q", 113, 0),
            # A line typed ahead is not read as numbers; its first byte is the key.
            (b"0 0\n", "file", b"3 4\r", b"0", None, ord("3"), len(b" 4\n")),
        ]
        for stdin, via, ahead, distance, key, status, unread in cases:
            with self.subTest(stdin=stdin, via=via, ahead=ahead):
                term = self.terminal()
                before = term.mode()
                term.send(ahead)
                term.start(stdin=stdin, via=via)
                screen = term.expect(RESULT_LABEL + distance + b"\r\r\n")
                self.assertTrue(screen.endswith(FIRST_PROMPT + SECOND_PROMPT + RESULT_LABEL
                                                + distance + b"\r\r\n"), screen)
                if key is not None:
                    term.wait_for_key_mode()
                    time.sleep(GRACE)
                    self.assertTrue(term.running(), "ended without a key")
                    term.send(key)
                self.assertEqual(term.wait(), status)
                self.assertEqual(term.mode(), before)
                self.assertEqual(term.unread_input(), unread)
                term.close()

    def test_standard_descriptors_closed(self):
        # The terminal opened for the key read must not become standard input.
        def close_standard():
            for fd in (0, 1, 2):
                os.close(fd)

        term = self.terminal()
        before = term.mode()
        term.start(preexec=close_standard)
        term.wait_for_key_mode()
        own = term.key_read_descriptors()
        self.assertEqual(len(own), 1, own)
        self.assertGreater(own[0], 2)
        term.send(b"q")
        self.assertEqual(term.wait(), 113)
        self.assert_clean_end(term, before)

    def test_one_standard_descriptor_closed(self):
        # With one of 0, 1, 2 closed at start and the others on the terminal
        # or a file, the terminal shows exactly what was meant for it, and
        # the key read still takes its key from it, on a descriptor of its own
        # above the standard ones.
        report = b"\r\r\npow: OVERFLOW error\r\r\n"
        # descriptor closed, standard input (None: the terminal), what the terminal shows
        cases = [
            (0, None, FIRST_PROMPT + SECOND_PROMPT + RESULT_LABEL + b"0\r\r\n"),
            (1, b"1e400 0 0 0\n", report),
            (2, b"1e400 0 0 0\n", FIRST_PROMPT + SECOND_PROMPT + RESULT_LABEL + b"inf\r\r\n"),
        ]
        for closed, stdin, shown in cases:
            with self.subTest(closed=closed):
                term = self.terminal()
                before = term.mode()
                term.start(stdin=stdin, preexec=lambda fd=closed: os.close(fd))
                term.expect(shown)
                term.wait_for_key_mode()
                own = term.key_read_descriptors()
                self.assertEqual(len(own), 1, own)
                self.assertGreater(own[0], 2)
                term.send(b"q")
                self.assertEqual(term.wait(), 113)
                self.assertEqual(term.output, shown)
                self.assertEqual(term.drain(), b"")
                self.assert_clean_end(term, before)
                term.close()

    def test_termination_signal_during_key_wait_restores_mode(self):
        # The program dies of the signal itself, with the terminal put back.
        for sig in ENDING_SIGNALS:
            with self.subTest(signal=signal_name(sig)):
                term = self.terminal()
                before = term.mode()
                start_at_key_wait(term, env=OWN_FAULT_HANDLERS_OFF)
                send_signal(term.pid, sig)
                self.assertEqual(term.wait(), -sig)
                self.assertEqual(term.mode(), before)
                term.close()

    def test_core_dump_where_the_signal_makes_one(self):
        # With core dumps allowed, a signal that dumps core still does during
        # the wait: the handler dies of it with its default action. The
        # evidence is a core file in the program's working directory where
        # the kernel writes one there (and always under an emulator, which
        # writes the target's own); where it pipes the core to a program
        # instead, or writes it elsewhere, the "core dumped" flag of the wait
        # status, which the kernel sets only once the dump is made.
        with open("/proc/sys/kernel/core_pattern") as pattern_file:
            pattern = pattern_file.read().strip()
        file_evidence = bool(LAUNCHER) or not (pattern.startswith("|") or "/" in pattern)
        _, hard = resource.getrlimit(resource.RLIMIT_CORE)
        if hard == 0:
            self.fail_or_skip("core dumps are not allowed here (RLIMIT_CORE hard limit 0)")
        env = {**OWN_FAULT_HANDLERS_OFF}
        env["ASAN_OPTIONS"] += ":disable_coredump=0"
        for sig in (signal.SIGQUIT, signal.SIGSEGV, signal.SIGABRT):
            with self.subTest(signal=sig.name, evidence="file" if file_evidence else "status",
                              core_pattern=pattern):
                directory = tempfile.mkdtemp()
                self.addCleanup(shutil.rmtree, directory)
                term = self.terminal()
                before = term.mode()
                allow_core = lambda: resource.setrlimit(resource.RLIMIT_CORE, (hard, hard))
                start_at_key_wait(term, preexec=allow_core, env=env, cwd=directory)
                send_signal(term.pid, sig)
                _, status = os.waitpid(term.pid, 0)
                self.assertEqual(os.waitstatus_to_exitcode(status), -sig)
                if file_evidence:
                    cores = [name for name in os.listdir(directory)
                             if os.path.getsize(os.path.join(directory, name)) > 0]
                    self.assertTrue(cores, "no core file: %r" % os.listdir(directory))
                else:
                    self.assertTrue(os.WCOREDUMP(status), "no core dumped")
                self.assertEqual(term.mode(), before)
                term.close()

    def fail_or_skip(self, reason):
        if os.environ.get("CI") == "true":
            self.fail(reason)
        self.skipTest(reason)

    def test_ignored_signals_stay_ignored(self):
        # A signal ignored at start (as under nohup) stays ignored during the
        # wait, and so does SIGPIPE, which the program ignores itself.
        def ignoring(sig):
            return lambda: signal.signal(sig, signal.SIG_IGN)

        # signal, set-up in the child, as a job (where a stop would stop it)
        cases = [(signal.SIGHUP, ignoring(signal.SIGHUP), False),
                 (signal.SIGTERM, ignoring(signal.SIGTERM), False),
                 (signal.SIGUSR1, ignoring(signal.SIGUSR1), False),
                 (signal.SIGTSTP, ignoring(signal.SIGTSTP), True),
                 (signal.SIGPIPE, None, False)]
        for sig, preexec, job in cases:
            with self.subTest(signal=sig.name):
                term = self.terminal()
                before = term.mode()
                start_at_key_wait(term, preexec=preexec, job=job)
                os.kill(term.pid, sig)
                time.sleep(GRACE)
                self.assertTrue(term.running(), "an ignored %s ended the program" % sig.name)
                self.assertTrue(term.in_key_mode())
                term.send(b"q")
                self.assertEqual(term.wait(), 113)
                self.assert_clean_end(term, before)
                term.close()

    def finish_job(self, term):
        """Job mode: continues the program whenever it stops; its exit status."""
        while True:
            event = term.next_event()
            if event.startswith("stopped "):
                term.fg()
            elif event.startswith("exited "):
                term.proc.wait(TIMEOUT)
                return int(event.split()[1])

    def test_stop_signal_right_after_a_restore(self):
        # SIGTSTP raised (by the seam) just after the wait's own restore, or
        # inside a termination signal's handler just after its restore, must
        # find nothing to switch back. As the session leader, whose process
        # group is orphaned, the stop is discarded; as a job it stops the
        # program, which is then continued.
        # (point, signal that ends the wait (None: the key), exit status)
        cases = [("mode_restored", None, 113)]
        cases += [("handler_restored", sig, -sig)
                  for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT, signal.SIGQUIT)]
        for point, ending, status in cases:
            for job in (False, True):
                with self.subTest(point=point, signal=ending and ending.name, job=job):
                    term = self.terminal()
                    before = term.mode()
                    term.start(command=[KEY_SEAM], job=job,
                               env={"POINT_DISTANCE_SEAM": "%s %d" % (point, signal.SIGTSTP)})
                    term.wait_for_key_mode()
                    if ending is None:
                        term.send(b"q")
                    else:
                        os.kill(term.pid, ending)
                    self.assertEqual(self.finish_job(term) if job else term.wait(), status)
                    self.assertEqual(term.mode(), before)
                    term.close()

    def test_handlers_nested(self):
        # Where sa_mask is not applied (qemu-user for riscv64 drops it), one
        # handler can run inside the other. The seam raises a signal unblocked
        # right after a handler changes the terminal: SIGTSTP inside a
        # termination signal's handler just after its restore, or a
        # termination signal inside the stop signal's handler just after it
        # has switched back to the key mode. Either way the program dies of
        # the termination signal with the terminal put back.
        # (point, signal raised there, signal sent by the test)
        cases = [("handler_restored", signal.SIGTSTP, signal.SIGTERM),
                 ("handler_restored", signal.SIGTSTP, signal.SIGINT),
                 ("switched_back", signal.SIGTERM, signal.SIGTSTP),
                 ("switched_back", signal.SIGHUP, signal.SIGTSTP)]
        for point, raised, sent in cases:
            ending = sent if raised == signal.SIGTSTP else raised
            for job in (False, True):
                with self.subTest(point=point, raised=raised.name, sent=sent.name, job=job):
                    term = self.terminal()
                    before = term.mode()
                    term.start(command=[KEY_SEAM], job=job, env={
                        "POINT_DISTANCE_SEAM": "%s %d nested" % (point, raised)})
                    term.wait_for_key_mode()
                    os.kill(term.pid, sent)
                    self.assertEqual(self.finish_job(term) if job else term.wait(), -ending)
                    self.assertEqual(term.mode(), before)
                    term.close()

    def test_signals_at_random_moments_around_the_key(self):
        # Real signals up to 400 us before or after the key, one alone or a
        # termination signal followed by SIGTSTP: however they fall, the
        # terminal is left as it was. As the session leader, the program's
        # stops are discarded and it switches back to the key mode at once.
        seed = random.randrange(2**32)
        rng = random.Random(seed)
        alone = [signal.SIGTSTP, signal.SIGTERM, signal.SIGINT, signal.SIGHUP,
                 signal.SIGUSR1, signal.SIGALRM]

        def pause(seconds):  # sleep() is far coarser than this
            end = time.perf_counter() + seconds
            while time.perf_counter() < end:
                pass

        for run in range(RANDOM_RUNS):
            sig = rng.choice(alone)
            then_stop = sig != signal.SIGTSTP and rng.random() < 0.5
            key_first = rng.random() < 0.5
            delay, stop_delay = rng.uniform(0, 400e-6), rng.uniform(0, 400e-6)
            what = "seed %d run %d: %s %s, %.0f us, then SIGTSTP %s" % (
                seed, run, "key then" if key_first else "before the key", sig.name,
                delay * 1e6, "%.0f us later" % (stop_delay * 1e6) if then_stop else "no")
            with Terminal() as term:
                before = term.mode()
                start_at_key_wait(term)
                if key_first:
                    term.send(b"q")
                    pause(delay)
                    os.kill(term.pid, sig)
                else:
                    os.kill(term.pid, sig)
                    pause(delay)
                    term.send(b"q")
                if then_stop:
                    pause(stop_delay)
                    os.kill(term.pid, signal.SIGTSTP)
                self.assertIn(term.wait(), (113, -sig), what)
                self.assertEqual(term.mode(), before, what)

    def test_ctrl_c_at_a_prompt_interrupts(self):
        for job in (False, True):
            with self.subTest(job=job):
                term, before = self.start_at_first_prompt(job)
                term.send(b"\x03")
                self.assertEqual(term.wait(), -signal.SIGINT)
                rest = term.drain()
                self.assertNotIn(SECOND_PROMPT, rest)
                self.assertNotIn(RESULT_LABEL, rest)
                self.assertEqual(term.mode(), before)
                term.close()

    def test_hang_up_ends_the_program(self):
        # The hang-up sends SIGHUP to the session leader. Where SIGHUP is
        # ignored or blocked, the key read meets the end of the terminal's
        # input; at a prompt, so does the reading of the numbers, and the run
        # goes through to the key read, which gives -1 at once.
        ignore = lambda: signal.signal(signal.SIGHUP, signal.SIG_IGN)
        block = lambda: signal.pthread_sigmask(signal.SIG_BLOCK, [signal.SIGHUP])
        # (where, SIGHUP as the program finds it, how it set that up, the exit statuses allowed)
        cases = [("key wait", "default", None, (-signal.SIGHUP, NO_TERMINAL)),
                 ("key wait", "ignored", ignore, (NO_TERMINAL,)),
                 ("key wait", "blocked", block, (NO_TERMINAL,)),
                 ("prompt", "default", None, (-signal.SIGHUP,)),
                 ("prompt", "ignored", ignore, (NO_TERMINAL,)),
                 ("prompt", "blocked", block, (NO_TERMINAL,))]
        for where, sighup, preexec, statuses in cases:
            with self.subTest(where=where, sighup=sighup):
                term = self.terminal()
                if where == "key wait":
                    start_at_key_wait(term, preexec=preexec)
                else:
                    term.start(preexec=preexec)
                    term.expect(FIRST_PROMPT)
                term.hang_up()
                self.assertIn(term.wait(), statuses)
                term.close()

    def test_no_controlling_terminal(self):
        # Standard streams on the terminal, but it is not the session's.
        cases = [(None, b"0 0 3 4\r"), (NUMBERS, b"")]
        for stdin, typed in cases:
            with self.subTest(stdin=stdin):
                term = self.terminal()
                before = term.mode()
                term.start(stdin=stdin, controlling=False)
                term.expect(FIRST_PROMPT)
                term.send(typed)
                term.expect(RESULT_5)
                self.assertEqual(term.wait(), NO_TERMINAL)
                self.assertEqual(term.mode(), before)
                term.close()


# Keys as terminal emulators send them where they depart from the sequences
# above, each followed at once by another key, which must stay queued:
# (bytes, exit status)
SEQUENCES = [
    # rxvt-unicode's Shift-modified keys end in "$", its Ctrl ones in "^" and
    # its Ctrl+Shift ones in "@".
    (b"\x1b[3$", 0), (b"\x1b[7$", 0), (b"\x1b[8$", 0), (b"\x1b[2$", 0),  # Delete Home End Insert
    (b"\x1b[23$", 0), (b"\x1b[24$", 0),  # F11, F12
    (b"\x1b[$", 0),  # no parameter
    (b"\x1b[3^", 0), (b"\x1b[24^", 0), (b"\x1b[3@", 0), (b"\x1b[24@", 0),
    (b"\x1b[a", 0), (b"\x1bOa", 0),  # Shift+Up, Ctrl+Up
    # The keypad in application keypad mode: Enter, =, * + , - . / 0-9.
    (b"\x1bOM", 13), (b"\x1bOX", ord("=")),
    *((b"\x1bO" + bytes([final]), ord(char)) for final, char in zip(b"jklmnopqrstuvwxy",
                                                                     "*+,-./0123456789")),
    # A modifier inside SS3: Shift+F1, and the keypad's + and Enter with Ctrl.
    (b"\x1bO2P", 0), (b"\x1bO5k", ord("+")), (b"\x1bO5M", 13),
    (b"\x1bOA", 0), (b"\x1bOH", 0),  # cursor keys in application mode
    (b"\x1b[1 ~", 0),  # an intermediate byte other than "$" is read through
    # 8-bit controls (S8C1T): 0x9B for Esc [ and 0x8F for Esc O, also after Esc (Alt).
    (b"\x9bA", 0), (b"\x8fP", 0), (b"\x9b15~", 0), (b"\x9b1;5A", 0), (b"\x8fM", 13),
    (b"\x8fk", ord("+")), (b"\x1b\x9bA", 0), (b"\x9b27;5;97~", 1), (b"\x9b43;2u", 43),
    # Keys with modifiers as control sequences give what the console gives for
    # them: Shift is in the code, Ctrl makes a control code from @ A-Z [ \ ] ^ _
    # and a-z, LF from Return and DEL from Backspace, and adds nothing to other
    # keys; Alt, Super, Meta and the lock states add nothing.
    # xterm's modifyOtherKeys, Esc [ 27 ; modifiers ; code ~ (modifiers 1 + bits:
    # Shift 1, Alt 2, Ctrl 4, Meta 8):
    (b"\x1b[27;2;65~", 65),  # A
    (b"\x1b[27;5;97~", 1),  # Ctrl+A
    (b"\x1b[27;6;65~", 1),  # Ctrl+Shift+A
    (b"\x1b[27;3;120~", 120),  # Alt+x
    (b"\x1b[27;7;99~", 3),  # Ctrl+Alt+C
    (b"\x1b[27;9;97~", 97),  # Meta+A
    (b"\x1b[27;3;13~", 13),  # Alt+Return (zutty)
    (b"\x1b[27;5;13~", 10),  # Ctrl+Return
    (b"\x1b[27;5;91~", 27), (b"\x1b[27;5;92~", 28), (b"\x1b[27;5;93~", 29),  # Ctrl+[ \ ]
    (b"\x1b[27;6;64~", 0), (b"\x1b[27;6;94~", 30), (b"\x1b[27;6;95~", 31),  # Ctrl+@ ^ _
    (b"\x1b[27;5;49~", 49), (b"\x1b[27;5;32~", 32), (b"\x1b[27;5;9~", 9),  # Ctrl+1 Space Tab
    (b"\x1b[27;6;63~", 63),  # Ctrl+?
    (b"\x1b[27;2;127~", 8), (b"\x1b[27;5;127~", 127), (b"\x1b[27;5;8~", 127),  # Backspace
    (b"\x1b[27;2;201~", 195),  # É: the first byte of its UTF-8 form, as typed
    (b"\x1b[27;5;97;1~", 0), (b"\x1b[27;5:1;97~", 0),  # a fourth field, a sub-parameter
    # The CSI u form, Esc [ code ; modifiers u or Esc [ code u (xterm's
    # formatOtherKeys, kitty, foot, tmux's extended keys, pangoterm):
    (b"\x1b[43;2u", 43),  # Shift and the keypad's + (pangoterm)
    (b"\x1b[97u", 97), (b"\x1b[97;5u", 1), (b"\x1b[65;6u", 1), (b"\x1b[120;3u", 120),
    (b"\x1b[13;3u", 13), (b"\x1b[13;5u", 10), (b"\x1b[127;5u", 127), (b"\x1b[27u", 27),
    (b"\x1b[97;69u", 1), (b"\x1b[97;133u", 1),  # Ctrl with Caps Lock, with Num Lock (kitty)
    (b"\x1b[97;17u", 97), (b"\x1b[97;33u", 97),  # Hyper, Meta (kitty)
    # kitty's sub-parameters: the shifted key, taken with Shift; the base key;
    # a key repeat; the text as a third field.
    (b"\x1b[97:65;2u", 65), (b"\x1b[97:65;1u", 97), (b"\x1b[97::97;5u", 1),
    # Without the shifted key, kitty's base key with Shift: a letter's capital;
    # another key stays as sent, since its shifted character is the layout's.
    (b"\x1b[97;2u", 65), (b"\x1b[97;4u", 65), (b"\x1b[97;6u", 1), (b"\x1b[49;2u", 49),
    (b"\x1b[97;5:2u", 1), (b"\x1b[97;5:1u", 1), (b"\x1b[97;1;97u", 97),
    (b"\x1b[1081;5u", 208),  # a Cyrillic letter: its UTF-8 form's first byte
    # kitty's keys without a character (private use, 57344 up): the keypad's
    # give their characters (0, Enter, + with Num Lock, the separator), the
    # others 0 (F13, Menu, the keypad's Left and its 5 with Num Lock off).
    (b"\x1b[57399u", ord("0")), (b"\x1b[57414u", 13), (b"\x1b[57413;129u", ord("+")),
    (b"\x1b[57416u", ord(",")), (b"\x1b[57376u", 0), (b"\x1b[57363u", 0), (b"\x1b[57417u", 0),
    (b"\x1b[57427u", 0), (b"\x1b[57344u", 0),
    # Not characters: a surrogate, a code beyond Unicode, no code, a private marker.
    (b"\x1b[55296u", 0), (b"\x1b[1114112u", 0),
    (b"\x1b[99999999999u", 0), (b"\x1b[u", 0), (b"\x1b[;5u", 0), (b"\x1b[?97u", 0),
    (b"\x1b[>97;5u", 0),
]


class KeySequenceTest(unittest.TestCase):
    def test_sequences_end_where_the_key_ends(self):
        for key, status in SEQUENCES:
            with self.subTest(key=key):
                with Terminal() as term:
                    before = term.mode()
                    start_at_key_wait(term)
                    term.send(key + b"z")
                    self.assertEqual(term.wait(), status)
                    self.assertEqual(term.mode(), before)
                    self.assertEqual(term.unread_input(), 1, "not the next key alone left queued")

    def test_release_and_modifier_keys_are_no_key_press(self):
        # kitty's release events (event type 3), and its modifier and lock
        # keys pressed alone (Left Shift, Left Ctrl, Right Alt, ISO Level 5
        # Shift, Caps Lock, Num Lock), do not end the wait, as a console
        # skips key releases and those keys: the key after them does.
        for sent in (b"\x1b[97;1:3u", b"\x1b[97;5:3u", b"\x1b[13;3:3u", b"\x9b97;1:3u",
                     b"\x1b[57441u", b"\x1b[57442;5u", b"\x1b[57449;3u", b"\x1b[57454u",
                     b"\x1b[57358;65u", b"\x1b[57360;129u"):
            with self.subTest(sent=sent):
                with Terminal() as term:
                    before = term.mode()
                    start_at_key_wait(term)
                    term.send(sent)
                    time.sleep(GRACE)
                    self.assertTrue(term.running(), "ended without a key press")
                    term.send(b"q")
                    self.assertEqual(term.wait(), 113)
                    self.assertEqual(term.mode(), before)
                    self.assertEqual(term.unread_input(), 0)


if __name__ == "__main__":
    unittest.main()
