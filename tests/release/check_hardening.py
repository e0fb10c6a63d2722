# SPDX-License-Identifier: MIT
"""Checks the hardening of a built executable, read with the target's own
binutils: what the build asked for (--asked, from cmake/hardening.cmake: by
its own flags or by those it was given) is checked, and nothing else, so
that a distribution's choice (-fno-stack-protector, an unoptimised build
without fortification) is honoured and a flag the build asked for and lost
fails.

An ELF executable (Linux): relocations read-only after start-up (relro) and
bound at once (now), a stack that cannot run code (noexecstack), and in the
program's own functions (namespace platform) calls to the stack protector's
failure handler (stack-protector) and to a fortified C library function
(fortify), and on x86 a branch-target mark at the entry of main and of each
global function of the program (cf-protection; link-time optimisation
leaves main the only global one). The stack-clash probes only show in frames
larger than a page, which the program does not have, so for them, as for the
others, the options that GCC records in the debug information of each of the
program's compile units are read too (--recorded-options; clang records
none).

A PE executable (Windows): a relocatable image loaded at a random address
(DYNAMIC_BASE, with its base relocations), data that cannot run (NX_COMPAT),
and on a 64-bit image randomisation over the whole address space
(HIGH_ENTROPY_VA).

What the C library does not offer (--not-offered FEATURE,...:LIBRARY; musl
has no fortified functions) is not asked for, and must not be: the build
would then have asked for what cannot be there.

python3 check_hardening.py EXECUTABLE --readelf READELF --objdump OBJDUMP
        [--asked FEATURE,...] [--not-offered FEATURE,...:LIBRARY] [--recorded-options]"""

import argparse
import os
import re
import subprocess
import sys

problems = []


def check(condition, what):
    print(("ok      " if condition else "FAILED  ") + what)
    if not condition:
        problems.append(what)


# binutils translates its labels: read in the C locale, with no LANGUAGE.
TOOL_ENVIRONMENT = {name: value for name, value in os.environ.items() if name != "LANGUAGE"}
TOOL_ENVIRONMENT["LC_ALL"] = "C"


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True,
                          env=TOOL_ENVIRONMENT).stdout


def functions(objdump, path):
    """{demangled name: [instruction, ...]} of the executable's code."""
    found, current = {}, None
    for line in run(objdump, "-d", "-C", "--no-show-raw-insn", path).splitlines():
        header = re.match(r"^[0-9a-f]+ <(.+)>:$", line)
        if header:
            current = found.setdefault(header.group(1), [])
        elif current is not None and re.match(r"^\s+[0-9a-f]+:\s", line):
            current.append(line.split(":", 1)[1].strip())
    return found


def attribute(line):
    """The value of a DW_AT_ line of readelf's dump."""
    return re.sub(r"^.*?DW_AT_\w+\s*:\s*(\(indirect[^)]*\):\s*)?", "", line).strip()


def compile_units(readelf, path):
    """[(source file, producer)] of the program's own compile units."""
    units, producer = [], None
    for line in run(readelf, "--debug-dump=info", path).splitlines():
        if "DW_AT_producer" in line:
            producer = attribute(line)
        elif "DW_AT_name" in line and producer is not None:
            name = attribute(line)
            if re.search(r"(^|/)(src|platform)/[^/]+\.cpp$", name):
                units.append((name, producer))
            producer = None
    return units


