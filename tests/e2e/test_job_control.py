# SPDX-License-Identifier: MIT
"""The key wait under job control, with the program run as a shell runs a
job (its own process group, the foreground given and taken back, signals at
their defaults): started in the background, the foreground taken away, every
stop signal and SIGCONT, and an orphaned process group, as a script that
started it with `&` and ended leaves it; under the harness's job launcher,
and under a real interactive bash (and ksh93, which sets a stopped job's mode
again at `fg`). The terminal's mode is checked after each, and while the
program is stopped."""

import os
import shutil
import signal
import tempfile
import termios
import time
import unittest

from harness import (COMMAND, KEY_SEAM, NO_TERMINAL, RESULT_LABEL, SHELL_COMMANDS, TIMEOUT,
                     InteractiveShell, Terminal, blocked_signals, ended, wait_for_state,
                     wait_in_terminal_read)

NUMBERS = b"0 0\n3 4\n"
RESULT_5 = RESULT_LABEL + b"5\r\r\n"
GRACE = 0.3  # how long a program that waits for a key is left alone

STOP_SIGNALS = (signal.SIGTSTP, signal.SIGTTIN, signal.SIGTTOU)
# How the wait ends, and the exit status it gives.
ENDINGS = [(b"q", 113), (signal.SIGTERM, -signal.SIGTERM), (signal.SIGINT, -signal.SIGINT),
           (signal.SIGHUP, -signal.SIGHUP)]


def ending_name(ending):
    return ending.decode() if isinstance(ending, bytes) else signal.Signals(ending).name


def line_editor_mode(mode):
    """A mode such as a shell's line editor sets at its prompt."""
    mode = list(mode)
    mode[0] &= ~termios.ICRNL
    mode[3] &= ~(termios.ICANON | termios.ECHO | termios.ISIG)
    return mode


