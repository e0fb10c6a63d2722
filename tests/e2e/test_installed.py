# SPDX-License-Identifier: MIT
"""The program as `cmake --install` lays it out: the files in their places,
the installed program's dialogue, and its manual pages in English and Italian
as man finds and renders them."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

from harness import (FIRST_PROMPT, INSTALLED_FILES, NO_TERMINAL, RESULT_LABEL, SECOND_PROMPT, TIMEOUT,
                     run_redirected)

BUILD_DIR = os.environ["POINT_DISTANCE_BUILD_DIR"]
CMAKE = os.environ.get("CMAKE_COMMAND", "cmake")
MAN = os.environ.get("MAN", "man")
VERSION = os.environ["POINT_DISTANCE_VERSION"]
SOURCE_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


class Installed(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls._prefix = tempfile.TemporaryDirectory()
        cls.prefix = cls._prefix.name
        subprocess.run([CMAKE, "--install", BUILD_DIR, "--prefix", cls.prefix],
                       check=True, stdout=subprocess.DEVNULL, timeout=60)

    @classmethod
    def tearDownClass(cls):
        cls._prefix.cleanup()

    def test_files_in_their_places(self):
        found = set()
        for directory, _, files in os.walk(self.prefix):
            for name in files:
                found.add(os.path.relpath(os.path.join(directory, name), self.prefix))
        self.assertEqual(found, INSTALLED_FILES)
        self.assertTrue(os.access(os.path.join(self.prefix, "bin/point-distance"), os.X_OK))

    def test_installed_program_runs_the_dialogue(self):
        out, err, status = run_redirected(
            b"0 0\n3 4\n", command=[os.path.join(self.prefix, "bin/point-distance")])
        self.assertEqual(out, FIRST_PROMPT + SECOND_PROMPT + RESULT_LABEL + b"5\r\n")
        self.assertEqual(err, b"")
        self.assertEqual(status, NO_TERMINAL)

    def render(self, language, charset):
        """The manual page as man finds it under the prefix for `language`
        and renders it at 80 columns; fails on any warning."""
        # With MANPATH, unlike -M, man also looks in the language's own
        # directory.
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "MANWIDTH": "80",
               "MANPATH": os.path.join(self.prefix, "share/man"), "HOME": self.prefix,
               "LC_ALL": "C.UTF-8" if charset == "UTF-8" else "C"}
        result = subprocess.run(
            [MAN, "--warnings", "-E", charset, "-L", language, "point-distance"],
            stdin=subprocess.DEVNULL, capture_output=True, env=env, timeout=TIMEOUT * 3)
        self.assertEqual(result.stderr.decode(errors="replace"), "")
        self.assertEqual(result.returncode, 0)
        return result.stdout.decode(charset)

    def test_manual_pages_render_clean_and_quote_the_texts_exactly(self):
        # The dialogue's texts with their trailing blanks, up to the closing
        # quote: neither justified wider nor broken across lines.
        texts = [FIRST_PROMPT, SECOND_PROMPT, RESULT_LABEL]
        closing = {"en": ("\u201d", '"'), "it": ("\u00bb", ">>")}
        for language, heading, status_heading in [("en", "NAME", "EXIT STATUS"),
                                                  ("it", "NOME", "STATO D'USCITA")]:
            for charset in ["UTF-8", "ascii"]:
                with self.subTest(language=language, charset=charset):
                    page = self.render(language, charset)
                    lines = page.splitlines()
                    self.assertIn(heading, lines, lines[:3])
                    self.assertIn(status_heading, lines, lines[:3])
                    quote = closing[language][0 if charset == "UTF-8" else 1]
                    for text in texts:
                        self.assertIn(text.decode() + quote, page)
                    self.assertTrue(lines[-1].lstrip().startswith("point-distance " + VERSION),
                                    lines[-1])

    def test_changelog_starts_with_this_version(self):
        with open(os.path.join(SOURCE_DIR, "CHANGELOG.md"), encoding="utf-8") as changelog:
            releases = re.findall(r"^## (\S+)", changelog.read(), re.MULTILINE)
        self.assertTrue(releases)
        self.assertEqual(releases[0], VERSION)


if __name__ == "__main__":
    if not shutil.which(MAN):
        raise SystemExit("man is not installed")
    unittest.main()
