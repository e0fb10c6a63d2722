# SPDX-License-Identifier: MIT
"""Checks the packages that scripts/package made: the Debian package's
fields and files, installed with dpkg into a scratch root and run there with
its manual pages and its autopkgtest, its libraries and its -dbgsym package;
the portable archive's files, unpacked and run the same way; each Windows
ZIP's files, and its executable's machine and version.

python3 check_packages.py --version V [--deb FILE [--autopkgtest DIR]] [--portable FILE] [--zip FILE]..."""

import argparse
import os
import shutil
import re
import subprocess
import sys
import tarfile
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
from harness import (FIRST_PROMPT, INSTALLED_FILES, NO_TERMINAL, RESULT_LABEL,  # noqa: E402
                     SECOND_PROMPT, run_redirected)
import executable_header  # noqa: E402
import version_resource  # noqa: E402

# debhelper compresses the manual pages and the larger documents, and
# installs CHANGELOG.md as changelog.gz beside Debian's own changelog.
DEB_FILES = {
    "usr/bin/point-distance",
    "usr/share/man/man1/point-distance.1.gz",
    "usr/share/man/it/man1/point-distance.1.gz",
    "usr/share/doc/point-distance/README.txt.gz",
    "usr/share/doc/point-distance/LEGGIMI.txt.gz",
    "usr/share/doc/point-distance/changelog.gz",
    "usr/share/doc/point-distance/changelog.Debian.gz",
    "usr/share/doc/point-distance/copyright",
}
ZIP_FILES = {"point-distance.exe", "README.txt", "LEGGIMI.txt", "LICENSE.txt", "CHANGELOG.md"}
# The processor, as CMake names it, its width and its byte order, of each
# Debian architecture's and each Windows ZIP's executable.
DEB_PROCESSORS = {"amd64": ("x86_64", 64, "little"), "i386": ("i686", 32, "little"),
                  "arm64": ("aarch64", 64, "little"), "armhf": ("armv7l", 32, "little"),
                  "ppc64el": ("ppc64le", 64, "little"), "s390x": ("s390x", 64, "big"),
                  "riscv64": ("riscv64", 64, "little")}
ZIP_PROCESSORS = {"windows-i686": ("x86", 32, "little"), "windows-x86_64": ("AMD64", 64, "little")}
# The user's guide in each language: its file and its first section heading,
# which is its first line: the manual page's header line is not in the guide.
GUIDES = {"README.txt": "NAME", "LEGGIMI.txt": "NOME"}
DEP5_FORMAT = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
# The C library's version that packed relative relocations (DT_RELR) need,
# and the first glibc that has it.
RELR_VERSION = b"GLIBC_ABI_DT_RELR"
RELR_LIBC6 = "libc6 (>= 2.36)"
DIALOGUE = FIRST_PROMPT + SECOND_PROMPT + RESULT_LABEL + b"5\r\n"

problems = []


def check(condition, what):
    print(("ok      " if condition else "FAILED  ") + what)
    if not condition:
        problems.append(what)


# The tools' output is read in the C locale, with no LANGUAGE: readelf's
# labels, for one, are translated.
TOOL_ENVIRONMENT = {name: value for name, value in os.environ.items() if name != "LANGUAGE"}
TOOL_ENVIRONMENT["LC_ALL"] = "C"


def run(*command, **options):
    return subprocess.run(command, check=True, capture_output=True, text=True,
                          **{"env": TOOL_ENVIRONMENT, **options}).stdout


def read_gzip_or_text(path):
    return run("sh", "-c", 'gzip -dc "$1"' if path.endswith(".gz") else 'cat "$1"', "sh", path)


