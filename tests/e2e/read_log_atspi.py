#!/usr/bin/python3
"""Reads the Quarvane window through the AT-SPI bus, as a screen reader would.

    read_log_atspi.py EXPECTED_LOG_FILE

Waits for the application "quarvane", checks that its directory box and its log are
named by their labels and that the log is a read-only text, presses Enter in the window
(the default button starts a run), then reads the log's whole text back and checks
it against the expected file, and that the new lines were told as inserted text.
"""

import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib


def find(node, predicate):
    if predicate(node):
        return node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            found = find(child, predicate)
            if found is not None:
                return found
    return None


def application():
    for _ in range(300):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name.lower() == "quarvane":
                return app
        time.sleep(0.1)
    sys.exit("FAIL: no application 'quarvane' on the AT-SPI bus")


def main():
    expected = open(sys.argv[1], encoding="utf-8").read()
    app = application()
    log = find(app, lambda n: n.getRole() == pyatspi.ROLE_TEXT and n.name == "Messages:")
    if log is None:
        sys.exit("FAIL: no text named 'Messages:'")
    box = find(app, lambda n: n.getRole() == pyatspi.ROLE_TEXT and n.name == "Directory:")
    if box is None:
        sys.exit("FAIL: the directory box is not named 'Directory:'")
    states = log.getState()
    if states.contains(pyatspi.STATE_EDITABLE) or not states.contains(pyatspi.STATE_MULTI_LINE):
        sys.exit("FAIL: the log is not a read-only multi-line text")

    inserted = []
    pyatspi.Registry.registerEventListener(
        lambda event: inserted.append(event.any_data)
        if event.source is not None and event.source.name == "Messages:" else None,
        "object:text-changed:insert")
    text = log.queryText()

    def shown():
        return text.getText(0, text.characterCount)

    # Events are read until the log holds the whole run and every line was told, or
    # a generous deadline passes.
    deadline = time.monotonic() + 30

    def done():
        if (shown() == expected and "".join(inserted).lstrip("\n") == expected) or \
                time.monotonic() > deadline:
            pyatspi.Registry.stop()
            return False
        return True

    subprocess.run(["xdotool", "key", "Return"], check=True)
    GLib.timeout_add(50, done)
    pyatspi.Registry.start()

    shown = shown()
    if shown != expected:
        sys.exit("FAIL: the log reads\n%s\nnot\n%s" % (shown, expected))
    if "".join(inserted).lstrip("\n") != expected:
        sys.exit("FAIL: the lines were told as %r" % inserted)
    print("accessibility: log and directory box read through AT-SPI")


main()
