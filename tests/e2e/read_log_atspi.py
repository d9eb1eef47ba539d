#!/usr/bin/python3
"""Reads the Quarvane window through the AT-SPI bus, as a screen reader would.

    read_log_atspi.py EXPECTED_LOG_FILE FOLDER

Waits for the application "quarvane", checks that its directory box and its log are
named by their labels and that the log is a read-only text, presses Enter in the window
(the default button starts a run), then reads the log's whole text back and checks
it against the expected file, that the new lines were told as inserted text, and
that the caret's moves are told as the user moves it with the keys. Then opens Browse
(Alt+B) and reads its dialog: the list named by its label with the folder's program
files as its lines, the name box and the type box named by their labels; then opens
a folder of FOLDER that is removed while shown, and hears the status line's alert
that it does not exist; Escape closes it.
"""

import os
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


def lines(told):
    return told.replace("\u2029", "\n").replace("\u2028", "\n")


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
    carets = []

    def told(event):
        if event.source is None or event.source.name != "Messages:":
            return
        if event.type.startswith("object:text-changed:insert"):
            # Qt's own text box tells a line end as a paragraph separator, and one
            # within a file's paragraph as a line separator.
            inserted.append(lines(event.any_data))
        else:
            carets.append(event.detail1)

    pyatspi.Registry.registerEventListener(told, "object:text-changed:insert",
                                           "object:text-caret-moved")
    text = log.queryText()

    def shown():
        return lines(text.getText(0, text.characterCount))

    # Events are read until the condition holds or a generous deadline passes.
    def read_until(condition):
        deadline = time.monotonic() + 30

        def done():
            if condition() or time.monotonic() > deadline:
                pyatspi.Registry.stop()
                return False
            return True

        GLib.timeout_add(50, done)
        pyatspi.Registry.start()

    subprocess.run(["xdotool", "key", "Return"], check=True)
    read_until(lambda: shown() == expected and "".join(inserted).lstrip("\n") == expected)
    # The caret is at the end; Ctrl+Home takes it to the start, Right one further.
    del carets[:]
    subprocess.run(["xdotool", "key", "ctrl+Home", "Right"], check=True)
    read_until(lambda: carets[-2:] == [0, 1])
    if carets[-2:] != [0, 1]:
        sys.exit("FAIL: the caret's moves were told as %r" % carets)

    shown = shown()
    if shown != expected:
        sys.exit("FAIL: the log reads\n%s\nnot\n%s" % (shown, expected))
    if "".join(inserted).lstrip("\n") != expected:
        sys.exit("FAIL: the lines were told as %r" % inserted)
    browse(app, ["GAME.8XP", "SOUND.8xp"], read_until)
    print("accessibility: log, directory box and Browse dialog read through AT-SPI")


def browse(app, files, read_until):
    subprocess.run(["xdotool", "key", "alt+b"], check=True)
    lines_of = []
    named = None
    for _ in range(300):
        listing = find(app, lambda n: n.getRole() == pyatspi.ROLE_LIST
                       and n.name == "Files and folders:")
        named = find(app, lambda n: n.getRole() == pyatspi.ROLE_TEXT and n.name == "File name:")
        if listing is not None:
            lines_of = [listing.getChildAtIndex(i).name for i in range(listing.childCount)]
            if lines_of == files and named is not None:
                break
        time.sleep(0.1)
    if lines_of != files:
        sys.exit("FAIL: the Browse dialog's list reads %r, not %r" % (lines_of, files))
    if named is None:
        sys.exit("FAIL: the Browse dialog's name box is not named 'File name:'")
    types = find(app, lambda n: n.getRole() == pyatspi.ROLE_COMBO_BOX)
    if types is None or types.name != "Files of type:":
        sys.exit("FAIL: the type box is named %r, not 'Files of type:'"
                 % (types.name if types is not None else None))

    # A folder removed while it is shown: read again (Ctrl+H), it is not there, and
    # the status line says so as an alert.
    gone = os.path.join(sys.argv[2], "gone")
    os.mkdir(gone)
    alerts = []

    def alerted(event):
        source = event.source
        if source is not None and source.getRole() == pyatspi.ROLE_ALERT and event.detail1:
            alerts.append(source.name)

    pyatspi.Registry.registerEventListener(alerted, "object:state-changed:showing")
    subprocess.run(["xdotool", "key", "ctrl+l"], check=True)
    subprocess.run(["xdotool", "type", gone], check=True)
    subprocess.run(["xdotool", "key", "Return"], check=True)
    look_in = find(app, lambda n: n.getRole() == pyatspi.ROLE_TEXT and n.name == "Look in:")
    if look_in is None:
        sys.exit("FAIL: no text named 'Look in:'")

    def opened():
        text = look_in.queryText()
        return text.getText(0, text.characterCount) == gone

    read_until(opened)
    os.rmdir(gone)
    subprocess.run(["xdotool", "key", "ctrl+h"], check=True)
    said = "The folder %s does not exist." % gone
    read_until(lambda: said in alerts)
    if said not in alerts:
        sys.exit("FAIL: the status line's alerts were %r, not %r" % (alerts, said))
    subprocess.run(["xdotool", "key", "Escape"], check=True)


main()
