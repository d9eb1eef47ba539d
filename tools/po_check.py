#!/usr/bin/env python3
"""The checks of a catalog's texts that msgfmt does not make. Fails when
- a translation does not keep the placeholders ("{path}") of its English text;
- the header does not name the program's version and where to report a text;
- a text that the program wraps itself (one with line ends) has a line wider than 80
  columns, in English or in a translation, so that --help fits a terminal;
- a sentence holds a count ("{length}") but has no plural forms (a label with its
  counts, "Files checked: {done} of {found}", needs none), or holds two counts
  without a note for translators on the one that chooses the form;
- a translation quotes otherwise than its language's one style (QUOTES), or writes
  another apostrophe than its language's one (APOSTROPHE);
- French: a plain space, or none, where a no-break one belongs: before ":", ";", "!"
  and "?" and inside « ».
Usage: po_check.py TEMPLATE CATALOG..."""
import re
import sys
import unicodedata

PLACEHOLDER = re.compile(r"\{[a-z]+\}")
# The placeholders that stand for a number of things, whose words agree with it.
COUNTS = {"{length}", "{stored}", "{most}", "{count}", "{files}", "{folders}", "{done}",
          "{found}"}
# A label and its counts ("Files checked: {done} of {found}"): no word agrees with them.
LABEL = re.compile(r"[^{}]*: \{[a-z]+\}( of \{[a-z]+\})?\.?")
# Each language's quotation marks, opening and closing; any other quotes are foreign.
QUOTES = {"fr": ("«", "»"), "de": ("»", "«")}
# Each language's one apostrophe (l'option), where the language has them.
APOSTROPHE = {"fr": "'"}
ALL_QUOTES = "\"'«»„“”‚‘’‹›"
NO_BREAK = "\u00a0\u202f"
COLUMNS = 80


def entries(path):
    """The entries of a .po file: each a dict of its fields ("msgid", "msgstr[0]") and
    "#." for its comments for translators."""
    entry, field = {}, None
    with open(path, encoding="utf-8") as po:
        for line in po:
            line = line.strip()
            if not line:
                if entry:
                    yield entry
                entry, field = {}, None
            elif line.startswith("#."):
                entry["#."] = entry.get("#.", "") + line[2:].strip() + " "
            elif line.startswith("#"):
                continue
            elif line.startswith('"'):
                entry[field] += eval(line)  # a C string literal, as Python reads it
            else:
                field, _, text = line.partition(" ")
                entry[field] = eval(text)
    if entry:
        yield entry


def header(path):
    fields = {}
    for entry in entries(path):
        if entry.get("msgid") == "":
            for line in entry.get("msgstr", "").splitlines():
                name, _, value = line.partition(":")
                fields[name] = value.strip()
    return fields


def columns(line):
    return sum(0 if unicodedata.combining(c) else
               2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in line)


def too_wide(text):
    return [line for line in text.split("\n") if columns(line) > COLUMNS]


def prose(text, english):
    """The text without the words it copies from its English one (a command, a file
    name, a pattern in quotes) and without its placeholders: the translator's own. A
    quoted placeholder ('{option}') is the translator's to quote."""
    copied = {word for word in english.split() if not PLACEHOLDER.search(word)}
    kept = " ".join(word for word in text.split(" ") if word.strip() not in copied)
    return PLACEHOLDER.sub("X", kept)


def foreign_quotes(text, language):
    """The quotation marks of a text that are not its language's."""
    own = QUOTES.get(language, ())
    found = []
    for at, c in enumerate(text):
        if c not in ALL_QUOTES or c in own:
            continue
        # An apostrophe inside a word (l'option, d'écrire) is no quote.
        if c in "'’" and 0 < at < len(text) - 1 and text[at - 1].isalpha() \
                and text[at + 1].isalpha():
            continue
        found.append(c)
    return found


def french_spaces(text):
    """The places where French wants a no-break space and the text has none."""
    faults = []
    for m in re.finditer(r"(^|.)([:;!?])(?=\s|$)", text, re.S):
        before, mark = m.group(1), m.group(2)
        if mark == ";" and m.end() == len(text):
            continue  # a list's separator (the desktop entry's keywords)
        if before not in NO_BREAK:
            faults.append(f"{before!r} before {mark!r}")
    for m in re.finditer("«(.?)", text, re.S):
        if m.group(1) not in NO_BREAK:
            faults.append(f"{m.group(1)!r} after '«'")
    for m in re.finditer("(.?)»", text, re.S):
        if m.group(1) not in NO_BREAK:
            faults.append(f"{m.group(1)!r} before '»'")
    return faults


def check(path, template, version):
    faults = []
    language = header(path).get("Language", "")
    want = {"Project-Id-Version": f"Quarvane {version}",
            "Report-Msgid-Bugs-To": header(template).get("Report-Msgid-Bugs-To", "")}
    for name, value in want.items():
        if not value or header(path).get(name) != value:
            faults.append(f"header {name} is {header(path).get(name)!r}, not {value!r}")
    for entry in entries(path):
        english = entry.get("msgid", "")
        if not english:
            continue
        plural = entry.get("msgid_plural", "")
        wanted = sorted(set(PLACEHOLDER.findall(english + plural)))
        counts = sorted(set(wanted) & COUNTS)
        if counts and not plural and not LABEL.fullmatch(english):
            faults.append(f"{english!r} holds the count {counts[0]} but has no plural forms")
        if plural and len(counts) > 1 and not any(c in entry.get("#.", "") for c in counts):
            faults.append(f"{english!r} holds {counts}: a note for translators should "
                          "name the one that chooses the form")
        if "\n" in english:
            for line in too_wide(english + "\n" + plural):
                faults.append(f"{line!r} is wider than {COLUMNS} columns")
        for field, text in entry.items():
            if not field.startswith("msgstr") or not text:
                continue
            where = f"{field} of {english!r}"
            got = PLACEHOLDER.findall(text)
            if sorted(set(got)) != wanted:
                faults.append(f"{where} has {got}, its text {wanted}")
            if "\n" in english:
                for line in too_wide(text):
                    faults.append(f"{where}: {line!r} is wider than {COLUMNS} columns")
            own = prose(text, english)
            if language in QUOTES:
                quotes = foreign_quotes(own, language)
                if quotes:
                    faults.append(f"{where} quotes with {quotes}, not "
                                  f"{QUOTES[language][0]}...{QUOTES[language][1]}")
                if own.count(QUOTES[language][0]) != own.count(QUOTES[language][1]):
                    faults.append(f"{where} opens and closes its quotes unevenly")
            others = set(re.findall(r"(?<=\w)['’](?=\w)", own)) - {APOSTROPHE.get(language)}
            if language in APOSTROPHE and others:
                faults.append(f"{where} has the apostrophe {sorted(others)}, not "
                              f"{APOSTROPHE[language]!r}")
            if language == "fr":
                for fault in french_spaces(own):
                    faults.append(f"{where}: {fault}, not a no-break space")
    for fault in faults:
        print(f"{path}: {fault}", file=sys.stderr)
    return 1 if faults else 0


def main(template, catalogs, version):
    status = check(template, template, version) if template else 0
    return max([status] + [check(path, template, version) for path in catalogs])


if __name__ == "__main__":
    sys.exit(main(sys.argv[2], sys.argv[3:], sys.argv[1]))
