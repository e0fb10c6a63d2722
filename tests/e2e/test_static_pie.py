# SPDX-License-Identifier: MIT
"""The program linked as a static PIE: a position-independent executable
without an interpreter (no dynamic loader, no shared library), still loaded
at another address on each run, and with its relocated data read-only once
it has started (RELRO), where its C library's start-up makes it so: glibc's
does, musl's (1.2.3) leaves the GNU_RELRO segment writable."""

import os
import select
import struct
import subprocess
import time
import unittest

from harness import C_LIBRARY, FIRST_PROMPT, NO_TERMINAL, PROGRAM, TIMEOUT

ET_DYN = 3
PT_INTERP = 3
PT_GNU_RELRO = 0x6474E552
# Runs, and how many distinct load addresses they must give at least.
RUNS, DISTINCT = 16, 10


def elf_type_and_segments(path):
    """The ELF file's type and its program headers: (type, address, size in
    memory) of each."""
    with open(path, "rb") as elf:
        data = elf.read()
    assert data[:4] == b"\x7fELF", path
    wide = data[4] == 2
    order = "<" if data[5] == 1 else ">"
    (file_type,) = struct.unpack_from(order + "H", data, 16)
    if wide:
        phoff, = struct.unpack_from(order + "Q", data, 32)
        phentsize, phnum = struct.unpack_from(order + "HH", data, 54)
        # p_type, p_flags, p_offset, p_vaddr, p_paddr, p_filesz, p_memsz
        layout, address, size = order + "IIQQQQQ", 3, 6
    else:
        phoff, = struct.unpack_from(order + "I", data, 28)
        phentsize, phnum = struct.unpack_from(order + "HH", data, 42)
        # p_type, p_offset, p_vaddr, p_paddr, p_filesz, p_memsz
        layout, address, size = order + "IIIIII", 2, 5
    segments = []
    for i in range(phnum):
        fields = struct.unpack_from(layout, data, phoff + i * phentsize)
        segments.append((fields[0], fields[address], fields[size]))
    return file_type, segments


def mappings():
    """[(start, end, permissions, file offset)] of the program's file in one
    run: read from /proc once the program, in a new session, has written its
    first prompt, its start-up done."""
    program = os.path.realpath(PROGRAM)
    with subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, start_new_session=True) as process:
        shown = b""
        try:
            deadline = time.monotonic() + TIMEOUT
            while len(shown) < len(FIRST_PROMPT) and time.monotonic() < deadline:
                if select.select([process.stdout], [], [], 0.1)[0]:
                    chunk = os.read(process.stdout.fileno(), 4096)
                    if not chunk:
                        break
                    shown += chunk
            assert shown.startswith(FIRST_PROMPT), shown
            found = []
            with open(f"/proc/{process.pid}/maps") as maps:
                for line in maps:
                    fields = line.split()
                    if len(fields) >= 6 and fields[5] == program:
                        start, end = (int(bound, 16) for bound in fields[0].split("-"))
                        found.append((start, end, fields[1], int(fields[2], 16)))
            assert any(offset == 0 for _, _, _, offset in found), "the program's file is not mapped"
            return found
        finally:
            process.communicate(b"0 0 3 4\n", timeout=TIMEOUT)
            assert process.returncode == NO_TERMINAL, process.returncode


def load_address():
    """Where one run maps the start of the program's file."""
    return next(start for start, _, _, offset in mappings() if offset == 0)


class StaticPieTest(unittest.TestCase):
    def test_position_independent_without_interpreter(self):
        file_type, segments = elf_type_and_segments(PROGRAM)
        self.assertEqual(file_type, ET_DYN)
        self.assertNotIn(PT_INTERP, [kind for kind, _, _ in segments])

    def test_relocated_data_read_only_once_started(self):
        if C_LIBRARY == "musl":
            self.skipTest("musl's static start-up leaves the GNU_RELRO segment writable")
        _, segments = elf_type_and_segments(PROGRAM)
        relro = [(address, size) for kind, address, size in segments if kind == PT_GNU_RELRO]
        self.assertEqual(len(relro), 1, segments)
        found = mappings()
        base = next(start for start, _, _, offset in found if offset == 0)
        # The whole pages of the segment, as the start-up protects them.
        page = os.sysconf("SC_PAGE_SIZE")
        start = (base + relro[0][0]) // page * page
        end = (base + relro[0][0] + relro[0][1]) // page * page
        self.assertLess(start, end, "the GNU_RELRO segment holds no whole page")
        writable = [(hex(low), hex(high), permissions) for low, high, permissions, _ in found
                    if low < end and high > start and "w" in permissions]
        self.assertEqual(writable, [], f"GNU_RELRO {hex(start)}-{hex(end)} is writable")

    def test_loaded_at_another_address_each_run(self):
        with open("/proc/sys/kernel/randomize_va_space") as setting:
            if setting.read().strip() == "0":
                message = "address-space randomisation is off on this machine"
                if os.environ.get("POINT_DISTANCE_STRICT") == "1":
                    self.fail(message)
                self.skipTest(message)
        # A 32-bit process has 8 bits of randomisation (mmap_rnd_compat_bits),
        # a 64-bit one 28 (mmap_rnd_bits): N = 256 or 2^28 equally likely
        # places. Of 16 runs at least 10 must differ. A fixed address gives 1,
        # and 4 places at most 4. The chance that a random placement gives 9
        # or fewer, from the distribution of the number of distinct places
        # (k runs; D(0, 0) = 1, D(k, d) = D(k-1, d) d/N + D(k-1, d-1) (N-d+1)/N),
        # is 1.0e-8 for N = 256 and 8e-51 for N = 2^28. (All 3 of 3 runs
        # distinct fails 1 run in 85 for N = 256, and passes 3 in 8 for 4 places.)
        addresses = {load_address() for _ in range(RUNS)}
        self.assertGreaterEqual(len(addresses), DISTINCT, sorted(hex(a) for a in addresses))


if __name__ == "__main__":
    unittest.main()
