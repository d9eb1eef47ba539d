#!/usr/bin/env python3
"""Fails if the test run left anything behind.

    leftovers.py FOLDER

FOLDER is the run's own temporary folder (every stage's TMPDIR): it must be empty. No
process of the run may be left (each carries QUARVANE_TEST_RUN in its environment; a
server told to end is given up to 30 s to do so), and the ordinary user's account of
the permission stage must be gone. Nothing else on the machine is looked at.
"""

import os
import pathlib
import pwd
import sys
import time

ACCOUNT = "quarvane-tests"


def ancestors():
    pids, pid = set(), os.getpid()
    while pid > 1:
        pids.add(pid)
        try:
            stat = pathlib.Path(f"/proc/{pid}/stat").read_text()
        except OSError:
            break
        pid = int(stat.rsplit(")", 1)[1].split()[1])
    return pids


def own_processes(mark):
    found, skip = [], ancestors()
    for entry in pathlib.Path("/proc").iterdir():
        if not entry.name.isdigit() or int(entry.name) in skip:
            continue
        try:
            environment = (entry / "environ").read_bytes().split(b"\0")
            if mark not in environment:
                continue
            command = (entry / "cmdline").read_bytes().replace(b"\0", b" ").strip()
        except OSError:
            continue
        found.append(f"{entry.name} {command.decode(errors='replace')}")
    return found


def main():
    folder = pathlib.Path(sys.argv[1])
    mark = b"QUARVANE_TEST_RUN=" + os.environ.get("QUARVANE_TEST_RUN", "").encode()
    problems = []
    processes = own_processes(mark)
    for _ in range(300):
        if not processes:
            break
        time.sleep(0.1)
        processes = own_processes(mark)
    problems += [f"a process of the run is still running: {p}" for p in processes]
    left = sorted(str(p.relative_to(folder)) for p in folder.rglob("*"))
    problems += [f"left in the run's temporary folder: {name}" for name in left[:20]]
    if len(left) > 20:
        problems.append(f"... and {len(left) - 20} more")
    try:
        pwd.getpwnam(ACCOUNT)
        problems.append(f"the account {ACCOUNT} still exists")
    except KeyError:
        pass
    for problem in problems:
        print(f"leftovers: {problem}", file=sys.stderr)
    if not problems:
        print("leftovers: none")
    return 1 if problems else 0


sys.exit(main())
