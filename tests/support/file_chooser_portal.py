#!/usr/bin/python3
"""A stand-in for the desktop portal's file chooser, on the session bus it is given.

    file_chooser_portal.py ANSWER_FILE OPTIONS_FILE

Owns org.freedesktop.portal.Desktop and serves org.freedesktop.portal.FileChooser
(version 3) at /org/freedesktop/portal/desktop. OpenFile answers at once, through the
Response signal of the request object the call names (its handle_token), with what
ANSWER_FILE holds then: a URI to give as chosen, or "cancel" (response 1). Each call's
title and options (the current folder as its bytes, the filters) are written to
OPTIONS_FILE as JSON. It prints "ready" once the name is its own, and ends with its
standard input.
"""

import json
import sys

from gi.repository import Gio, GLib

INTERFACE = """
<node>
  <interface name="org.freedesktop.portal.FileChooser">
    <method name="OpenFile">
      <arg type="s" name="parent_window" direction="in"/>
      <arg type="s" name="title" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="handle" direction="out"/>
    </method>
    <property name="version" type="u" access="read"/>
  </interface>
</node>
"""
PATH = "/org/freedesktop/portal/desktop"

answer_file, options_file = sys.argv[1], sys.argv[2]
loop = GLib.MainLoop()


def plain(value):
    if isinstance(value, (list, tuple)):
        return [plain(v) for v in value]
    if isinstance(value, dict):
        return {k: plain(v) for k, v in value.items()}
    return value


def call(connection, sender, path, interface, method, parameters, invocation):
    parent, title, options = parameters.unpack()
    token = options.get("handle_token", "t")
    caller = sender.lstrip(":").replace(".", "_")
    handle = "/org/freedesktop/portal/desktop/request/%s/%s" % (caller, token)
    folder = options.get("current_folder")
    record = {"parent": parent, "title": title,
              "current_folder": list(folder) if folder is not None else None,
              "filters": plain(options.get("filters")), "modal": options.get("modal")}
    with open(options_file, "w", encoding="utf-8") as out:
        json.dump(record, out)
    with open(answer_file, encoding="utf-8") as given:
        answer = given.read().strip()
    invocation.return_value(GLib.Variant("(o)", (handle,)))
    if answer == "cancel":
        response = GLib.Variant("(ua{sv})", (1, {}))
    else:
        response = GLib.Variant("(ua{sv})", (0, {"uris": GLib.Variant("as", [answer])}))
    connection.emit_signal(None, handle, "org.freedesktop.portal.Request", "Response",
                           response)


def get_property(connection, sender, path, interface, name):
    return GLib.Variant("u", 3)


def acquired(connection, name):
    print("ready", flush=True)


def main():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    info = Gio.DBusNodeInfo.new_for_xml(INTERFACE).interfaces[0]
    bus.register_object(PATH, info, call, get_property, None)
    Gio.bus_own_name_on_connection(bus, "org.freedesktop.portal.Desktop",
                                   Gio.BusNameOwnerFlags.NONE, acquired, None)
    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                      GLib.IO_IN | GLib.IO_HUP, lambda *_: loop.quit() or False)
    loop.run()


main()
