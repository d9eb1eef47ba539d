#!/usr/bin/env python3
"""tools/po_check.py on small catalogs: each fault it is there for is found, named,
and a sound catalog passes. Usage: po_check_test.py TOOLS_FOLDER"""
import os
import subprocess
import sys
import tempfile

HEADER = '''msgid ""
msgstr ""
"Project-Id-Version: Quarvane {version}\\n"
"Report-Msgid-Bugs-To: bugs@example.org\\n"
"Language: {language}\\n"
"Content-Type: text/plain; charset=UTF-8\\n"
"Plural-Forms: nplurals=2; plural=(n > 1);\\n"

'''
NB = "\u00a0"
# (name, language, entries, the fault named, or None for a sound catalog)
CASES = [
    ("sound_french", "fr",
     f'msgid "Options:\\n"\nmsgstr "Options{NB}:\\n"\n\n'
     f'msgid "option \'{{option}}\' is ambiguous"\nmsgstr "option «{NB}{{option}}{NB}» ambiguë"\n\n'
     'msgid "TI-83;calculator;"\nmsgstr "TI-83;calculatrice;"\n\n'
     "msgid \"find -iname '*.8xp'\"\nmsgstr \"find -iname '*.8xp' l'exemple\"\n", None),
    ("sound_german", "de",
     'msgid "Try \'{program} --help\'."\nmsgstr "»{program} --help« hilft."\n', None),
    ("plain_space_before_colon", "fr",
     'msgid "Options:\\n"\nmsgstr "Options :\\n"\n', "' ' before ':'"),
    ("no_space_before_question", "fr",
     'msgid "Proceed?"\nmsgstr "Continuer?"\n', "'r' before '?'"),
    ("plain_space_inside_guillemets", "fr",
     'msgid "a \\"*\\""\nmsgstr "un « * »"\n', "after '«'"),
    ("straight_quotes_among_guillemets", "fr",
     "msgid \"invalid option -- '{option}'\"\nmsgstr \"option invalide -- '{option}'\"\n",
     "quotes with"),
    ("two_apostrophes", "fr",
     'msgid "No file was repaired."\nmsgstr "Aucun fichier n’a été réparé."\n',
     "apostrophe ['’']"),
    ("two_quote_styles", "de",
     'msgid "\\"*\\" or \\"?\\""\nmsgstr "„*“ oder »?«"\n', "quotes with ['„', '“']"),
    ("unbalanced_quotes", "de",
     'msgid "\\"*\\""\nmsgstr "»* oder"\n', "unevenly"),
    ("help_line_too_wide", "de",
     'msgid "Examples:\\n  x  ask\\n"\nmsgstr "Beispiele:\\n  x  ' + "vor dem Schreiben " * 5
     + '\\n"\n', "wider than 80 columns"),
    ("count_without_plural_forms", "de",
     'msgid "{length} bytes"\nmsgstr "{length} Bytes"\n', "no plural forms"),
    ("counts_of_a_label", "de",
     'msgid "Files checked: {done} of {found}"\nmsgstr "Geprüft: {done} von {found}"\n', None),
    ("count_in_a_sentence_of_a_label", "de",
     'msgid "Checked: {done} files of {found}"\nmsgstr "Geprüft: {done} von {found}"\n',
     "no plural forms"),
    ("two_counts_without_a_note", "de",
     'msgid "{stored} of {length}"\nmsgid_plural "{stored} of {length}"\n'
     'msgstr[0] "{stored} von {length}"\nmsgstr[1] "{stored} von {length}"\n',
     "chooses the form"),
    ("placeholder_left_out", "de",
     'msgid "File {path}"\nmsgstr "Datei"\n', "has []"),
    ("old_version", "de", "", "Project-Id-Version"),
]


def main(tools):
    failed = []
    with tempfile.TemporaryDirectory() as folder:
        template = os.path.join(folder, "template.pot")
        with open(template, "w", encoding="utf-8") as pot:
            pot.write(HEADER.format(version="1.01", language=""))
        for name, language, body, fault in CASES:
            catalog = os.path.join(folder, f"{name}.po")
            version = "1.00" if name == "old_version" else "1.01"
            with open(catalog, "w", encoding="utf-8") as po:
                po.write(HEADER.format(version=version, language=language) + body)
            run = subprocess.run([sys.executable, os.path.join(tools, "po_check.py"), "1.01",
                                  template, catalog], capture_output=True, text=True)
            if fault is None and run.returncode != 0:
                failed.append(f"{name}: a sound catalog failed: {run.stderr}")
            elif fault is not None and (run.returncode == 0 or fault not in run.stderr):
                failed.append(f"{name}: wanted {fault!r}, got {run.returncode}: {run.stderr}")
    for line in failed:
        print("FAIL:", line)
    print(f"po_check: {len(CASES) - len(failed)} of {len(CASES)} cases as expected")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
