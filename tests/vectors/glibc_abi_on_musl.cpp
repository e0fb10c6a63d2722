// SPDX-License-Identifier: MIT
// For the check of the vectors in the musl build, which takes its strings
// and vectors from Debian's libstdc++.a and its unwinder from libgcc_eh.a,
// both built for glibc: the three names of glibc they use that musl does not
// have. The program itself links neither.
#include <cstdint>

#include <unistd.h>

extern "C" {

// glibc 2.32: nonzero while the process has one thread, when libstdc++
// counts its string references without atomic operations. Zero is always
// right: the atomic operations.
char __libc_single_threaded = 0; // NOLINT: glibc's name

// glibc 2.35: the unwind tables of the object holding an address, looked up
// by libgcc_eh when an exception is thrown. None found: an exception ends the
// check as an uncaught one would; it catches none.
int _dl_find_object(void* /*address*/, void* /*result*/) // NOLINT: glibc's name
{
    return -1;
}

// glibc 2.36: random numbers for std::random_device, which the check does
// not use but libstdc++'s string code links in.
std::uint32_t arc4random() // NOLINT: glibc's name
{
    std::uint32_t value = 0;
    while (getentropy(&value, sizeof value) != 0) {
    }
    return value;
}
}
