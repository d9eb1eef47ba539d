#!/usr/bin/env python3
"""Fails when a translation of a catalog does not keep the placeholders ("{path}") of
its English text: none left out, none added."""
import re
import sys

PLACEHOLDER = re.compile(r"\{[a-z]+\}")


def entries(path):
    """(msgid, [msgstr...]) of each entry of a .po file."""
    entry, field = {}, None
    with open(path, encoding="utf-8") as po:
        for line in po:
            line = line.strip()
            if line.startswith("#") or not line:
                if entry:
                    yield entry
                entry, field = ({}, None) if not line else (entry, field)
                continue
            if line.startswith('"'):
                entry[field] += eval(line)  # a C string literal, as Python reads it
                continue
            field, _, text = line.partition(" ")
            entry[field] = eval(text)
    if entry:
        yield entry


def main(path):
    failed = False
    for entry in entries(path):
        english = entry.get("msgid", "")
        if not english:
            continue
        wanted = sorted(PLACEHOLDER.findall(english + entry.get("msgid_plural", "")))
        for field, text in entry.items():
            if not field.startswith("msgstr") or not text:
                continue
            got = PLACEHOLDER.findall(text)
            if sorted(set(got)) != sorted(set(wanted)):
                print(f"{path}: {field} of {english!r} has {got}, its text {wanted}",
                      file=sys.stderr)
                failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(max(main(path) for path in sys.argv[1:]))
