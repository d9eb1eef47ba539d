#!/usr/bin/env python3
"""tools/notices.py on small link maps and notices: each fault it is there for is found,
and notices that match the maps pass. Usage: notices_test.py TOOLS_FOLDER"""
import os
import subprocess
import sys
import tempfile

LIB = "/usr/x86_64-w64-mingw32/lib"
GCC = "/usr/lib/gcc/x86_64-w64-mingw32/12-posix"
# The maps' lines of what is linked, as GNU ld writes them.
BOTH = [f"LOAD {LIB}/crt2.o", "LOAD cli/main.cpp.obj",
        f"{GCC}/libstdc++.a(eh_throw.o)", f"{LIB}/libkernel32.a(libkernel32s00019.o)",
        f"{LIB}/libpthread.a(libwinpthread_la-thread.o)",
        f"{LIB}/libmingwex.a(lib64_libmingwex_a-gdtoa.o)"]
CLI = BOTH + [f"{LIB}/libmingwex.a(lib64_libmingwex_a-getopt.o)",
              " .text$_ZN8nlohmann6detail5lexerE"]
SUMMARY = {
    "json": "  * JSON for Modern C++, in quarvane-cli.exe: MIT.",
    "pthread": "  * winpthreads, in both programs: MIT.",
    "getopt": "  * getopt_long, in quarvane-cli.exe: BSD and ISC.",
    "runtime": "  * The mingw-w64 runtime, in both\n    programs: ZPL.",
    "gcc": "  * The GCC runtime libraries, in both programs: no notice needed.",
}
SECTIONS = {"json": "JSON for Modern C++", "pthread": "winpthreads", "getopt": "getopt",
            "runtime": "The mingw-w64 runtime"}


def notices(summary=SUMMARY, sections=SECTIONS):
    text = "Third-party notices\n===================\n\n" + "\n".join(summary.values())
    for heading in sections.values():
        text += f"\n\n\n{heading}\n{'-' * len(heading)}\n\nThe licence.\n"
    return text


# (name, quarvane-cli's map, quarvane's map, notices, the fault named or None)
CASES = [
    ("as_linked", CLI, BOTH, notices(), None),
    ("as_linked_with_cr_lf", CLI, BOTH, notices().replace("\n", "\r\n"), None),
    ("a_part_without_its_section", CLI, BOTH,
     notices(sections={k: v for k, v in SECTIONS.items() if k != "getopt"}),
     "getopt is in quarvane-cli.exe: it has no section"),
    ("a_part_left_out_of_the_summary", CLI, BOTH,
     notices(summary={k: v for k, v in SUMMARY.items() if k != "getopt"}),
     "the summary should name getopt_long once"),
    ("a_summary_naming_the_wrong_programs", CLI, BOTH,
     notices(summary={**SUMMARY, "json": "  * JSON for Modern C++, in both programs: MIT."}),
     "'in quarvane-cli.exe'"),
    ("a_section_no_program_links", BOTH, BOTH, notices(),
     "the section 'getopt' names a part that no program holds"),
    ("a_library_no_rule_knows", CLI + [f"{LIB}/libzstd.a(zstd_compress.o)"], BOTH, notices(),
     "no rule says whose libzstd.a(zstd_compress.o) is"),
]


def main(tools):
    failed = []
    with tempfile.TemporaryDirectory() as folder:
        for name, cli, window, text, fault in CASES:
            paths = []
            for program, lines in (("quarvane-cli.exe", cli), ("quarvane.exe", window)):
                paths.append(os.path.join(folder, f"{program}.map"))
                with open(paths[-1], "w", encoding="utf-8") as m:
                    m.write("Archive member included to satisfy reference by file (symbol)\n\n"
                            + "\n".join(lines) + "\n")
            notices_path = os.path.join(folder, "THIRD-PARTY-NOTICES.txt")
            with open(notices_path, "w", encoding="utf-8", newline="") as n:
                n.write(text)
            run = subprocess.run([sys.executable, os.path.join(tools, "notices.py"),
                                  notices_path] + paths, capture_output=True, text=True)
            if fault is None and run.returncode != 0:
                failed.append(f"{name}: notices that match failed: {run.stderr}")
            elif fault is not None and (run.returncode == 0 or fault not in run.stderr):
                failed.append(f"{name}: wanted {fault!r}, got {run.returncode}: {run.stderr}")
    for line in failed:
        print("FAIL:", line)
    print(f"notices: {len(CASES) - len(failed)} of {len(CASES)} cases as expected")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