def check_installed(prefix, compressed):
    """The files that a package puts under `prefix` (usr/ of a scratch root,
    or an unpacked portable archive): the licence, the guide, the program's
    dialogue, and the manual pages as man renders them."""
    suffix = ".gz" if compressed else ""
    doc = os.path.join(prefix, "share/doc/point-distance")
    if os.path.exists(os.path.join(doc, "copyright")):
        with open(os.path.join(doc, "copyright"), encoding="utf-8") as copyright_file:
            paragraphs = copyright_file.read().split("\n\n")
        check(paragraphs[0].startswith(DEP5_FORMAT + "\n") and
              any(p.startswith("Files: *\nCopyright: 2026 The point-distance authors\n"
                           "License: Expat\n") for p in paragraphs) and
              any(p.startswith("License: Expat\n Permission is hereby granted") for p in paragraphs),
              "copyright: machine-readable, the Expat (MIT) licence in full")
    for guide, heading in GUIDES.items():
        path = os.path.join(doc, guide + suffix)
        if os.path.exists(path):
            text = read_gzip_or_text(path)
            check(text.splitlines()[:1] == [heading] and "\r" not in text,
                  f"{guide}{suffix}: the guide, opening with {heading}, in LF lines")

    program = os.path.join(prefix, "bin/point-distance")
    if os.path.exists(program):
        out, err, code = run_redirected(b"0 0\n3 4\n", command=[program])
        check(out == DIALOGUE and err == b"" and code == NO_TERMINAL,
              f"installed program: the dialogue, exit status {code}")

    if shutil.which("man"):
        for language, heading in (("en", "NAME"), ("it", "NOME")):
            env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "MANWIDTH": "80",
                   "MANPATH": os.path.join(prefix, "share/man"), "HOME": prefix,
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


def elf_dynamic(path):
    """(interpreter or None, [NEEDED library, ...]) of an ELF file."""
    headers = run("readelf", "--wide", "--program-headers", "--dynamic", path)
    interpreter = re.search(r"\[Requesting program interpreter: ([^]]+)\]", headers)
    return (interpreter.group(1) if interpreter else None,
            re.findall(r"\(NEEDED\)\s+Shared library: \[([^]]+)\]", headers))


def check_dbgsym(deb, program):
    """The program is stripped, and its debug information is in the -dbgsym
    package beside the .deb, under its build ID."""
    sections = run("readelf", "--wide", "--section-headers", program)
    check(".debug_info" not in sections and ".symtab" not in sections,
          "usr/bin/point-distance: stripped")
    notes = run("readelf", "--notes", program)
    build_id = re.search(r"Build ID: ([0-9a-f]+)", notes)
    check(build_id is not None, "usr/bin/point-distance: a build ID")
    name = os.path.basename(deb).replace("point-distance_", "point-distance-dbgsym_", 1)
    dbgsym = os.path.join(os.path.dirname(deb), name)
    check(os.path.exists(dbgsym), f"{name} beside the .deb")
    if build_id and os.path.exists(dbgsym):
        debug = f"usr/lib/debug/.build-id/{build_id.group(1)[:2]}/{build_id.group(1)[2:]}.debug"
        listing = run("dpkg-deb", "--contents", dbgsym)
        check(debug in listing, f"{name}: the debug information, {debug}")


