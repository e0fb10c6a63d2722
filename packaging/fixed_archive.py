# SPDX-License-Identifier: MIT
"""Rewrites a package so that the same files give the same bytes, whoever
makes it and under whatever umask.

A ZIP: entries in name order, each with the time of SOURCE_DATE_EPOCH, a
fixed mode (0755 for folders and executables, 0644 for the rest) and no
owner, compressed at the highest level.
A Debian package (an ar archive, whose members' times and owners CPack
already fixes): each member's mode 0644, as dpkg-deb writes it, in place of
the one the umask gave.

SOURCE_DATE_EPOCH=... python3 fixed_archive.py FILE.zip|FILE.deb"""

import os
import sys
import time
import zipfile

UNIX = 3


AR_MAGIC = b"!<arch>\n"
AR_HEADER = 60
AR_MODE = slice(40, 48)
AR_SIZE = slice(48, 58)


def fix_deb(path):
    with open(path, "r+b") as archive:
        data = bytearray(archive.read())
        if not data.startswith(AR_MAGIC):
            raise SystemExit(f"{path}: not an ar archive")
        offset = len(AR_MAGIC)
        while offset < len(data):
            header = offset
            data[header + AR_MODE.start:header + AR_MODE.stop] = b"100644".ljust(8)
            size = int(data[header + AR_SIZE.start:header + AR_SIZE.stop])
            offset = header + AR_HEADER + size + size % 2
        archive.seek(0)
        archive.write(data)


def fix_zip(path):
    when = time.gmtime(int(os.environ["SOURCE_DATE_EPOCH"]))[:6]
    # The ZIP format keeps no time before 1980.
    when = max(when, (1980, 1, 1, 0, 0, 0))
    with zipfile.ZipFile(path) as archive:
        entries = [(info, b"" if info.is_dir() else archive.read(info))
                   for info in archive.infolist()]
    with zipfile.ZipFile(path + ".new", "w") as archive:
        for old, data in sorted(entries, key=lambda entry: entry[0].filename):
            info = zipfile.ZipInfo(old.filename, date_time=when)
            info.create_system = UNIX
            executable = old.is_dir() or (old.external_attr >> 16) & 0o111
            mode = 0o755 if executable else 0o644
            info.external_attr = ((0o040000 if old.is_dir() else 0o100000) | mode) << 16
            if old.is_dir():
                info.external_attr |= 0x10  # the MS-DOS folder attribute
                archive.writestr(info, b"")
            else:
                archive.writestr(info, data, compress_type=zipfile.ZIP_DEFLATED, compresslevel=9)
    os.replace(path + ".new", path)


def main():
    path = sys.argv[1]
    if path.endswith(".deb"):
        fix_deb(path)
    elif path.endswith(".zip"):
        fix_zip(path)
    else:
        raise SystemExit(f"{path}: neither a ZIP nor a Debian package")


if __name__ == "__main__":
    main()