def check_elf(path, readelf, objdump, asked, recorded_options):
    headers = run(readelf, "-hlW", path)
    x86 = re.search(r"Machine:\s+(Advanced Micro Devices X86-64|Intel 80386)", headers)
    print("asked for: " + (", ".join(sorted(asked)) or "nothing"))
    if "relro" in asked:
        check("GNU_RELRO" in headers, "RELRO segment (-z relro)")
    if "noexecstack" in asked:
        stack = re.search(r"^\s*GNU_STACK\s.*\s([RWE ]+)\s+0x[0-9a-f]+$", headers, re.MULTILINE)
        check(stack is not None and "E" not in stack.group(1),
              "stack not executable (-z noexecstack): " +
              (stack.group(1).strip() if stack else "none"))
    if "now" in asked:
        dynamic = run(readelf, "-dW", path)
        check(re.search(r"\(FLAGS\)\s+.*BIND_NOW", dynamic) is not None or
              re.search(r"\(FLAGS_1\)\s+Flags:.*\bNOW\b", dynamic) is not None,
              "immediate binding (-z now)")

    code = functions(objdump, path)
    own = {name: body for name, body in code.items() if name.startswith("platform::")}
    check(bool(own), f"the program's own functions found: {len(own)}")

    def callers(function):
        # A direct call, a call through the PLT (function@plt), or, on 64-bit
        # POWER, through the linker's stub (0000004b.plt_call.function@@GLIBC_2.17).
        pattern = r"<([0-9a-f]+\.plt_call\.)?" + function + r"(@plt|@@\w+(\.\w+)*)?>"
        return sorted(name for name, body in own.items()
                      if any(re.search(pattern, instruction) for instruction in body))

    if "stack-protector" in asked:
        protected = callers(r"__stack_chk_fail(_local)?")
        check(bool(protected), "stack protector (-fstack-protector-strong): " +
              (", ".join(protected) or "no function of the program calls __stack_chk_fail"))
    if "fortify" in asked:
        fortified = callers(r"__\w+_chk")
        check(bool(fortified), "fortified calls (-D_FORTIFY_SOURCE): " +
              (", ".join(fortified) or "no function of the program calls a __*_chk function"))
    if x86 and "cf-protection" in asked:
        symbols = run(objdump, "-t", "-C", path).splitlines()
        entries = {match.group(1) for match in
                   (re.match(r"^[0-9a-f]+ g\s+F \.text\s+[0-9a-f]+\s+(main|platform::.*)$", line)
                    for line in symbols) if match}
        unmarked = sorted(name for name in entries
                          if not (code.get(name) or [""])[0].startswith(("endbr64", "endbr32")))
        others = len(entries - {"main"})
        check("main" in entries and not unmarked,
              f"control-flow protection (-fcf-protection): endbr at the entry of main and "
              f"{others} other global functions" +
              (": not " + ", ".join(unmarked) if unmarked else ""))

    if recorded_options:
        units = compile_units(readelf, path)
        check(bool(units), f"compile units of the program in the debug information: {len(units)}")
        wanted = {"stack-protector": ("-fstack-protector-strong", "(-strong|-all)"),
                  "stack-clash": ("-fstack-clash-protection", ""),
                  "cf-protection": ("-fcf-protection", "(=full|=branch)?")}
        for feature, (option, variants) in wanted.items():
            if feature not in asked or (feature == "cf-protection" and not x86):
                continue
            pattern = r"\s" + re.escape(option.replace("-strong", "")) + variants + r"(\s|$)"
            without = [name for name, producer in units if not re.search(pattern, producer)]
            check(units and not without, f"{option} recorded for every compile unit" +
                  (": not " + ", ".join(without) if without else ""))
    elif "stack-clash" in asked:
        print("stack-clash protection not read back: the compile units record no options")


def check_pe(path, objdump):
    headers = run(objdump, "-p", path)
    wide = re.search(r"^Magic\s+020b", headers, re.MULTILINE) is not None
    match = re.search(r"^DllCharacteristics\s+[0-9a-f]+\n((?:\t+\S+\n)*)", headers, re.MULTILINE)
    flags = set(match.group(1).split()) if match else set()
    relocations = re.search(r"^Entry 5 [0-9a-f]+ ([0-9a-f]+) Base Relocation Directory", headers,
                            re.MULTILINE)
    check("DYNAMIC_BASE" in flags and relocations is not None and int(relocations.group(1), 16) > 0,
          "DYNAMIC_BASE with base relocations (--dynamicbase)")
    check("NX_COMPAT" in flags, "NX_COMPAT (--nxcompat)")
    if wide:
        check("HIGH_ENTROPY_VA" in flags, "HIGH_ENTROPY_VA on a 64-bit image (--high-entropy-va)")
    print("DllCharacteristics: " + (" ".join(sorted(flags)) or "none"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("executable")
    parser.add_argument("--readelf", default="readelf")
    parser.add_argument("--objdump", default="objdump")
    parser.add_argument("--asked", default="", type=lambda text: set(filter(None, text.split(","))))
    parser.add_argument("--not-offered", default="")
    parser.add_argument("--recorded-options", action="store_true")
    arguments = parser.parse_args()
    if arguments.not_offered:
        features, _, library = arguments.not_offered.rpartition(":")
        not_offered = set(filter(None, features.split(",")))
        both = sorted(not_offered & arguments.asked)
        check(not both, f"not offered by {library}, and not asked for: " + ", ".join(
            sorted(not_offered)) + (f" (asked for: {', '.join(both)})" if both else ""))
    with open(arguments.executable, "rb") as executable:
        magic = executable.read(4)
    if magic == b"\x7fELF":
        check_elf(arguments.executable, arguments.readelf, arguments.objdump, arguments.asked,
                  arguments.recorded_options)
    elif magic[:2] == b"MZ":
        check_pe(arguments.executable, arguments.objdump)
    else:
        check(False, f"{arguments.executable}: neither ELF nor PE")
    if problems:
        sys.exit(f"{len(problems)} hardening check(s) failed")


if __name__ == "__main__":
    main()