def check_deb(deb, version, autopkgtest):
    fields = {}
    for name in ("Package", "Version", "Architecture", "Section", "Priority", "Maintainer",
                 "Description", "Depends"):
        fields[name] = run("dpkg-deb", "--field", deb, name).strip()
    check(fields["Package"] == "point-distance", f"Package: {fields['Package']}")
    check(fields["Version"].startswith(version + "-"), f"Version: {fields['Version']}")
    machine = run("dpkg", "--print-architecture").strip()
    check(fields["Architecture"] == machine, f"Architecture: {fields['Architecture']}")
    check(fields["Section"] == "math", f"Section: {fields['Section']}")
    check(fields["Priority"] == "optional", f"Priority: {fields['Priority']}")
    check(bool(fields["Maintainer"]), f"Maintainer: {fields['Maintainer']}")
    summary = fields["Description"].splitlines()[0] if fields["Description"] else ""
    check(len(fields["Description"].splitlines()) > 1, f"Description: {summary} (and more lines)")

    with tempfile.TemporaryDirectory() as root:
        # A scratch dpkg database: a real install, without touching the system's.
        admin = os.path.join(root, "var/lib/dpkg")
        for directory in ("info", "updates"):
            os.makedirs(os.path.join(admin, directory))
        open(os.path.join(admin, "status"), "w").close()
        options = ["--force-not-root"] if os.geteuid() != 0 else []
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
        check(files == DEB_FILES, "files: " + ", ".join(sorted(files)))
        program = os.path.join(root, "usr/bin/point-distance")
        if os.path.exists(program):
            with open(program, "rb") as executable:
                data = executable.read()
            processor = DEB_PROCESSORS.get(fields["Architecture"], ("unknown", 0, ""))
            found = executable_header.mismatch(data, executable_header.expected("Linux", *processor))
            check(not found, f"usr/bin/point-distance is a Linux {fields['Architecture']} "
                  "executable" + ("" if not found else ": " + found))
            # Linked dynamically, against the C library alone.
            interpreter, needed = elf_dynamic(program)
            check(interpreter is not None and needed == ["libc.so.6"],
                  f"usr/bin/point-distance: dynamic, NEEDED {', '.join(needed) or '(none)'}")
            depends = [relation.strip() for relation in fields["Depends"].split(",")]
            check(any(relation.startswith("libc6 (>= ") for relation in depends),
                  f"Depends: {fields['Depends']}: the C library")
            if RELR_VERSION in data:
                check(RELR_LIBC6 in depends,
                      f"Depends: {fields['Depends']}: {RELR_LIBC6}, for DT_RELR")
            check_dbgsym(deb, program)

        check_installed(os.path.join(root, "usr"), compressed=True)
        doc = os.path.join(root, "usr/share/doc/point-distance")
        if os.path.exists(os.path.join(doc, "changelog.Debian.gz")):
            first = read_gzip_or_text(os.path.join(doc, "changelog.Debian.gz")).splitlines()[0]
            check(first.startswith(f"point-distance ({fields['Version']})"),
                  "changelog.Debian.gz starts with this version: " + first)
        if os.path.exists(os.path.join(doc, "changelog.gz")):
            text = read_gzip_or_text(os.path.join(doc, "changelog.gz"))
            check(f"\n## {version} " in text, f"changelog.gz: CHANGELOG.md, with {version}")

        # The autopkgtest's scripts, on the installed program.
        if autopkgtest:
            with open(os.path.join(autopkgtest, "control"), encoding="utf-8") as control:
                tests = re.findall(r"^Tests:\s*(.+)$", control.read(), flags=re.MULTILINE)
            names = [name for line in tests for name in line.split()]
            check(bool(names), f"autopkgtest: tests {', '.join(names)}")
            for name in names:
                with tempfile.TemporaryDirectory() as scratch:
                    test = subprocess.run(
                        [os.path.join(autopkgtest, name)], capture_output=True, text=True,
                        env={"PATH": os.path.join(root, "usr/bin") + ":/usr/bin:/bin",
                             "AUTOPKGTEST_TMP": scratch})
                check(test.returncode == 0 and test.stderr == "",
                      f"autopkgtest {name}: {(test.stdout + test.stderr).strip()}")


