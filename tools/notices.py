#!/usr/bin/env python3
"""Fails unless THIRD-PARTY-NOTICES.txt names exactly what the Windows programs hold of
other projects, as their linkers' maps list it: a section for each part whose licence
asks for its notice, and in the summary each part with the programs that hold it.
Usage: notices.py NOTICES PROGRAM.exe.map..."""
import os
import re
import sys

# What each linked file is, by its archive (or object) and member: the part it belongs
# to, or None for the program's own code and the stubs that call Windows's own DLLs.
# The first rule that matches wins; a file no rule knows fails the check, so that a new
# library is looked at before it ships.
GDTOA = r"(dmisc|dtoa|g__fmt|g_dfmt|g_ffmt|g_xfmt|gdtoa|gethex|gmisc|hd_init|hexnan|misc" \
        r"|qnan|smisc|strtodg|strtodnrp|strtof|strtopx|sum|ulp)"
RULES = [
    (r"libquarvane_\w+\.a|.*\.(obj|res)", r".*", None),
    # Import stubs: the head, tail and one symbol of a system DLL each (libkernel32s00019.o).
    (r"lib\w+\.a", r"lib\w+(h|t|s\d{5}|_defh|_deft|_defs\d{5})\.o", None),
    (r"lib(stdc\+\+|supc\+\+|gcc|gcc_eh)\.a|crt(begin|end)\.o", r".*", "GCC runtime libraries"),
    (r"lib(win)?pthread\.a", r".*", "winpthreads"),
    (r"libmingwex\.a", r".*-getopt\.o", "getopt"),
    (r"libmingwex\.a", r".*-" + GDTOA + r"\.o", "The mingw-w64 runtime"),
    (r"lib(mingwex|mingw32|moldname|msvcrt|uuid)\.a|crt2u?\.o", r".*", "The mingw-w64 runtime"),
]
# A header-only library leaves no archive, only its names in the program's sections.
HEADER_ONLY = [(re.compile(r"nlohmann"), "JSON for Modern C++")]
# Parts whose licence asks for no notice: named in the summary, without a section.
NO_SECTION = {"GCC runtime libraries"}
# How the summary names each part, and the programs that hold it.
SUMMARY_NAME = {"JSON for Modern C++": "JSON for Modern C++", "winpthreads": "winpthreads",
                "getopt": "getopt_long", "The mingw-w64 runtime": "The mingw-w64 runtime",
                "GCC runtime libraries": "The GCC runtime libraries"}


def linked(map_text):
    """The files a map names as linked: (archive or object, member)."""
    found = set()
    for m in re.finditer(r"^(\S+?)\(([^)\s]+)\)\s*$|^LOAD (\S+)$", map_text, re.M):
        if m.group(3):
            found.add((os.path.basename(m.group(3)), ""))
        elif m.group(1).endswith(".a"):
            found.add((os.path.basename(m.group(1)), m.group(2)))
    return found


def parts_of(map_text, faults, program):
    parts = set()
    for archive, member in sorted(linked(map_text)):
        if archive.endswith(".a") and not member:
            continue  # the LOAD line of an archive: its members are listed on their own
        for archive_rule, member_rule, part in RULES:
            if re.fullmatch(archive_rule, archive) and re.fullmatch(member_rule, member or ""):
                if part:
                    parts.add(part)
                break
        else:
            faults.append(f"{program}: no rule says whose {archive}({member}) is")
    for pattern, part in HEADER_ONLY:
        if pattern.search(map_text):
            parts.add(part)
    return parts


def main(notices_path, maps):
    faults = []
    held = {}  # part -> programs
    for path in maps:
        program = os.path.basename(path).removesuffix(".map")
        with open(path, encoding="utf-8", errors="replace") as m:
            for part in parts_of(m.read(), faults, program):
                held.setdefault(part, set()).add(program)
    with open(notices_path, encoding="utf-8") as f:
        notices = f.read().replace("\r\n", "\n")
    sections = set(re.findall(r"^(\S.*)\n-+\n", notices, re.M)) - {notices.split("\n")[0]}
    summary = notices.split("\n\n\n")[0]
    bullets = re.findall(r"^  \* (.*(?:\n    .*)*)", summary, re.M)
    for part, programs in sorted(held.items()):
        if part not in NO_SECTION and part not in sections:
            faults.append(f"{part} is in {', '.join(sorted(programs))}: it has no section")
        where = "both programs" if len(programs) > 1 else next(iter(programs))
        said = [b for b in bullets if b.startswith(SUMMARY_NAME[part])]
        if len(said) != 1 or f"in {where}" not in " ".join(said[0].split()):
            faults.append(f"the summary should name {SUMMARY_NAME[part]} once, 'in {where}'")
    for section in sorted(sections - set(held)):
        faults.append(f"the section {section!r} names a part that no program holds")
    for fault in faults:
        print(f"{notices_path}: {fault}", file=sys.stderr)
    if not faults:
        print(f"notices: {', '.join(sorted(held))}, as the link maps have them")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2:]))
