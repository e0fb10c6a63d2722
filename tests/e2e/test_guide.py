# SPDX-License-Identifier: MIT
"""The user's guide as a user reads it: the examples of the manual pages,
quoted from the rendered guides (README.txt in English, LEGGIMI.txt in
Italian), each checked against a run of the program. An example is read from
the page as it stands, so a changed example is checked as changed; one that
can no longer be found fails, so that none is dropped unchecked."""

import math
import os
import re
import struct
import subprocess
import tempfile
import unittest

from harness import (FIRST_PROMPT, NO_TERMINAL, PROGRAM, RESULT_LABEL, SECOND_PROMPT, TIMEOUT,
                     Terminal, run_redirected)

GUIDE_DIR = os.environ.get(
    "POINT_DISTANCE_GUIDE_DIR", os.path.join(os.path.dirname(PROGRAM), "guide"))

# What each page calls the things the examples are made of.
PAGES = {
    "README.txt": dict(
        quotes=("\u201c", "\u201d"), reads_as="reads as", writes="writes ",
        number_table=("typed", "read as"), range_table=("numbers", "reports", "distance"),
        infinite=r"about \u00b13\.4e38 is infinite, for example", either="or",
        presses="then presses", utf8_gives="in UTF-8 gives", gives="gives",
        names={"Space": b" ", "Enter": b"\r", "Esc": b"\x1b", "Tab": b"\t",
               "Backspace": b"\x7f"},
        group=r"Enter, Esc, Tab", special=r"F1 to F12",
        interrupt="Ctrl+C at a prompt", suspend="Ctrl+Z at a prompt",
        status_section=("EXIT STATUS", "ENVIRONMENT"), first_heading="NAME"),
    "LEGGIMI.txt": dict(
        quotes=("\u00ab", "\u00bb"), reads_as="viene letto come", writes="",
        number_table=("digitato", "letto come"),
        range_table=("numeri", "segnalazioni", "distanza"),
        infinite=r"in valore assoluto supera circa 3\.4e38 \u00e8 infinito, per esempio",
        either="o", presses="e infine preme", utf8_gives="in UTF-8 d\u00e0",
        gives="d\u00e0",
        names={"spazio": b" ", "Invio": b"\r", "Esc": b"\x1b", "Tab": b"\t",
               "Backspace": b"\x7f"},
        group=r"Invio, Esc, Tab", special=r"da F1 a F12",
        interrupt="Ctrl+C durante una richiesta", suspend="Ctrl+Z durante una richiesta",
        status_section=("STATO D'USCITA", "AMBIENTE"), first_heading="NOME"),
}

NUMBER = r"-?[0-9.]+"
FOUR_NUMBERS = r"%s(?: %s){3}" % (NUMBER, NUMBER)
REPORT = b"\r\npow: OVERFLOW error\r\n"  # between two line ends, CR LF
# The bytes a terminal sends for the keys the pages name.
SEQUENCES = {"Up": b"\x1b[A", "Home": b"\x1b[H", "F1": b"\x1bOP", "F12": b"\x1b[24~"}


def read_guide(name):
    with open(os.path.join(GUIDE_DIR, name), encoding="utf-8") as guide:
        return guide.read()


def prose(text):
    """The page's running text, its line breaks and justification undone."""
    return " ".join(text.split())


def table(text, header):
    """The rows under the example block whose first line holds the column
    names `header`, each split at its runs of three blanks or more."""
    lines = text.splitlines()
    title = re.compile(r"^\s+" + r"\s{3,}".join(map(re.escape, header)) + r"$")
    starts = [i for i, line in enumerate(lines) if title.match(line)]
    if len(starts) != 1:
        raise AssertionError("the table headed %r is not in the page once" % (header,))
    rows = []
    for line in lines[starts[0] + 1:]:
        if not line.strip():
            break
        rows.append(re.split(r"\s{3,}", line.strip()))
    return rows


def transcripts(text):
    """The example blocks that start with a shell prompt: lists of lines,
    without their indentation. An empty line inside a block, with the block
    going on after it at the same indentation, is one of its lines."""
    lines = text.splitlines()
    blocks = []
    i = 0
    while i < len(lines):
        found = re.match(r"^( +)\$ ", lines[i])
        if not found:
            i += 1
            continue
        indent = found.group(1)
        block = []
        while i < len(lines) and lines[i].startswith(indent):
            block.append(lines[i][len(indent):])
            i += 1
            if i + 1 < len(lines) and not lines[i].strip() and lines[i + 1].startswith(indent):
                block.append("")
                i += 1
        blocks.append(block)
    return blocks


