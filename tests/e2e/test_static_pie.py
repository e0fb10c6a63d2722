# SPDX-License-Identifier: MIT
"""The program linked as a static PIE: a position-independent executable
without an interpreter (no dynamic loader, no shared library), still loaded
at another address on each run."""

import os
import struct
import subprocess
import time
import unittest

from harness import NO_TERMINAL, PROGRAM, TIMEOUT

ET_DYN = 3
PT_INTERP = 3
# Runs, and how many distinct load addresses they must give at least.
RUNS, DISTINCT = 16, 10


def elf_type_and_segments(path):
    """The ELF file's type and the types of its program headers."""
    with open(path, "rb") as elf:
        data = elf.read()
    assert data[:4] == b"\x7fELF", path
    wide = data[4] == 2
    order = "<" if data[5] == 1 else ">"
    (file_type,) = struct.unpack_from(order + "H", data, 16)
    if wide:
        phoff, = struct.unpack_from(order + "Q", data, 32)
        phentsize, phnum = struct.unpack_from(order + "HH", data, 54)
    else:
        phoff, = struct.unpack_from(order + "I", data, 28)
        phentsize, phnum = struct.unpack_from(order + "HH", data, 42)
    segments = [struct.unpack_from(order + "I", data, phoff + i * phentsize)[0]
                for i in range(phnum)]
    return file_type, segments


def load_address():
    """Where one run maps the start of the program's file: read from
    /proc while the program, in a new session, waits for its input."""
    program = os.path.realpath(PROGRAM)
    with subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL, start_new_session=True) as process:
        try:
            deadline = time.monotonic() + TIMEOUT
            while time.monotonic() < deadline:
                with open(f"/proc/{process.pid}/maps") as maps:
                    for line in maps:
                        fields = line.split()
                        if len(fields) >= 6 and fields[5] == program and int(fields[2], 16) == 0:
                            return int(fields[0].split("-")[0], 16)
                time.sleep(0.01)
            raise AssertionError("the program's file is not mapped")
        finally:
            process.communicate(b"0 0 3 4\n", timeout=TIMEOUT)
            assert process.returncode == NO_TERMINAL, process.returncode


class StaticPieTest(unittest.TestCase):
    def test_position_independent_without_interpreter(self):
        file_type, segments = elf_type_and_segments(PROGRAM)
        self.assertEqual(file_type, ET_DYN)
        self.assertNotIn(PT_INTERP, segments)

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
