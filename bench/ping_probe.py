#!/usr/bin/python3
"""Measures whether a window stays awake: sends it the window manager's ping
(_NET_WM_PING, a WM_PROTOCOLS client message) every 50 ms and times each answer,
which the window sends to the root window, until the file STOP exists.

    ping_probe.py WINDOW_ID STOP_FILE

Prints the pings sent, the answers, and the slowest answer in milliseconds (a ping
still unanswered at the end counts with its age). Needs python3-xlib.
"""

import os
import select
import sys
import time

from Xlib import X, display, protocol


def main():
    window_id = int(sys.argv[1], 0)
    stop = sys.argv[2]
    screen = display.Display()
    root = screen.screen().root
    # Qt answers with StructureNotify, Wine with SubstructureNotify.
    root.change_attributes(event_mask=X.StructureNotifyMask | X.SubstructureNotifyMask)
    window = screen.create_resource_object("window", window_id)
    protocols = screen.intern_atom("WM_PROTOCOLS")
    ping = screen.intern_atom("_NET_WM_PING")
    sent = {}
    slowest = 0.0
    answers = 0
    stamp = 1
    next_ping = time.monotonic()
    while not os.path.exists(stop):
        now = time.monotonic()
        if now >= next_ping:
            event = protocol.event.ClientMessage(
                window=window, client_type=protocols,
                data=(32, [ping, stamp, window_id, 0, 0]))
            window.send_event(event, event_mask=X.NoEventMask)
            screen.flush()
            sent[stamp] = now
            stamp += 1
            next_ping = now + 0.05
        select.select([screen.fileno()], [], [], max(0.0, next_ping - time.monotonic()))
        while screen.pending_events():
            event = screen.next_event()
            if event.type == X.ClientMessage and event.client_type == protocols:
                fields = event.data[1]
                if fields[0] == ping and fields[1] in sent:
                    slowest = max(slowest, time.monotonic() - sent.pop(fields[1]))
                    answers += 1
    now = time.monotonic()
    for started in sent.values():
        slowest = max(slowest, now - started)
    print("pings %d, answers %d, slowest answer %.0f ms" % (stamp - 1, answers, slowest * 1000))


main()
