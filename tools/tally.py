#!/usr/bin/env python3
"""Adds up what the test stages' runners reported.

    tally.py RESULTS_DIR

Each stage left NAME.status (its runner's exit status) and, when its runner writes
one, NAME.xml (CTest's JUnit file or GoogleTest's XML). A stage with an XML file
counts its test cases; a stage without one counts as one test. Where CTest runs a
whole GoogleTest program as one test (under Wine), the programs leave their own XML
files in the folder NAME.d: each of their cases counts, and a program that left none
(it crashed before writing it) counts as CTest saw it. A runner that failed
with no failed case in its file (a crash, a build error) counts one failure more.
Prints a line a stage, under it each skipped case with its reason, then the closing
count; exits 1 if anything failed.
"""

import pathlib
import re
import sys
import xml.etree.ElementTree as ElementTree


# What CTest writes as the message of a case it saw skip, which says nothing of why.
CTEST_MESSAGES = re.compile(r"SKIP_REGULAR_EXPRESSION_MATCHED|SKIP_RETURN_CODE=\d+|Disabled")


def reason(case):
    """Why a case was skipped: GoogleTest's message (the lines after "FILE:LINE:
    Skipped"), a script's line "SKIP: REASON", or the message or text of its skipped
    element."""
    output = case.findtext("system-out") or ""
    found = re.search(r"^\S+:\d+: Skipped\n(.*?)^\[  SKIPPED \]", output, re.M | re.S)
    if found and found.group(1).strip():
        return " ".join(found.group(1).split())
    found = re.search(r"^SKIP: (.+)$", output, re.M)
    if found:
        return found.group(1).strip()
    skipped = case.find("skipped")
    message = "" if skipped is None else skipped.get("message", "") or skipped.text or ""
    # GoogleTest's own files begin the message with the place of the skip.
    message = re.sub(r"^\S+:\d+\n", "", message)
    if message.strip() and not CTEST_MESSAGES.fullmatch(message.strip()):
        return " ".join(message.split())
    return "no reason given"


def cases(testcases, reasons):
    passed = failed = skipped = 0
    for case in testcases:
        children = {child.tag for child in case}
        status = case.get("status", "")
        if children & {"failure", "error"} or status == "fail":
            failed += 1
        elif "skipped" in children or status in ("notrun", "disabled") or \
                case.get("result") == "skipped":
            skipped += 1
            name, suite = case.get("name", ""), case.get("classname", "")
            reasons.append((name if suite in ("", name) else suite + "." + name, reason(case)))
        else:
            passed += 1
    return passed, failed, skipped


def stage_cases(xml_file, programs, reasons):
    """The cases of a stage; a CTest case whose program wrote its own file is replaced
    by that file's cases. Each skipped case goes into reasons, with why."""
    if not programs.is_dir():
        return cases(ElementTree.parse(xml_file).iter("testcase"), reasons)
    counts = [0, 0, 0]
    for case in ElementTree.parse(xml_file).iter("testcase"):
        own = programs / (case.get("name", "") + ".xml")
        found = cases(ElementTree.parse(own).iter("testcase"), reasons) if own.exists() \
            else cases([case], reasons)
        counts = [c + f for c, f in zip(counts, found)]
    return tuple(counts)


def main():
    folder = pathlib.Path(sys.argv[1])
    totals = [0, 0, 0]
    for status_file in sorted(folder.glob("*.status"), key=lambda f: f.stat().st_mtime_ns):
        status = int(status_file.read_text().strip() or 1)
        xml_file = status_file.with_suffix(".xml")
        counts = [1, 0, 0] if status == 0 else [0, 1, 0]
        reasons = []
        if xml_file.exists():
            try:
                counts = list(stage_cases(xml_file, status_file.with_suffix(".d"), reasons))
                if status != 0 and counts[1] == 0:
                    counts[1] += 1
            except ElementTree.ParseError:
                reasons = []
        totals = [t + c for t, c in zip(totals, counts)]
        print("== %s: %d passed, %d failed, %d skipped" % ((status_file.stem,) + tuple(counts)))
        for name, why in reasons:
            print("   skipped %s: %s" % (name, why))
    print("%d passed, %d failed, %d skipped" % tuple(totals))
    return 1 if totals[1] else 0


sys.exit(main())