def single(value):
    return struct.unpack("f", struct.pack("f", value))[0]


def distance_text(numbers):
    """The distance of four small numbers as the program writes it."""
    x1, y1, x2, y2 = (single(float(n)) for n in numbers)
    dx, dy = single(x1 - x2), single(y1 - y2)
    return "%.6g" % single(math.sqrt(dx * dx + dy * dy))


def result_of(stdin):
    """The distance the program writes for `stdin`, its reports and status."""
    out, err, status = run_redirected(stdin)
    dialogue = re.escape(FIRST_PROMPT + SECOND_PROMPT + RESULT_LABEL)
    found = re.fullmatch(dialogue + rb"(\S+)\r\n", out)
    if not found:
        raise AssertionError("not one result line for %r: %r" % (stdin, out))
    return found.group(1).decode(), err, status


class Guide(unittest.TestCase):
    def each_page(self):
        for name, words in PAGES.items():
            with self.subTest(page=name):
                yield read_guide(name), words

    def assert_reads_as(self, stdin, numbers):
        distance, err, status = result_of(stdin)
        self.assertEqual(distance, distance_text(numbers), stdin)
        self.assertEqual(err, b"")
        self.assertEqual(status, NO_TERMINAL)

    def test_texts_read_as_the_running_text_says(self):
        # "«3,4 5 6» reads as 3 0 0 0", and the input a printf command writes.
        for text, words in self.each_page():
            opening, closing = words["quotes"]
            claims = re.findall("%s([^%s]+)%s(?: %s)? %s (%s)" % (
                opening, closing, closing, words["writes"].strip(), words["reads_as"],
                FOUR_NUMBERS), prose(text))
            self.assertEqual(len(claims), 2, claims)
            for quoted, numbers in claims:
                command = re.fullmatch(r"printf '([^']*)'", quoted)
                if command:
                    stdin = subprocess.run(["printf", command.group(1)], capture_output=True,
                                           check=True).stdout
                else:
                    stdin = quoted.encode()
                self.assert_reads_as(stdin, numbers.split())

    def test_plain_text(self):
        # A text file as such: no manual page's header or footer line around
        # it, and left-aligned, with no blanks stretching a line of the running
        # text (the body's paragraphs, and the items of its lists, after their
        # tags) but the two that follow a sentence's end.
        for text, words in self.each_page():
            lines = text.splitlines()
            self.assertEqual(lines[0], words["first_heading"])
            self.assertTrue(lines[-1].startswith(" "), lines[-1])
            self.assertNotIn("POINT-DISTANCE(1)", text)
            stretched = []
            for line in lines:
                indentation = len(line) - len(line.lstrip(" "))
                if indentation not in (7, 14):
                    continue  # headings, and the examples' blocks (11)
                running = re.sub(r"^\d+\.\s+", "", line.strip()).replace(RESULT_LABEL.decode(), "")
                if re.search(r"(?<![.?!)\u201d\u00bb])  |   ", running):
                    stretched.append(line)
            self.assertEqual(stretched, [])

    def test_number_table(self):
        for text, words in self.each_page():
            rows = table(text, words["number_table"])
            self.assertGreaterEqual(len(rows), 10)
            for typed, numbers in rows:
                with self.subTest(typed=typed):
                    self.assert_reads_as(typed.encode() + b"\n", numbers.split())

    def test_range_error_table(self):
        for text, words in self.each_page():
            rows = table(text, words["range_table"])
            self.assertGreaterEqual(len(rows), 6)
            for numbers, reports, distance in rows:
                with self.subTest(numbers=numbers):
                    self.assertEqual(result_of(numbers.encode()),
                                     (distance, REPORT * int(reports), NO_TERMINAL))

    def test_numbers_beyond_the_range_are_infinite(self):
        for text, words in self.each_page():
            opening, closing = words["quotes"]
            quoted = "%s(\\S+)%s" % (opening, closing)
            found = re.search("%s %s %s %s" % (words["infinite"], quoted, words["either"], quoted),
                              prose(text))
            self.assertIsNotNone(found)
            for number in found.groups():
                self.assertEqual(result_of(number.encode() + b" 0 0 0"),
                                 ("inf", REPORT, NO_TERMINAL))

    def test_shell_transcripts(self):
        # Each block of commands run as the page shows them, by sh in a
        # scratch folder with point-distance on PATH: the output as shown.
        # A file that a command edits starts with a byte order mark, which the
        # page says makes all four coordinates 0; an out.txt written holds the
        # prompts and the result line on one line, ending in CR LF.
        for text, _ in self.each_page():
            blocks = [b for b in transcripts(text) if not any(
                line.startswith(FIRST_PROMPT.decode()) for line in b)]
            self.assertEqual(len(blocks), 3, blocks)
            for block in blocks:
                with self.subTest(block=block[0]):
                    self.run_transcript(block)

    def run_transcript(self, block):
        commands, shown = [], []
        for line in block:
            if line.startswith("$ "):
                commands.append(line[2:])
            elif line.startswith("> ") and commands:
                commands[-1] += "\n" + line[2:]
            else:
                shown.append(line)
        with tempfile.TemporaryDirectory() as folder:
            os.symlink(os.path.abspath(PROGRAM), os.path.join(folder, "point-distance"))
            edited = re.findall(r"sed -i '[^']*' (\S+)", "\n".join(commands))
            for name in edited:
                with open(os.path.join(folder, name), "wb") as points:
                    points.write(b"\xef\xbb\xbf0 0 3 4\n")
                self.assertEqual(result_of(b"\xef\xbb\xbf0 0 3 4\n"), ("0", b"", NO_TERMINAL))
            env = {**os.environ, "PATH": folder + os.pathsep + os.environ.get("PATH", "")}
            result = subprocess.run(["sh", "-c", "\n".join(commands)], cwd=folder, env=env,
                                    stdin=subprocess.DEVNULL, capture_output=True,
                                    start_new_session=True, timeout=TIMEOUT * 3)
            self.assertEqual(result.stdout.decode().splitlines(), shown)
            self.assertEqual(result.stderr, b"")
            for name in edited:
                with open(os.path.join(folder, name), "rb") as points:
                    self.assertEqual(result_of(points.read()), ("5", b"", NO_TERMINAL))
            written = os.path.join(folder, "out.txt")
            if os.path.exists(written):
                with open(written, "rb") as out:
                    self.assertRegex(out.read(), re.escape(
                        FIRST_PROMPT + SECOND_PROMPT + RESULT_LABEL) + rb"[^\r\n]+\r\n\Z")

    def terminal(self):
        term = Terminal()
        self.addCleanup(term.close)
        return term

    def test_runs_at_a_terminal(self):
        # Each run the page shows at a terminal, typed as it shows: what
        # follows a prompt on the prompt's line is typed, with Enter, unless the
        # result line follows it there. The screen as the page shows it; the
        # typical run's key is the one the page says is pressed, and its status
        # the one echo $? shows.
        for text, words in self.each_page():
            runs = [b for b in transcripts(text) if any(
                line.startswith(FIRST_PROMPT.decode()) for line in b)]
            self.assertEqual(len(runs), 4, runs)
            key = re.search("%s %s(.)%s" % (words["presses"], *words["quotes"]), prose(text))
            self.assertIsNotNone(key)
            typical = [run for run in runs if "$ echo $?" in run]
            self.assertEqual(len(typical), 1, runs)
            for run in runs:
                with self.subTest(run=run[1]):
                    self.run_at_a_terminal(run, key.group(1).encode(), run is typical[0])

    def run_at_a_terminal(self, run, key, typical):
        self.assertEqual(run[0], "$ point-distance")
        screen = run[1:]
        status = None
        if typical:
            self.assertEqual(screen[-2:-1], ["$ echo $?"])
            status = int(screen[-1])
            screen = screen[:-2]
        term = self.terminal()
        term.start()
        for prompt in (FIRST_PROMPT, SECOND_PROMPT):
            line = next(line for line in screen if line.startswith(prompt.decode()))
            typed = line[len(prompt):]
            if typed.startswith(RESULT_LABEL.decode()):
                break
            term.expect(prompt)
            term.send(typed.encode() + b"\r")
        term.expect(RESULT_LABEL)
        term.expect(b"\r\n")
        term.wait_for_key_mode()
        term.send(key)
        exit_status = term.wait()
        if status is not None:
            self.assertEqual(exit_status, status)
        # Each line as shown; the terminal turns the program's CR LF into CR CR LF.
        shown = term.output.replace(b"\r\r\n", b"\r\n").decode().split("\r\n")
        self.assertEqual(shown, screen + [""])

    def key_claims(self, text, words):
        """(bytes typed at the key wait, exit status) for each key the exit
        status section names."""
        opening, closing = words["quotes"]
        heading, following = words["status_section"]
        section = prose(text.split("\n%s\n" % heading)[1].split("\n%s\n" % following)[0])
        claims = set()
        for character, status in re.findall("%s(.)%s (\\d+)" % (opening, closing), section):
            claims.add((character.encode(), int(status)))
        for character, status in re.findall(
                "%s(.)%s %s (\\d+)" % (opening, closing, words["utf8_gives"]), section):
            claims.add((character.encode(), int(status)))
        # "Enter, Esc, Tab 13, 27, 9.", then each name followed by its code.
        group = re.search(r"%s (\d+), (\d+), (\d+)\." % words["group"], section)
        self.assertIsNotNone(group)
        for name, status in zip(list(words["names"])[1:4], group.groups()):
            claims.add((words["names"][name], int(status)))
        section = section.replace(group.group(0), "")
        for name, typed in words["names"].items():
            for status in re.findall(r"\b%s (\d+)\b" % name, section):
                claims.add((typed, int(status)))
        for letter, status in re.findall(r"Ctrl\+([A-Z]) (\d+)", section):
            claims.add((bytes([ord(letter) - 64]), int(status)))
        # "Alt+x gives 120.", not the terminals that send Alt as the eighth bit
        # ("Alt+x gives 195 instead in a UTF-8 locale").
        alt = r"Alt\+([a-z]) %s (\d+)\." % words["gives"]
        for letter, status in re.findall(alt, section):
            claims.add((b"\x1b" + letter.encode(), int(status)))
        special = re.search(r"%s (\d+), " % words["special"], section)
        self.assertIsNotNone(special)
        for typed in SEQUENCES.values():
            claims.add((typed, int(special.group(1))))
        return claims

    def test_key_codes(self):
        claims = {name: self.key_claims(read_guide(name), words) for name, words in PAGES.items()}
        self.assertEqual(claims["LEGGIMI.txt"], claims["README.txt"])
        for typed, status in sorted(claims["README.txt"]):
            with self.subTest(key=typed):
                term = self.terminal()
                term.start(stdin=b"0 0 3 4")
                term.expect(RESULT_LABEL)
                term.wait_for_key_mode()
                term.send(typed)
                self.assertEqual(term.wait(), status)
                term.close()

    def shell_status(self, text, words, what):
        found = re.search(r"%s (\d+), " % re.escape(words[what]), prose(text))
        self.assertIsNotNone(found)
        return int(found.group(1))

    def test_ctrl_c_at_a_prompt(self):
        # The shell's status is 128 and the number of the signal that ended the
        # program; nothing more is written.
        for text, words in self.each_page():
            status = self.shell_status(text, words, "interrupt")
            term = self.terminal()
            term.start(job=True)
            term.expect(FIRST_PROMPT)
            term.send(b"\x03")
            self.assertEqual(term.wait(), -(status - 128))
            rest = term.drain()
            self.assertNotIn(SECOND_PROMPT, rest)
            self.assertNotIn(RESULT_LABEL, rest)
            term.close()

    def test_ctrl_z_at_a_prompt(self):
        # Stopped by the signal whose number the status shows; continued, it
        # goes on reading without writing the prompt again, and the line typed
        # in part before Ctrl+Z is lost: "9 9" is not read.
        for text, words in self.each_page():
            status = self.shell_status(text, words, "suspend")
            term = self.terminal()
            term.start(job=True)
            term.expect(FIRST_PROMPT)
            term.send(b"9 9")
            term.expect(b"9 9")
            term.send(b"\x1a")
            self.assertEqual(term.next_event(), "stopped %d" % (status - 128))
            term.fg()
            self.assertEqual(term.next_event(), "continued")
            term.send(b"0 0\r")
            term.expect(SECOND_PROMPT)
            term.send(b"3 4\r")
            term.expect(RESULT_LABEL + b"5\r\r\n")
            self.assertEqual(term.output.count(FIRST_PROMPT), 1)
            term.wait_for_key_mode()
            term.send(b"q")
            self.assertEqual(term.wait(), ord("q"))
            term.close()


if __name__ == "__main__":
    if not all(os.path.exists(os.path.join(GUIDE_DIR, name)) for name in PAGES):
        raise SystemExit("the user's guide is not built in %s" % GUIDE_DIR)
    unittest.main()
