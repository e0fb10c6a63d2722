# SPDX-License-Identifier: MIT
"""Checks the packages that scripts/package made: the Debian package's
fields and files, installed with dpkg into a scratch root and run there with
its manual pages; each Windows ZIP's files, and its executable's machine and
version.

python3 check_packages.py --version V [--deb FILE [--dynamic]] [--zip FILE]..."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
from harness import FIRST_PROMPT, NO_TERMINAL, RESULT_LABEL, SECOND_PROMPT, run_redirected  # noqa: E402
import executable_header  # noqa: E402
import version_resource  # noqa: E402

DEB_FILES = {
    "usr/bin/point-distance",
    "usr/share/man/man1/point-distance.1.gz",
    "usr/share/man/it/man1/point-distance.1.gz",
    "usr/share/doc/point-distance/README.txt.gz",
    "usr/share/doc/point-distance/LEGGIMI.txt.gz",
    "usr/share/doc/point-distance/CHANGELOG.md",
    "usr/share/doc/point-distance/changelog.gz",
    "usr/share/doc/point-distance/copyright",
}
# Only a static PIE needs the override (see packaging/lintian-overrides).
STATIC_DEB_FILES = {"usr/share/lintian/overrides/point-distance"}
ZIP_FILES = {"point-distance.exe", "README.txt", "LEGGIMI.txt", "LICENSE.txt", "CHANGELOG.md"}
# The processor, as CMake names it, its width and its byte order, of each
# Debian architecture's and each Windows ZIP's executable.
DEB_PROCESSORS = {"amd64": ("x86_64", 64, "little"), "i386": ("i686", 32, "little"),
                  "arm64": ("aarch64", 64, "little"), "armhf": ("armv7l", 32, "little"),
                  "ppc64el": ("ppc64le", 64, "little"), "s390x": ("s390x", 64, "big"),
                  "riscv64": ("riscv64", 64, "little")}
ZIP_PROCESSORS = {"windows-i686": ("x86", 32, "little"), "windows-x86_64": ("AMD64", 64, "little")}
# The user's guide in each language: its file and its first section heading.
GUIDES = {"README.txt": "NAME", "LEGGIMI.txt": "NOME"}
DEP5_FORMAT = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
DIALOGUE = FIRST_PROMPT + SECOND_PROMPT + RESULT_LABEL + b"5\r\n"

problems = []


def check(condition, what):
    print(("ok      " if condition else "FAILED  ") + what)
    if not condition:
        problems.append(what)


def run(*command, **options):
    return subprocess.run(command, check=True, capture_output=True, text=True, **options).stdout


def check_deb(deb, version, static):
    fields = {}
    for name in ("Package", "Version", "Architecture", "Section", "Priority", "Maintainer",
                 "Description", "Depends"):
        fields[name] = run("dpkg-deb", "--field", deb, name).strip()
    check(fields["Package"] == "point-distance", f"Package: {fields['Package']}")
    check(fields["Version"] == version, f"Version: {fields['Version']}")
    machine = run("dpkg", "--print-architecture").strip()
    check(fields["Architecture"] == machine, f"Architecture: {fields['Architecture']}")
    check(fields["Section"] == "math", f"Section: {fields['Section']}")
    check(fields["Priority"] == "optional", f"Priority: {fields['Priority']}")
    check(bool(fields["Maintainer"]), f"Maintainer: {fields['Maintainer']}")
    summary = fields["Description"].splitlines()[0] if fields["Description"] else ""
    check(len(fields["Description"].splitlines()) > 1, f"Description: {summary} (and more lines)")
    # A static PIE needs no library; a dynamic build needs at least the C library.
    if static:
        check(fields["Depends"] == "", f"Depends: {fields['Depends'] or '(none)'} (static)")
    else:
        check("libc6" in fields["Depends"], f"Depends: {fields['Depends']} (dynamic)")

    with tempfile.TemporaryDirectory() as root:
        # A scratch dpkg database: a real install, without touching the system's.
        admin = os.path.join(root, "var/lib/dpkg")
        for directory in ("info", "updates"):
            os.makedirs(os.path.join(admin, directory))
        open(os.path.join(admin, "status"), "w").close()
        options = ["--force-not-root"] if os.geteuid() != 0 else []
        if not static:
            # The scratch database knows none of the system's packages; the
            # libraries themselves are the system's.
            options.append("--force-depends")
        # dpkg wants ldconfig and start-stop-daemon on PATH, which for an
        # ordinary user has no sbin directories.
        path = os.environ.get("PATH", "/usr/bin:/bin") + ":/usr/local/sbin:/usr/sbin:/sbin"
        result = subprocess.run(["dpkg", f"--root={root}", *options, "--force-script-chrootless",
                                 "-i", deb], capture_output=True, text=True,
                                env={**os.environ, "PATH": path})
        check(result.returncode == 0, "dpkg -i into a scratch root" +
              ("" if result.returncode == 0 else ": " + result.stderr.strip()))
        if result.returncode != 0:
            return
        status = run("dpkg", f"--root={root}", "-s", "point-distance")
        check("Status: install ok installed" in status, "dpkg -s: install ok installed")
        files = set()
        for directory, _, names in os.walk(root):
            for name in names:
                path = os.path.relpath(os.path.join(directory, name), root)
                if not path.startswith("var/lib/dpkg/"):
                    files.add(path)
        check(files == DEB_FILES | (STATIC_DEB_FILES if static else set()),
              "files: " + ", ".join(sorted(files)))
        if "usr/bin/point-distance" in files:
            with open(os.path.join(root, "usr/bin/point-distance"), "rb") as program:
                processor = DEB_PROCESSORS.get(fields["Architecture"], ("unknown", 0, ""))
                found = executable_header.mismatch(
                    program.read(), executable_header.expected("Linux", *processor))
            check(not found, f"usr/bin/point-distance is a Linux {fields['Architecture']} "
                  "executable" + ("" if not found else ": " + found))

        doc = os.path.join(root, "usr/share/doc/point-distance")
        if os.path.exists(os.path.join(doc, "copyright")):
            with open(os.path.join(doc, "copyright"), encoding="utf-8") as copyright_file:
                paragraphs = copyright_file.read().split("\n\n")
            check(paragraphs[0].startswith(DEP5_FORMAT + "\n") and
                  any(p.startswith("Files: *\nCopyright: 2026 The point-distance authors\n"
                               "License: Expat\n") for p in paragraphs) and
                  any(p.startswith("License: Expat\n Permission is hereby granted") for p in paragraphs),
                  "copyright: machine-readable, the Expat (MIT) licence in full")
        for guide, heading in GUIDES.items():
            path = os.path.join(doc, guide + ".gz")
            if os.path.exists(path):
                text = run("sh", "-c", 'gzip -dc "$1"', "sh", path)
                check(heading in text.splitlines() and "\r" not in text,
                      f"{guide}.gz: the guide, with {heading}, in LF lines")

        out, err, code = run_redirected(b"0 0\n3 4\n",
                                        command=[os.path.join(root, "usr/bin/point-distance")])
        check(out == DIALOGUE and err == b"" and code == NO_TERMINAL,
              f"installed program: the dialogue, exit status {code}")

        if shutil.which("man"):
            for language, heading in (("en", "NAME"), ("it", "NOME")):
                env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "MANWIDTH": "80",
                       "MANPATH": os.path.join(root, "usr/share/man"), "HOME": root,
                       "LC_ALL": "C.UTF-8"}
                page = subprocess.run(["man", "--warnings", "-L", language, "point-distance"],
                                      capture_output=True, text=True, env=env)
                check(page.returncode == 0 and page.stderr == "" and
                      heading in page.stdout.splitlines(),
                      f"man -L {language}: renders without a warning" +
                      ("" if page.stderr == "" else ": " + page.stderr.strip()))
        elif os.environ.get("CI") == "true":
            check(False, "man installed: under CI the manual pages are not skipped")
        else:
            print("skipped man: not installed")

        changelog = run("sh", "-c", 'gzip -dc "$1" | head -n 1', "sh",
                        os.path.join(root, "usr/share/doc/point-distance/changelog.gz"))
        check(changelog.startswith(f"point-distance ({version})"),
              "changelog.gz starts with this version: " + changelog.strip())


def check_zip(path, version):
    architecture = next((name for name in ZIP_PROCESSORS
                         if os.path.basename(path) == f"point-distance-{version}-{name}.zip"), None)
    check(architecture is not None, f"named point-distance-{version}-<one of "
          + ", ".join(ZIP_PROCESSORS) + ">.zip")
    if architecture is None:
        return
    with zipfile.ZipFile(path) as archive:
        names = [info.filename for info in archive.infolist() if not info.is_dir()]
        top = f"point-distance-{version}-{architecture}/"
        check(all(name.startswith(top) for name in names), f"every file under {top}")
        found = {name[len(top):] for name in names}
        check(found == ZIP_FILES, "files: " + ", ".join(sorted(found)))
        if top + "point-distance.exe" in names:
            data = archive.read(top + "point-distance.exe")
            found = executable_header.mismatch(
                data, executable_header.expected("Windows", *ZIP_PROCESSORS[architecture]))
            check(not found, f"point-distance.exe is a {architecture} executable" +
                  ("" if not found else ": " + found))
            found = version_resource.mismatches(data, version)
            check(not found, f"point-distance.exe carries version {version}" +
                  ("" if not found else ": " + ", ".join(found)))
        # Plain text for Notepad: CR LF line ends, and UTF-8 marked as such.
        for name in ("LICENSE.txt", *GUIDES):
            if top + name in names:
                data = archive.read(top + name)
                bare = data.replace(b"\r\n", b"")
                check(data.endswith(b"\r\n") and b"\n" not in bare and b"\r" not in bare,
                      f"{name}: CR LF line ends")
        for name, heading in GUIDES.items():
            if top + name in names:
                data = archive.read(top + name)
                check(data.startswith(b"\xef\xbb\xbf") and
                      heading in data[3:].decode("utf-8").splitlines(),
                      f"{name}: UTF-8 with a byte order mark, the guide with {heading}")
        if top + "LICENSE.txt" in names:
            check(b"Permission is hereby granted" in archive.read(top + "LICENSE.txt"),
                  "LICENSE.txt: the MIT licence")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--version", required=True)
    parser.add_argument("--deb")
    parser.add_argument("--dynamic", action="store_true", help="the program is linked dynamically")
    parser.add_argument("--zip", action="append", default=[])
    arguments = parser.parse_args()
    if arguments.deb:
        print(f"== {arguments.deb}")
        check_deb(arguments.deb, arguments.version, static=not arguments.dynamic)
    for path in arguments.zip:
        print(f"== {path}")
        check_zip(path, arguments.version)
    if problems:
        raise SystemExit(f"{len(problems)} package check(s) failed")


if __name__ == "__main__":
    main()