class JobControlTest(unittest.TestCase):
    def terminal(self):
        term = Terminal()
        self.addCleanup(term.close)
        return term

    def at_key_wait(self, job="foreground"):
        """A fresh terminal, its mode, and the program at the key wait as a job."""
        term = self.terminal()
        before = term.mode()
        term.start(stdin=NUMBERS, job=job)
        term.expect(RESULT_5)
        term.wait_for_key_mode()
        # Its read of the terminal begun, so that a test that takes the
        # foreground away meets the wait itself, not the read's start.
        wait_in_terminal_read(term.pid)
        return term, before

    def end_wait(self, term, ending):
        if isinstance(ending, bytes):
            term.send(ending)
        else:
            os.kill(term.pid, ending)

    def assert_stopped_by(self, term, sig, mode):
        """The program stops with `sig`, the terminal in `mode` meanwhile."""
        term.assertEvent("stopped %d" % sig)
        self.assertEqual(term.mode(), mode)


    def test_foreground_taken_away_during_the_wait(self):
        # The restore of a job no longer in the foreground neither stops nor fails.
        for ending, status in ENDINGS:
            with self.subTest(ending=ending_name(ending)):
                term, before = self.at_key_wait()
                term.take_foreground()
                while term.in_foreground():
                    time.sleep(0.005)
                self.end_wait(term, ending)
                term.assertEvent("exited %d" % status)
                self.assertEqual(term.mode(), before)
                term.close()

    def test_orphaned_during_the_wait(self):
        # A script started the program with `&` and ended while it waited: its
        # process group is orphaned, where a restore would fail with EIO.
        for ending, status in ENDINGS:
            with self.subTest(ending=ending_name(ending)):
                term, before = self.at_key_wait(job="script")
                term.end_script()
                self.end_wait(term, ending)
                self.assertEqual(term.wait(), status)
                self.assertEqual(term.mode(), before)
                term.close()

    def test_orphaned_before_the_wait(self):
        # In an orphaned background group it can never read the terminal: -1 at
        # once, the terminal untouched.
        term = self.terminal()
        before = term.mode()
        term.start(stdin=NUMBERS, job="script-ended")
        term.assertEvent("script ended")
        self.assertEqual(term.wait(), NO_TERMINAL)
        self.assertEqual(term.mode(), before)
        self.assertIn(RESULT_5, term.drain())

    def test_started_in_the_background_can_be_ended(self):
        # `program < file &`: it stops with SIGTTIN before it touches the
        # terminal, with none of its signals blocked (an emulator's own mask
        # is all /proc shows of it); `kill %1` sends the signal and SIGCONT.
        for ending, status in ENDINGS[1:]:
            with self.subTest(ending=ending_name(ending)):
                term = self.terminal()
                before = term.mode()
                term.start(stdin=NUMBERS, job="background")
                self.assert_stopped_by(term, signal.SIGTTIN, before)
                self.assertEqual(blocked_signals(term.pid), 0)
                os.killpg(term.pid, ending)
                os.killpg(term.pid, signal.SIGCONT)
                self.assertEqual(term.wait(), status)
                self.assertEqual(term.mode(), before)
                term.close()

    def test_started_in_the_background_then_fg(self):
        # The mode it gives back is the one it found in the foreground, not the
        # line editor's, which the terminal had while the job was in the background.
        term = self.terminal()
        cooked = term.mode()
        termios.tcsetattr(term.slave, termios.TCSANOW, line_editor_mode(cooked))
        editing = term.mode()
        term.start(stdin=NUMBERS, job="background")
        self.assert_stopped_by(term, signal.SIGTTIN, editing)
        termios.tcsetattr(term.slave, termios.TCSANOW, cooked)  # as the shell does at `fg`
        term.fg()
        term.assertEvent("continued")
        term.wait_for_key_mode()
        term.send(b"q")
        term.assertEvent("exited 113")
        self.assertEqual(term.mode(), cooked)
        self.assertEqual(term.unread_input(), 0)

    def test_stop_signals_during_the_wait(self):
        # Each stop signal puts the terminal back for the stop. A mode set while
        # stopped is the one the key mode is made from at `fg`, and the one left
        # at the end.
        for sig in STOP_SIGNALS:
            with self.subTest(signal=sig.name):
                term, before = self.at_key_wait()
                os.kill(term.pid, sig)
                self.assert_stopped_by(term, sig, before)
                changed = term.mode()
                changed[6][termios.VERASE] = b"\x15"
                changed[6][termios.VKILL] = b"\x18"
                termios.tcsetattr(term.slave, termios.TCSANOW, changed)
                changed = term.mode()
                term.fg()
                term.assertEvent("continued")
                term.wait_for_key_mode()
                self.assertEqual(term.mode()[6][termios.VKILL], b"\x18")
                os.kill(term.pid, sig)  # and again
                self.assert_stopped_by(term, sig, changed)
                term.fg()
                term.assertEvent("continued")
                term.wait_for_key_mode()
                term.send(b"\x15")  # the erase character set while stopped
                term.assertEvent("exited 8")
                self.assertEqual(term.mode(), changed)
                self.assertEqual(term.unread_input(), 0)
                term.close()

    def test_stop_right_after_the_mode_is_read(self):
        # SIGTSTP raised (by the seam) as soon as the wait has read the mode is
        # taken by the guard: a mode set while stopped is the one used and kept.
        term = self.terminal()
        before = term.mode()
        term.start(command=[KEY_SEAM], job=True,
                   env={"POINT_DISTANCE_SEAM": "mode_taken %d" % signal.SIGTSTP})
        self.assert_stopped_by(term, signal.SIGTSTP, before)
        changed = term.mode()
        changed[6][termios.VERASE] = b"\x15"
        termios.tcsetattr(term.slave, termios.TCSANOW, changed)
        changed = term.mode()
        term.fg()
        term.assertEvent("continued")
        term.wait_for_key_mode()
        term.send(b"\x15")
        term.assertEvent("exited 8")
        self.assertEqual(term.mode(), changed)

    def test_no_switch_in_the_background(self):
        # Continued with `bg`, the program does not switch the terminal: the
        # seam's SIGUSR1 at the first switch after a stop comes only at `fg`.
        term = self.terminal()
        before = term.mode()
        term.start(command=[KEY_SEAM], job=True,
                   env={"POINT_DISTANCE_SEAM": "switched_back %d" % signal.SIGUSR1})
        term.wait_for_key_mode()
        os.kill(term.pid, signal.SIGTSTP)
        self.assert_stopped_by(term, signal.SIGTSTP, before)
        term.bg()
        term.assertEvent("continued")
        self.assert_stopped_by(term, signal.SIGTTIN, before)
        term.fg()
        term.assertEvent("continued")
        term.assertEvent("exited %d" % -signal.SIGUSR1)
        self.assertEqual(term.mode(), before)

    def test_sigstop_right_after_the_switch(self):
        # SIGSTOP raised (by the seam) as soon as the terminal is switched: a
        # mode set while stopped is not taken for the key mode at `fg`.
        term = self.terminal()
        before = term.mode()
        term.start(command=[KEY_SEAM], job=True,
                   env={"POINT_DISTANCE_SEAM": "switched %d" % signal.SIGSTOP})
        term.assertEvent("stopped %d" % signal.SIGSTOP)
        changed = before
        changed[6][termios.VERASE] = b"\x15"
        termios.tcsetattr(term.slave, termios.TCSANOW, changed)  # the shell's, with a new erase
        changed = term.mode()
        term.fg()
        term.assertEvent("continued")
        term.wait_for_key_mode()
        term.send(b"\x15")
        term.assertEvent("exited 8")
        self.assertEqual(term.mode(), changed)

    def test_sigstop_then_fg(self):
        # SIGSTOP cannot be caught: the terminal stays switched while stopped,
        # and the shell puts its own mode back. At `fg`, SIGCONT switches again.
        term, before = self.at_key_wait()
        os.kill(term.pid, signal.SIGSTOP)
        term.assertEvent("stopped %d" % signal.SIGSTOP)
        cooked = list(before)
        cooked[6] = list(before[6])
        cooked[6][termios.VERASE] = b"\x08"
        termios.tcsetattr(term.slave, termios.TCSANOW, cooked)  # the shell's own mode
        cooked = term.mode()
        term.fg()
        term.assertEvent("continued")
        term.wait_for_key_mode()
        term.send(b"q")  # neither echoed nor waiting for Enter
        term.assertEvent("exited 113")
        self.assertEqual(term.mode(), cooked)
        self.assertEqual(term.drain(), b"")

    def test_sigstop_then_the_shell_exits(self):
        # SIGSTOP leaves the terminal in the key mode. The shell exits: the
        # kernel sends the orphaned job SIGHUP and SIGCONT. A shell that put
        # its own mode back first keeps it; one that left the terminal as it
        # found it leaves the key mode, which the program puts back.
        for shell_mode_set in (True, False):
            with self.subTest(shell_mode_set=shell_mode_set):
                term, before = self.at_key_wait()
                os.kill(term.pid, signal.SIGSTOP)
                term.assertEvent("stopped %d" % signal.SIGSTOP)
                left = before
                if shell_mode_set:
                    left = list(before)
                    left[6] = list(before[6])
                    left[6][termios.VERASE] = b"\x08"
                    termios.tcsetattr(term.slave, termios.TCSANOW, left)
                    left = term.mode()
                os.killpg(term.pid, signal.SIGHUP)
                os.killpg(term.pid, signal.SIGCONT)
                term.assertEvent("exited %d" % -signal.SIGHUP)
                self.assertEqual(term.mode(), left)
                term.close()

    def test_sigcont_alone_changes_nothing(self):
        # A SIGCONT with no stop before it finds the key mode it set: the mode
        # to give back stays the one from before the wait.
        term, before = self.at_key_wait()
        os.kill(term.pid, signal.SIGCONT)
        time.sleep(GRACE)
        self.assertTrue(term.in_key_mode())
        term.send(b"q")
        term.assertEvent("exited 113")
        self.assertEqual(term.mode(), before)

    def test_continued_in_the_background(self):
        # After `bg` the program leaves the terminal alone and, as any
        # background reader, stops with SIGTTIN at its read; `fg` brings the
        # key wait back.
        term, before = self.at_key_wait()
        os.kill(term.pid, signal.SIGTSTP)
        self.assert_stopped_by(term, signal.SIGTSTP, before)
        term.bg()
        term.assertEvent("continued")
        self.assert_stopped_by(term, signal.SIGTTIN, before)
        term.fg()
        term.assertEvent("continued")
        term.wait_for_key_mode()
        term.send(b"q")
        term.assertEvent("exited 113")
        self.assertEqual(term.mode(), before)
        self.assertEqual(term.unread_input(), 0)


