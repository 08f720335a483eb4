#!/usr/bin/python3
"""Stands in for a screen reader on the accessibility bus: registers for the events a
screen reader follows, so the application's bridge sends them, and handles each one as a
reader does, one after the other: reads what it would speak (name, role; a value for a
progress bar; the table's size for a cell). Each handled event is logged as
"<CLOCK_MONOTONIC ns> <event type> <role> <name>" to the file given, so a run can tell when
the reader got to the grid. Runs until killed.

    listener.py LOG
"""
import sys
import time

import pyatspi

EVENTS = ["focus:", "window:activate", "object:state-changed", "object:children-changed",
          "object:property-change", "object:selection-changed", "object:active-descendant-changed",
          "object:text-changed", "object:text-caret-moved", "object:value-changed"]

log = open(sys.argv[1], "w", buffering=1)


def handle(event):
    role = name = "?"
    try:
        source = event.source
        role, name = source.getRoleName(), source.name
        if "value" in event.type:
            value = source.queryValue()
            name = "%s %s" % (name, value.currentValue)
        elif event.type.startswith("focus") or "selection" in event.type or \
                event.type.startswith("object:state-changed:focused"):
            parent = source.parent
            if parent is not None and parent.getRole() == pyatspi.ROLE_TABLE:
                t = parent.queryTable()
                name = "%s (table %dx%d)" % (name, t.nRows, t.nColumns)
    except Exception:  # an object gone by the time it is read
        pass
    log.write("%d %s %s %s\n" % (time.monotonic_ns(), event.type, role.replace(" ", "-"), name))


pyatspi.Registry.registerEventListener(handle, *EVENTS)
print("listening", flush=True)
pyatspi.Registry.start()
