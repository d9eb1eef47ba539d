#!/usr/bin/env python3
"""Adds up what the test stages' runners reported.

    tally.py RESULTS_DIR

Each stage left NAME.status (its runner's exit status) and, when its runner writes
one, NAME.xml (CTest's JUnit file or GoogleTest's XML). A stage with an XML file
counts its test cases; a stage without one counts as one test. A runner that failed
with no failed case in its file (a crash, a build error) counts one failure more.
Prints a line a stage, then the closing count; exits 1 if anything failed.
"""

import pathlib
import sys
import xml.etree.ElementTree as ElementTree


def cases(xml_file):
    passed = failed = skipped = 0
    for case in ElementTree.parse(xml_file).iter("testcase"):
        children = {child.tag for child in case}
        status = case.get("status", "")
        if children & {"failure", "error"} or status == "fail":
            failed += 1
        elif "skipped" in children or status in ("notrun", "disabled") or \
                case.get("result") == "skipped":
            skipped += 1
        else:
            passed += 1
    return passed, failed, skipped


def main():
    folder = pathlib.Path(sys.argv[1])
    totals = [0, 0, 0]
    for status_file in sorted(folder.glob("*.status"), key=lambda f: f.stat().st_mtime_ns):
        status = int(status_file.read_text().strip() or 1)
        xml_file = status_file.with_suffix(".xml")
        counts = [1, 0, 0] if status == 0 else [0, 1, 0]
        if xml_file.exists():
            try:
                counts = list(cases(xml_file))
                if status != 0 and counts[1] == 0:
                    counts[1] += 1
            except ElementTree.ParseError:
                pass
        totals = [t + c for t, c in zip(totals, counts)]
        print("== %s: %d passed, %d failed, %d skipped" % ((status_file.stem,) + tuple(counts)))
    print("%d passed, %d failed, %d skipped" % tuple(totals))
    return 1 if totals[1] else 0


sys.exit(main())
