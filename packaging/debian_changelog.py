# SPDX-License-Identifier: MIT
"""Writes CHANGELOG.md as a Debian changelog, the form dpkg and Debian's
tools read: one entry per release, newest first, each change an item.

python3 debian_changelog.py CHANGELOG.md PACKAGE "MAINTAINER <address>" > changelog"""

import datetime
import email.utils
import re
import sys


def releases(text):
    """(version, date, [change, ...]) for each "## VERSION — DATE" section.
    A change is a list item, or a paragraph of its own; its lines are kept
    as they are wrapped in the file. Subsection headings are left out."""
    found = []
    for section in re.split(r"^## ", text, flags=re.MULTILINE)[1:]:
        heading, _, body = section.partition("\n")
        match = re.match(r"(\S+) \S+ (\d{4}-\d{2}-\d{2})\s*$", heading)
        if not match:
            raise SystemExit(f"not a release heading: ## {heading}")
        changes = []
        for block in re.split(r"\n\s*\n", body):
            lines = [line.strip() for line in block.splitlines()
                     if line.strip() and not line.startswith("#")]
            current = None
            for line in lines:
                if line.startswith("- "):
                    current = [line[2:]]
                    changes.append(current)
                elif current is None:
                    current = [line]
                    changes.append(current)
                else:
                    current.append(line)
            current = None
        found.append((match.group(1), match.group(2), changes))
    return found


def main():
    path, package, maintainer = sys.argv[1:4]
    with open(path, encoding="utf-8") as changelog:
        entries = releases(changelog.read())
    if not entries:
        raise SystemExit(f"{path}: no release")
    out = []
    for version, date, changes in entries:
        out.append(f"{package} ({version}) unstable; urgency=medium\n\n")
        for change in changes:
            out.append("  * " + change[0] + "\n")
            out.extend("    " + line + "\n" for line in change[1:])
        when = datetime.datetime.fromisoformat(date).replace(tzinfo=datetime.timezone.utc)
        out.append(f"\n -- {maintainer}  {email.utils.format_datetime(when)}\n\n")
    sys.stdout.write("".join(out).rstrip("\n") + "\n")


if __name__ == "__main__":
    main()
