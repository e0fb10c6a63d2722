# SPDX-License-Identifier: MIT
"""Checks that executables are built for the machine their build is named
for, from their ELF or PE headers: the format, the machine, the width and the
byte order. A toolchain that quietly builds for the machine it runs on gives
executables that pass every other test, run natively.

python3 executable_header.py SYSTEM PROCESSOR [--position-independent FILE]... FILE...
(CMAKE_SYSTEM_NAME and CMAKE_SYSTEM_PROCESSOR of the build; a file given with
--position-independent must also be an ELF file of type ET_DYN, a PIE)"""

import argparse
import struct
import sys

# The header each build must give: format, machine, bits, byte order.
TARGETS = {
    ("Linux", "x86_64"): ("ELF", "x86-64", 64, "little"),
    ("Linux", "i686"): ("ELF", "i386", 32, "little"),
    ("Linux", "aarch64"): ("ELF", "aarch64", 64, "little"),
    ("Linux", "armv7l"): ("ELF", "arm", 32, "little"),
    ("Linux", "ppc64le"): ("ELF", "ppc64", 64, "little"),
    ("Linux", "s390x"): ("ELF", "s390", 64, "big"),
    ("Linux", "riscv64"): ("ELF", "riscv", 64, "little"),
    ("Windows", "x86"): ("PE", "i386", 32, "little"),
    ("Windows", "AMD64"): ("PE", "x86-64", 64, "little"),
}

ELF_MACHINES = {3: "i386", 20: "ppc", 21: "ppc64", 22: "s390", 40: "arm", 62: "x86-64",
                183: "aarch64", 243: "riscv"}
PE_MACHINES = {0x14C: "i386", 0x8664: "x86-64", 0x1C4: "arm", 0xAA64: "aarch64"}
PE_BITS = {0x10B: 32, 0x20B: 64}  # the optional header's magic: PE32, PE32+
ET_DYN = 3


def header(data):
    """(format, machine, bits, byte order) of an executable's bytes; a
    machine, width or order the tables do not know is given by its number."""
    if data[:4] == b"\x7fELF":
        bits = {1: 32, 2: 64}.get(data[4], data[4])
        order = {1: "little", 2: "big"}.get(data[5], data[5])
        (machine,) = struct.unpack_from("<H" if order == "little" else ">H", data, 18)
        return "ELF", ELF_MACHINES.get(machine, machine), bits, order
    if data[:2] == b"MZ":
        (offset,) = struct.unpack_from("<I", data, 0x3C)
        if data[offset:offset + 4] == b"PE\0\0":
            (machine,) = struct.unpack_from("<H", data, offset + 4)
            (magic,) = struct.unpack_from("<H", data, offset + 24)
            return "PE", PE_MACHINES.get(machine, machine), PE_BITS.get(magic, magic), "little"
    return "unknown", None, None, None


def describe(found):
    form, machine, bits, order = found
    return f"{form} {machine}, {bits}-bit, {order}-endian"


def mismatch(data, system, processor):
    """None when `data` is an executable for the system and processor, else
    what it is instead."""
    expected = TARGETS.get((system, processor))
    if expected is None:
        return f"no header known for {system} {processor}: add it to TARGETS"
    found = header(data)
    return None if found == expected else f"{describe(found)}, not {describe(expected)}"


def elf_type(data):
    return struct.unpack_from("<H" if data[5] == 1 else ">H", data, 16)[0]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("system")
    parser.add_argument("processor")
    parser.add_argument("--position-independent", action="append", default=[], metavar="FILE")
    parser.add_argument("files", nargs="*")
    arguments = parser.parse_intermixed_args()
    system, processor = arguments.system, arguments.processor
    paths = arguments.position_independent + arguments.files
    failures = 0
    for path in paths:
        with open(path, "rb") as executable:
            data = executable.read()
        problem = mismatch(data, system, processor)
        if not problem and path in arguments.position_independent and elf_type(data) != ET_DYN:
            problem = f"ELF type {elf_type(data)}, not a position-independent executable"
        print(f"{path}: {problem or describe(TARGETS[system, processor])}")
        failures += problem is not None
    if not paths:
        raise SystemExit("no executable to check")
    if failures:
        raise SystemExit(f"{failures} of {len(paths)} executables are not as built for "
                         f"{system} {processor}")


if __name__ == "__main__":
    main()