# A script that starts the program with `&` and ends once the file "ready"
# exists, leaving it in an orphaned process group; the program's pid goes to
# "pid", its exit status, once it ends, to "status".
SCRIPT = """\
( sh -c 'echo $$ > pid; exec "$@" < numbers' sh %s; echo $? > status ) &
while ! [ -e ready ]; do sleep 0.05; done
"""


def wait_for_file(path, empty=False):
    """The text of file `path` once it exists, and has some unless `empty`."""
    deadline = time.monotonic() + TIMEOUT
    while not os.path.exists(path) or (not empty and os.path.getsize(path) == 0):
        if time.monotonic() > deadline:
            raise AssertionError("no %s within %ss" % (path, TIMEOUT))
        time.sleep(0.01)
    with open(path) as f:
        return f.read().strip()


class InteractiveShellTest(unittest.TestCase):
    """The same under a real interactive shell, bash unless a test names
    another, with the terminal's mode as the shell's next command finds it."""

    def shell(self, name="bash"):
        if shutil.which(SHELL_COMMANDS[name][0]) is None:
            message = "%s is not installed" % name
            if os.environ.get("POINT_DISTANCE_STRICT") == "1":
                self.fail(message)
            self.skipTest(message)
        directory = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, directory)
        with open(os.path.join(directory, "numbers"), "wb") as numbers:
            numbers.write(NUMBERS)
        shell = InteractiveShell(directory, name)
        self.addCleanup(shell.term.close)
        self.directory = directory
        self.start_mode = shell.mode()
        return shell

    def in_background(self, shell):
        """`program < numbers &`, stopped at its key read as a background reader."""
        shown = shell.run(shell.program + " < numbers &")
        pid = int(shown.split(b"]", 1)[1].split()[0])
        self.wait_until_stopped(shell, pid)
        return pid

    def wait_until_stopped(self, shell, pid):
        """Until job `pid` is stopped, as /proc shows, and bash, once it has
        heard, lists it among its stopped jobs: `jobs -ps` gives their
        process ids, where `jobs -l` would tell their state in the user's
        language."""
        self.assertTrue(wait_for_state(pid, "T"), "the job never stops")
        deadline = time.monotonic() + TIMEOUT
        while b"%d" % pid not in shell.run("jobs -ps").split():
            self.assertLess(time.monotonic(), deadline, "bash lists no stopped job %d" % pid)
            time.sleep(0.05)

    def at_key_wait(self, shell):
        """`program < numbers` in the foreground, at its key wait."""
        shell.type(shell.program + " < numbers")
        shell.term.wait_for_key_mode()
        return shell.job()

    def end_with_q(self, shell):
        shell.term.wait_for_key_mode()
        shell.term.send(b"q")
        shell.term.expect(shell.PROMPT)
        self.assertIn(b"status=113", shell.run("echo status=$?"))
        self.assertEqual(shell.mode(), self.start_mode)

    def test_kill_a_job_started_in_the_background(self):
        # bash's `kill` continues a stopped job for SIGTERM and SIGHUP only;
        # SIGINT waits, as it would for any stopped job, for `fg`, whose status
        # then is the job's. What bash prints of the job's end is its own
        # bookkeeping, and now and then, under load, it lists the job as
        # stopped long after the program has ended: the program's part is to
        # end and leave the terminal as it was.
        for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            with self.subTest(signal=sig.name):
                shell = self.shell()
                pid = self.in_background(shell)
                shell.run("kill -%s %%1" % sig.name[3:])
                if sig == signal.SIGINT:
                    shell.run("fg")
                    self.assertIn(b"status=%d" % (128 + sig), shell.run("echo status=$?"))
                else:
                    self.wait_until_ended(pid)
                self.assertEqual(shell.mode(), self.start_mode)
                shell.term.close()

    def wait_until_ended(self, pid):
        deadline = time.monotonic() + TIMEOUT
        while not ended(pid):
            self.assertLess(time.monotonic(), deadline, "the job does not end")
            time.sleep(0.01)

    def test_fg_a_job_started_in_the_background(self):
        shell = self.shell()
        self.in_background(shell)
        shell.type("fg")
        self.end_with_q(shell)

    def test_stopped_then_bg_then_fg(self):
        shell = self.shell()
        pid = self.at_key_wait(shell)
        os.kill(pid, signal.SIGTSTP)
        shell.term.expect(shell.PROMPT)
        self.assertEqual(shell.mode(), self.start_mode)
        shell.run("bg")
        self.wait_until_stopped(shell, pid)  # a background reader
        self.assertEqual(shell.mode(), self.start_mode)
        shell.type("fg")
        self.end_with_q(shell)

    def test_sigstop_then_fg(self):
        shell = self.shell()
        pid = self.at_key_wait(shell)
        os.kill(pid, signal.SIGSTOP)
        shell.term.expect(shell.PROMPT)
        shell.type("fg")
        self.end_with_q(shell)

    def test_stopped_pipeline_under_a_shell_that_sets_its_mode_again(self):
        # ksh93 takes a job's terminal mode when it sees the job stop, and
        # sets it again at `fg`. SIGTSTP to `program < numbers | cat` stops
        # cat at once, often before the program has put the terminal back:
        # the mode taken is then the key mode. Stopping cat first, and the
        # program once ksh93 is back at its prompt, makes that order certain.
        # At `fg` the key mode is no mode to give back.
        shell = self.shell("ksh93")
        before = shell.command_mode()
        shell.type(shell.program + " < numbers | cat")
        shell.term.wait_for_key_mode()
        pid = shell.child([os.fsencode(word) for word in COMMAND])
        wait_in_terminal_read(pid)
        os.kill(shell.child([b"cat"]), signal.SIGTSTP)
        shell.term.expect(shell.PROMPT)
        os.kill(pid, signal.SIGTSTP)
        self.assertTrue(wait_for_state(pid, "T"), "the program never stops")
        shell.type("fg")
        wait_in_terminal_read(pid)  # continued, and switched
        shell.term.send(b"q")
        self.wait_until_ended(pid)
        shell.term.expect(shell.PROMPT)
        self.assertEqual(shell.command_mode(), before)

    def test_script_that_starts_it_and_ends(self):
        # The program waits in key mode when the script ends; then the key,
        # or a signal, ends it in its orphaned group.
        for ending, status in [(b"q", 113), (signal.SIGTERM, 128 + signal.SIGTERM),
                               (signal.SIGHUP, 128 + signal.SIGHUP)]:
            with self.subTest(ending=ending_name(ending)):
                shell = self.shell()
                with open(os.path.join(self.directory, "script.sh"), "w") as script:
                    script.write(SCRIPT % shell.program)
                shell.type("sh script.sh; touch ended; while ! [ -e status ]; do sleep 0.05;"
                           ' done; echo "mode=$(stty -g)"')
                pid = int(wait_for_file(os.path.join(self.directory, "pid")))
                shell.term.wait_for_key_mode()
                open(os.path.join(self.directory, "ready"), "w").close()
                wait_for_file(os.path.join(self.directory, "ended"), empty=True)
                if isinstance(ending, bytes):
                    shell.term.send(ending)
                else:
                    os.kill(pid, ending)
                self.assertEqual(int(wait_for_file(os.path.join(self.directory, "status"))),
                                 status)
                shown = shell.term.expect(shell.PROMPT)
                self.assertIn(b"mode=" + self.start_mode, shown)
                self.assertEqual(shell.mode(), self.start_mode)
                shell.term.close()

    def test_shell_exits_with_the_job_stopped(self):
        # The kernel sends the orphaned job SIGHUP and SIGCONT; the terminal is
        # left as it was before the shell.
        shell = self.shell()
        pid = self.in_background(shell)
        shell.type("exit")
        if shell.term.proc.poll() is None and shell.PROMPT in shell.term.drain():
            shell.type("exit")  # a bash that warns of the stopped job first
        self.assertEqual(shell.term.proc.wait(TIMEOUT), 0)
        self.wait_until_ended(pid)  # of SIGHUP
        self.assertEqual(shell.term.mode(), shell.before)


if __name__ == "__main__":
    unittest.main()
