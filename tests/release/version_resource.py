# SPDX-License-Identifier: MIT
"""Fails unless the Windows executable carries the project's version in its
version resource: the fixed file information's file and product versions,
and the FileVersion and ProductVersion strings.

python3 version_resource.py <exe> <major.minor.patch>"""

import struct
import sys

FIXED_FILE_INFO_SIGNATURE = 0xFEEF04BD


def fixed_versions(data):
    """The file and product versions of VS_FIXEDFILEINFO, as four numbers each."""
    at = data.find(struct.pack("<I", FIXED_FILE_INFO_SIGNATURE))
    if at < 0:
        raise SystemExit("no version resource")
    _, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", data, at)

    def split(ms, ls):
        return (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)

    return split(file_ms, file_ls), split(product_ms, product_ls)


def string_value(data, name):
    """The value of a string in the resource: after the key, padded to a
    32-bit boundary, a NUL-terminated UTF-16 string."""
    key = (name + "\0").encode("utf-16-le")
    at = data.find(key)
    if at < 0:
        raise SystemExit(f"no {name} string")
    at += len(key)
    at += (-at) % 4
    end = at
    while data[end:end + 2] != b"\0\0":
        end += 2
    return data[at:end].decode("utf-16-le")


def mismatches(data, version):
    """What in the executable's version resource differs from `version`
    (major.minor.patch); empty when everything carries it."""
    expected = tuple(int(part) for part in version.split(".")) + (0,)
    file_version, product_version = fixed_versions(data)
    found = []
    if file_version != expected:
        found.append(f"file version {file_version}")
    if product_version != expected:
        found.append(f"product version {product_version}")
    for name in ("FileVersion", "ProductVersion"):
        value = string_value(data, name)
        if value != version:
            found.append(f"{name} {value!r}")
    return found


def main():
    executable, version = sys.argv[1], sys.argv[2]
    with open(executable, "rb") as exe:
        found = mismatches(exe.read(), version)
    if found:
        raise SystemExit(f"{executable}: expected {version}, found " + ", ".join(found))
    print(f"{executable}: version {version}")


if __name__ == "__main__":
    main()
