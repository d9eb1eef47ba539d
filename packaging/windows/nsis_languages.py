#!/usr/bin/env python3
"""The installer's languages, from the message catalogs.

    nsis_languages.py TEMPLATE PO_DIR OUTPUT

For every language of PO_DIR/LINGUAS that NSIS has (French, German), OUTPUT gets its
MUI_LANGUAGE and, for each English LangString of TEMPLATE, the catalog's translation.
English stays the installer's first language; the system's language chooses among
them when the installer starts.
"""

import ast
import pathlib
import re
import sys

NSIS_NAMES = {"fr": "French", "de": "German"}
LANG_STRING = re.compile(r'^LangString (\w+) \$\{LANG_ENGLISH\} (".*")$')


def catalog(po_file):
    """msgid -> msgstr of a PO file (no plural forms, no contexts: the installer's
    texts have neither)."""
    entries, key, field = {}, None, None
    parts = {"msgid": [], "msgstr": []}

    def flush():
        if parts["msgid"]:
            entries["".join(parts["msgid"])] = "".join(parts["msgstr"])
        parts["msgid"], parts["msgstr"] = [], []

    for line in po_file.read_text(encoding="utf-8").splitlines():
        if line.startswith("msgid "):
            flush()
            field, line = "msgid", line[6:]
        elif line.startswith("msgstr "):
            field, line = "msgstr", line[7:]
        elif not line.startswith('"'):
            field = None if line.startswith("#") or not line else field
            continue
        if field:
            parts[field].append(ast.literal_eval(line))
    flush()
    return entries


def nsis_quote(text):
    return '"' + text.replace("$", "$$").replace('"', '$\\"') + '"'


def main():
    template, po_dir, output = (pathlib.Path(arg) for arg in sys.argv[1:4])
    strings = []
    for line in template.read_text(encoding="utf-8").splitlines():
        match = LANG_STRING.match(line)
        if match:
            strings.append((match.group(1), ast.literal_eval(match.group(2))))
    lines = ["; Made by nsis_languages.py from the message catalogs: do not edit."]
    for language in (po_dir / "LINGUAS").read_text().split():
        name = NSIS_NAMES.get(language)
        if not name:
            continue
        translations = catalog(po_dir / f"{language}.po")
        lines.append(f'!insertmacro MUI_LANGUAGE "{name}"')
        for key, english in strings:
            text = translations.get(english) or english
            lines.append(f"LangString {key} ${{LANG_{name.upper()}}} {nsis_quote(text)}")
    output.write_text("\n".join(lines) + "\n", encoding="utf-8")


sys.exit(main())
