# SPDX-License-Identifier: MIT
"""Checks that executables are built for the machine their build is named
for, from their ELF or PE headers: the format, the width and the byte order
the build's compiler reported to CMake, and the machine, where the
processor's name says which it is. A toolchain that quietly builds for the
machine it runs on gives executables that pass every other test, run
natively. A processor this script does not know (a new one, or a name some
build machine reports) is still checked for format, width and byte order.

python3 executable_header.py SYSTEM PROCESSOR BITS ORDER
                             [--position-independent FILE]... FILE...
(CMAKE_SYSTEM_NAME and CMAKE_SYSTEM_PROCESSOR of the build, 8 times
CMAKE_SIZEOF_VOID_P, and CMAKE_CXX_BYTE_ORDER as "little" or "big"; a file
given with --position-independent must also be an ELF file of type ET_DYN, a
PIE)"""

import argparse
import re
import struct
import sys

# The machine a processor's name stands for, by family, as the header names
# it for 64 and 32 bits: uname -m on Linux (i686, armv7l, armv8l for 32-bit
# Arm on a 64-bit kernel, mips64 for mips64el, ppc64le, loongarch64),
# PROCESSOR_ARCHITECTURE on Windows (AMD64, x86, ARM64).
PROCESSOR_FAMILIES = [
    (r"x86_64|amd64|i[3-6]86|x86", {64: "x86-64", 32: "i386"}),
    (r"aarch64|arm64|arm.*", {64: "aarch64", 32: "arm"}),
    (r"ppc64.*|powerpc64.*|ppc|powerpc", {64: "ppc64", 32: "ppc"}),
    (r"s390x?", {64: "s390", 32: "s390"}),
    (r"riscv(64|32)", {64: "riscv", 32: "riscv"}),
    (r"mips.*", {64: "mips", 32: "mips"}),
    (r"loongarch(64|32)", {64: "loongarch", 32: "loongarch"}),
    (r"sparc.*", {64: "sparcv9", 32: "sparc"}),
]

ELF_MACHINES = {2: "sparc", 3: "i386", 8: "mips", 18: "sparc", 20: "ppc", 21: "ppc64",
                22: "s390", 40: "arm", 43: "sparcv9", 62: "x86-64", 183: "aarch64", 243: "riscv",
                258: "loongarch"}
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
    return f"{form} {machine or '(any machine)'}, {bits}-bit, {order}-endian"


def expected(system, processor, bits, order):
    """(format, machine, bits, byte order) of the build's executables; the
    machine is None for a processor of no family known here."""
    machine = None
    for pattern, machines in PROCESSOR_FAMILIES:
        if re.fullmatch(pattern, processor, re.IGNORECASE):
            machine = machines.get(bits)
            break
    return ("PE" if system == "Windows" else "ELF", machine, bits, order)


def mismatch(data, wanted):
    """None when `data` is an executable as `wanted`, else what it is instead."""
    found = header(data)
    form, machine, bits, order = wanted
    if found[0] == form and found[2:] == (bits, order) and machine in (None, found[1]):
        return None
    return f"{describe(found)}, not {describe(wanted)}"


def elf_type(data):
    return struct.unpack_from("<H" if data[5] == 1 else ">H", data, 16)[0]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("system")
    parser.add_argument("processor")
    parser.add_argument("bits", type=int, choices=[32, 64])
    parser.add_argument("order", choices=["little", "big"])
    parser.add_argument("--position-independent", action="append", default=[], metavar="FILE")
    parser.add_argument("files", nargs="*")
    arguments = parser.parse_intermixed_args()
    wanted = expected(arguments.system, arguments.processor, arguments.bits, arguments.order)
    if wanted[1] is None:
        print(f"{arguments.processor}: no machine known for it here, so only the format, "
              f"the width and the byte order are checked")
    paths = arguments.position_independent + arguments.files
    failures = 0
    for path in paths:
        with open(path, "rb") as executable:
            data = executable.read()
        problem = mismatch(data, wanted)
        if not problem and path in arguments.position_independent and elf_type(data) != ET_DYN:
            problem = f"ELF type {elf_type(data)}, not a position-independent executable"
        print(f"{path}: {problem or describe(header(data))}")
        failures += problem is not None
    if not paths:
        raise SystemExit("no executable to check")
    if failures:
        raise SystemExit(f"{failures} of {len(paths)} executables are not as built for "
                         f"{arguments.system} {arguments.processor}, {arguments.bits}-bit, "
                         f"{arguments.order}-endian")


if __name__ == "__main__":
    main()
