#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Searches for inputs on which the distance's double roundings matter.

Prints table rows for tests/unit/point_distance_test.cpp. Everything is exact
rational arithmetic; the rows found are verified here and again, against MPFR,
by the test itself.

  sum   the exact sum of squares, rounded to 64 bits, lands halfway between two
        doubles and rounds to even, while the sum rounded once goes the other
        way; the two sums have roots on either side of a point halfway between
        two floats, so the distances differ too.
  root  the sum is one double-ulp away from the square of a point halfway
        between two floats: its root rounded to double is that halfway point,
        and rounding it to float then ties to even, the wrong way half the time.
  limits
        inputs on either side of the check that sends an input from the double
        path to the exact steps: double roots exactly halfway between two floats
        (and an exact root there), one and two ulps from such a point, and a sum
        that the 64-bit rounding ties to a point halfway between two doubles.

Usage: distance_hard_cases.py [sum|root|limits] [--seed N]
"""

import argparse
import random
from fractions import Fraction
from math import isqrt


def round_int(n, dropped, sticky=False):
    """n with its low `dropped` bits rounded off, to nearest, ties to even."""
    if dropped <= 0:
        return n << -dropped
    kept, rest, half = n >> dropped, n & ((1 << dropped) - 1), 1 << (dropped - 1)
    if rest > half or (rest == half and (sticky or kept & 1)):
        kept += 1
    return kept


def round_bits(q, bits):
    """The positive rational q rounded to `bits` significant bits (no range limit)."""
    q = Fraction(q)
    assert q > 0
    exponent = q.numerator.bit_length() - q.denominator.bit_length()
    # scale so that the integer part has bits+2..bits+3 bits, then round with sticky
    shift = bits + 8 - exponent
    scaled = q * Fraction(2) ** shift
    whole = scaled.numerator // scaled.denominator
    sticky = whole * scaled.denominator != scaled.numerator
    dropped = whole.bit_length() - bits
    return Fraction(round_int(whole, dropped, sticky) << dropped) / Fraction(2) ** shift


def round_sqrt(q, bits):
    """sqrt(q) for a positive dyadic q, rounded once to `bits` significant bits."""
    q = Fraction(q)
    assert q.denominator & (q.denominator - 1) == 0
    e = q.denominator.bit_length() - 1  # q = n / 2^e
    n = q.numerator
    if e % 2:
        n, e = n << 1, e + 1
    g = bits + 8
    n <<= 2 * g  # sqrt(q) = sqrt(n) / 2^(e/2 + g)
    root = isqrt(n)
    sticky = root * root != n
    dropped = root.bit_length() - bits
    return Fraction(round_int(root, dropped, sticky) << dropped) / Fraction(2) ** (e // 2 + g)


def exponent(q):
    """floor(log2(|q|)) for a nonzero rational q."""
    a = abs(Fraction(q))
    e = a.numerator.bit_length() - a.denominator.bit_length()
    return e if Fraction(2) ** e <= a else e - 1


def is_float(q):
    """Whether the rational q is a binary32 value."""
    if q == 0:
        return True
    a = abs(Fraction(q))
    return (round_bits(a, 24) == a and (a * 2**149).denominator == 1
            and a < Fraction(2) ** 128)


def hex_float(q):
    """A C++ hexadecimal float literal for the binary32 value q."""
    if q == 0:
        return "0.0F"
    text = float(q).hex()  # exact: a float fits in a double
    mantissa, exponent = text.split("p")
    if "." in mantissa:
        mantissa = mantissa.rstrip("0").rstrip(".")
    return f"{mantissa}p{exponent}F"


def distance_paths(dx, dy):
    """(twice-rounded sum, once-rounded sum, distance, distance from the once-rounded sum)."""
    exact = dx * dx + dy * dy
    twice = round_bits(round_bits(exact, 64), 53)
    once = round_bits(exact, 53)
    return twice, once, round_sqrt(twice, 24), round_sqrt(once, 24)


def double_root_path(dx, dy):
    """(float)sqrt(dx*dx + dy*dy) in double arithmetic: sum and root rounded to double."""
    return round_bits(round_sqrt(round_bits(dx * dx + dy * dy, 53), 53), 24)


def search_sum(rng, want_up):
    """dx, dy (at scale 1) where the extended sum ties; want_up: the shortcut rounds the
    distance up (so point_distance is the lower float)."""
    while True:
        m = rng.randrange(2**24 + 1, 2**25, 2)  # the halfway point m between two floats
        if (m % 4 == 1) != want_up:
            continue
        square = m * m
        # in units of 2^-16: half a double ulp of m^2, and half a 64-bit ulp
        half, slack = (2**12, 2) if square >= 2**49 else (2**11, 1)
        for gap in range(1, 60, 2):
            dx = m - gap  # an even float below m, in the binade of m
            k16 = (square - dx * dx) << 16
            for e in range(((k16.bit_length() - 17) // 2) - 1, ((k16.bit_length() - 17) // 2) + 2):
                s = 30 - 2 * e  # Y^2 = dy^2 * 2^16 * 2^s for dy = Y * 2^(e-23)
                if s < 0:
                    continue
                if want_up:  # dy^2 just above m^2 - dx^2 + half
                    lo, hi = (k16 + half) << s, (k16 + half + slack) << s
                    y = isqrt(lo) + 1
                    found = y * y <= hi
                else:  # dy^2 just below m^2 - dx^2 - half
                    lo, hi = (k16 - half - slack) << s, (k16 - half) << s
                    y = isqrt(hi - 1)
                    found = y * y >= lo
                if found and 2**23 <= y < 2**24:
                    dy = Fraction(y, 2 ** (23 - e))
                    twice, once, distance, shortcut = distance_paths(Fraction(dx), dy)
                    if twice != once and distance != shortcut:
                        return Fraction(dx), dy


def search_root(rng, want_up):
    """dx, dy (at scale 1) whose sum is m^2 -/+ one ulp for a halfway point m; want_up:
    (float)sqrt(double sum) errs upward."""
    while True:
        half_m = rng.randrange(2**24 + 1, isqrt(2**49), 2)  # m = 4 * half_m, float ulp 8
        if (half_m % 4 == 3) != want_up:
            continue
        m = 4 * half_m
        target = m * m - 1 if want_up else m * m + 1  # one ulp of m^2 (in [2^52, 2^53))
        for i in range(4):
            dx = m - 4 - 8 * i
            rest = target - dx * dx
            e = (isqrt(rest)).bit_length() - 1
            ulp = Fraction(2) ** (e - 23)
            centre = round(Fraction(isqrt(rest << 60), 2**30) / ulp)
            for y in range(centre - 2, centre + 3):
                dy = y * ulp
                if not is_float(dy):
                    continue
                twice, once, distance, _ = distance_paths(Fraction(dx), dy)
                if twice == target and once == target:
                    if double_root_path(Fraction(dx), dy) != distance:
                        return Fraction(dx), dy


def search_root_exact(rng):
    """Integers a, b with a^2 + b^2 = m^2 + 1 exactly, m = 4M halfway between two floats,
    M = 1 mod 4: the double path rounds down. b = 16dk + 1, M = 8dk^2 + k + d/2."""
    while True:
        k = rng.randrange(3, 9)
        d = rng.randrange(2, 2**18, 2)
        b = 16 * d * k + 1
        big_m = 8 * d * k * k + k + d // 2
        if not (2**24 < big_m and big_m * big_m < 2**49 and big_m % 4 == 1 and b < 2**24):
            continue
        a = 4 * (big_m - d)
        if not is_float(Fraction(a)):
            continue
        assert a * a + b * b == 16 * big_m * big_m + 1
        return Fraction(a), Fraction(b)


def double_significand(q):
    """The 53-bit integer significand of the positive double q."""
    return int(q * Fraction(2) ** (52 - exponent(q)))


def search_sum_limit():
    """dy for dx = 80, whose sum has ulp u = 2^-40: dy^2 = D^2 * 2^-52 with D^2 = 2^11 + 1
    (mod 2^12) puts u/2 + u*2^-12 below u, so the 64-bit rounding ties down to the point
    halfway between two doubles, and then to the even one; the sum rounded once is odd."""
    dx = Fraction(80)
    for d in range(1, 2**12, 2):
        dy = Fraction(d, 2**26)
        twice, once, _, _ = distance_paths(dx, dy)
        if d * d % 2**12 == 2**11 + 1 and twice != once:
            return dy


def search_root_limits(rng, offsets):
    """Yields (offset, dx, dy): dx an integer float of 24 bits, dy such that the double
    root of the once-rounded sum has low 29 significand bits 2^28 + offset."""
    found = set()
    while len(found) < len(offsets):
        dx = rng.randrange(2**23, 2**24)
        c = rng.randrange(1, 1000)
        for offset in offsets:
            # the double root wanted: dx + c + 1/2 (a float midpoint) plus offset ulps (2^-29)
            target = dx + c + Fraction(1, 2) + Fraction(offset, 2**29)
            rest = target * target - dx * dx
            dy0 = round_bits(round_sqrt(rest, 53), 24)
            ulp = Fraction(2) ** (exponent(dy0) - 23)
            for step in range(-3, 4):
                dy = dy0 + step * ulp
                root = round_sqrt(round_bits(dx * dx + dy * dy, 53), 53)
                if offset not in found and double_significand(root) % 2**29 == 2**28 + offset:
                    found.add(offset)
                    yield offset, Fraction(dx), dy


def search_root_on_midpoint(rng):
    """Legs of a Pythagorean triple whose hypotenuse is an odd integer of 25 bits: a root
    exactly halfway between two floats."""
    while True:
        m = rng.randrange(2**11, 2**12)
        n = rng.randrange(1, m)
        a, b, c = m * m - n * n, 2 * m * n, m * m + n * n
        if (m - n) % 2 and a < 2**24 and b < 2**24 and 2**24 < c and c % 2:
            return Fraction(a), Fraction(b), c


def print_limits(rng):
    def row(note, coordinates):
        print(f"    // {note}")
        print("    {" + ", ".join(hex_float(v) for v in coordinates) + "},")

    row("the sum rounded once is an ulp off, its root far from halfway points",
        (Fraction(80), search_sum_limit(), 0, 0))
    a, b, c = search_root_on_midpoint(rng)
    row(f"root exactly halfway between two floats ({c})", (0, 0, a, b))
    for offset, dx, dy in sorted(search_root_limits(rng, (-2, -1, 1, 2))):
        side = "below" if offset < 0 else "above"
        row(f"double root {abs(offset)} ulp {side} a point halfway between two floats",
            (dx, dy, 0, 0))


def as_points(dx, dy, rng, style):
    """Four coordinates with x1 - x2 = dx and y1 - y2 = dy exactly (single precision)."""
    if style == "origin":
        return dx, dy, Fraction(0), Fraction(0)
    # With d = Y * 2^s, Y below 2^24, and x2 = -/+2^(s+24): x1 = (Y -/+ 2^24) * 2^s fits too.
    def split(d):
        p = Fraction(2) ** (exponent(d) + 1)
        x2 = -p if d > 0 else p
        return d + x2, x2

    x1, x2 = split(dx)
    y1, y2 = split(dy)
    assert all(is_float(v) for v in (x1, x2, y1, y2))
    assert x1 - x2 == dx and y1 - y2 == dy
    return x1, y1, x2, y2


def print_row(dx, dy, scale, swap, negate, rng, style, note):
    dx, dy = dx * scale, dy * scale
    if swap:
        dx, dy = dy, dx
    if negate:
        dx = -dx
    assert is_float(dx) and is_float(dy)
    coordinates = as_points(dx, dy, rng, style)
    where = "from the origin" if style == "origin" else "off the origin"
    size = exponent(max(abs(dx), abs(dy)))
    print(f"    // ~2^{size} {where}: {note}")
    print("    {" + ", ".join(hex_float(v) for v in coordinates) + "},")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("kind", choices=["sum", "root", "limits"])
    parser.add_argument("--seed", type=int, default=20240601)
    args = parser.parse_args()
    rng = random.Random(args.seed)

    if args.kind == "limits":
        print_limits(rng)
        return
    scales = [Fraction(2) ** e for e in (-135, -75, -30, 0, 20, 50, 90, 100)]
    if args.kind == "sum":
        for n, scale in enumerate(scales):
            up = n % 2 == 0
            dx, dy = search_sum(rng, up)
            note = ("ties down to even; rounded once: an ulp up, the float above"
                    if up else
                    "ties up to even; rounded once: an ulp down, the float below")
            print_row(dx, dy, scale, n % 3 == 1, n % 4 == 3, rng,
                      "origin" if n % 2 else "offset", note)
    else:
        for n, scale in enumerate(scales):
            kind = n % 3
            if kind == 0:
                dx, dy = search_root(rng, True)
                note = "m² - ulp: double root m ties up, exact root rounds down"
            elif kind == 1:
                dx, dy = search_root(rng, False)
                note = "m² + ulp: double root m ties down, exact root rounds up"
            else:
                dx, dy = search_root_exact(rng)
                note = "exactly m² + ulp: double root m ties down, exact root rounds up"
            print_row(dx, dy, scale, n % 2 == 1, n % 4 == 2, rng,
                      "origin" if n % 3 != 1 else "offset", note)


if __name__ == "__main__":
    main()