def check_portable(path, version, c_library):
    """The portable archive: its files, each owned by root with a fixed mode
    and time, and the static PIE among them, run with its manual pages. Its
    copyright names what the executable holds: the parts of musl, under their
    own copyright, where it is linked with musl (c_library), and glibc's
    static PIE holds glibc (which reads GLIBC_TUNABLES at start-up) where it
    is not."""
    name = os.path.basename(path)[:-len(".tar.gz")]
    check(name.startswith(f"point-distance-{version}-linux-"),
          f"named point-distance-{version}-linux-<processor>.tar.gz")
    epoch = int(os.environ["SOURCE_DATE_EPOCH"])
    with tarfile.open(path) as archive:
        members = archive.getmembers()
        check(all(m.name == name or m.name.startswith(name + "/") for m in members),
              f"every file under {name}/")
        files = {m.name[len(name) + 1:] for m in members if m.isfile()}
        check(files == INSTALLED_FILES,  # the portable archive is an installed prefix
              "files: " + ", ".join(sorted(files)))
        wrong = [m.name for m in members
                 if m.uid or m.gid or m.mtime != epoch or
                 m.mode != (0o755 if m.isdir() or m.name.endswith("/bin/point-distance") else 0o644)]
        check(not wrong, "owner root, time SOURCE_DATE_EPOCH, mode 0755 or 0644" +
              ("" if not wrong else ": not " + ", ".join(wrong)))
        with tempfile.TemporaryDirectory() as scratch:
            archive.extractall(scratch)
            prefix = os.path.join(scratch, name)
            program = os.path.join(prefix, "bin/point-distance")
            if os.path.exists(program):
                with open(program, "rb") as executable:
                    data = executable.read()
                processor = name[len(f"point-distance-{version}-linux-"):]
                width_and_order = next((found[1:] for found in DEB_PROCESSORS.values()
                                        if found[0] == processor), (0, ""))
                found = executable_header.mismatch(
                    data, executable_header.expected("Linux", processor, *width_and_order))
                interpreter, needed = elf_dynamic(program)
                check(not found and executable_header.elf_type(data) == executable_header.ET_DYN
                      and interpreter is None and not needed,
                      f"bin/point-distance: a static PIE for Linux {processor}" +
                      (": " + found if found else ""))
                check((b"GLIBC_TUNABLES" in data) == (c_library == "glibc"),
                      f"bin/point-distance: linked with {c_library}")
            copyright_path = os.path.join(prefix, "share/doc/point-distance/copyright")
            if os.path.exists(copyright_path):
                with open(copyright_path, encoding="utf-8") as copyright_file:
                    paragraphs = copyright_file.read().split("\n\n")
                musl = [p for p in paragraphs if p.startswith("Files: bin/point-distance\n")
                        and "\nLicense: Expat\n" in p and "musl" in p]
                check(bool(musl) == (c_library == "musl") and
                      ("musl" in paragraphs[0]) == (c_library == "musl"),
                      "copyright: the parts of musl in bin/point-distance, under their copyright"
                      if c_library == "musl" else "copyright: no musl")
            check_installed(prefix, compressed=False)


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
                      data[3:].decode("utf-8").splitlines()[:1] == [heading],
                      f"{name}: UTF-8 with a byte order mark, the guide opening with {heading}")
        if top + "LICENSE.txt" in names:
            check(b"Permission is hereby granted" in archive.read(top + "LICENSE.txt"),
                  "LICENSE.txt: the MIT licence")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--version", required=True)
    parser.add_argument("--deb")
    parser.add_argument("--autopkgtest", help="the Debian package's tests: control and scripts")
    parser.add_argument("--portable")
    parser.add_argument("--portable-c-library", choices=("glibc", "musl"), default="glibc",
                        help="the C library the portable archive's executable is linked with")
    parser.add_argument("--zip", action="append", default=[])
    arguments = parser.parse_args()
    if arguments.deb:
        print(f"== {arguments.deb}")
        check_deb(arguments.deb, arguments.version, arguments.autopkgtest)
    if arguments.portable:
        print(f"== {arguments.portable}")
        check_portable(arguments.portable, arguments.version, arguments.portable_c_library)
    for path in arguments.zip:
        print(f"== {path}")
        check_zip(path, arguments.version)
    if problems:
        raise SystemExit(f"{len(problems)} package check(s) failed")


if __name__ == "__main__":
    main()
